#include "FileTreeIndex.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <stdexcept>
#include <utility>

namespace {

constexpr std::size_t kFirstCapacity = 64;
// How many keys ahead AssignAll fetches slots.
constexpr std::size_t kFetchAhead = 16;

}  // namespace

std::uint64_t FileTreeIndex::Hash(std::string_view key)
{
    return std::hash<std::string_view> {}(key);
}

std::size_t FileTreeIndex::Probe(std::string_view key, std::uint64_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (!slot.item || (slot.hash == hash && KeyOf(slot) == key))
            return at;
    }
}

TreeItem FileTreeIndex::Find(std::string_view key) const
{
    if (m_count == 0)
        return nullptr;
    return m_slots[Probe(key, Hash(key))].item;
}

void FileTreeIndex::Prefetch(std::string_view key) const
{
    if (!m_slots.empty())
        __builtin_prefetch(&m_slots[Hash(key) & (m_slots.size() - 1)]);
}

void FileTreeIndex::Assign(std::string_view key, TreeItem item)
{
    Reserve(1);
    AssignHashed(key, Hash(key), item);
}

void FileTreeIndex::AssignAll(const std::vector<Entry>& entries)
{
    Reserve(entries.size());
    std::vector<std::uint64_t> hashes(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        hashes[i] = Hash(entries[i].key);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i + kFetchAhead < entries.size())
            __builtin_prefetch(&m_slots[hashes[i + kFetchAhead] & mask]);
        AssignHashed(entries[i].key, hashes[i], entries[i].item);
    }
}

void FileTreeIndex::AssignHashed(std::string_view key, std::uint64_t hash, TreeItem item)
{
    if (!item)
        return;
    Slot& slot = m_slots[Probe(key, hash)];
    if (slot.item) {
        slot.item = item;
        return;
    }
    // Keys are addressed with 32 bits: a tree of more than 4 GB of paths is refused.
    if (m_keys.size() + key.size() > UINT32_MAX)
        throw std::length_error("the file tree's index is full");
    slot = {hash, item, static_cast<std::uint32_t>(m_keys.size()), static_cast<std::uint32_t>(key.size())};
    m_keys.append(key);
    ++m_count;
}

void FileTreeIndex::Erase(std::string_view key, TreeItem onlyItem)
{
    if (m_count == 0)
        return;
    const std::size_t mask = m_slots.size() - 1;
    std::size_t hole = Probe(key, Hash(key));
    if (!m_slots[hole].item || (onlyItem && m_slots[hole].item != onlyItem))
        return;
    m_erasedBytes += m_slots[hole].length;
    m_slots[hole] = {};
    --m_count;
    // Linear probing without tombstones: the slots after the hole that may not stay behind
    // it (their home is not between the hole and them) move back into it.
    for (std::size_t at = (hole + 1) & mask; m_slots[at].item; at = (at + 1) & mask) {
        const std::size_t home = m_slots[at].hash & mask;
        if (((at - home) & mask) >= ((at - hole) & mask)) {
            m_slots[hole] = m_slots[at];
            m_slots[at] = {};
            hole = at;
        }
    }
    CompactKeys();
}

void FileTreeIndex::Clear()
{
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_keys.clear();
    m_keys.shrink_to_fit();
    m_count = 0;
    m_erasedBytes = 0;
}

void FileTreeIndex::Reserve(std::size_t count)
{
    const std::size_t needed = m_count + count;
    if (needed * 4 <= m_slots.size() * 3)
        return;
    Rehash(std::bit_ceil(std::max(kFirstCapacity, needed + needed / 3 + 1)));
}

void FileTreeIndex::Rehash(std::size_t capacity)
{
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(capacity));
    const std::size_t mask = capacity - 1;
    for (const Slot& slot : old) {
        if (!slot.item)
            continue;
        std::size_t at = slot.hash & mask;
        while (m_slots[at].item)
            at = (at + 1) & mask;
        m_slots[at] = slot;
    }
}

void FileTreeIndex::CompactKeys()
{
    if (m_erasedBytes < 4096 || m_erasedBytes * 2 < m_keys.size())
        return;
    std::string keys;
    keys.reserve(m_keys.size() - m_erasedBytes);
    for (Slot& slot : m_slots) {
        if (!slot.item)
            continue;
        const std::string_view key = KeyOf(slot);
        slot.start = static_cast<std::uint32_t>(keys.size());
        keys.append(key);
    }
    m_keys = std::move(keys);
    m_erasedBytes = 0;
}
