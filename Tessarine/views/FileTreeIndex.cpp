/*
 * Maps path strings to tree items through hash slots that point into one shared text buffer. A
 * lookup compares the stored hash first and the text after it, so keys with equal hashes stay
 * apart. Assigning copies a new key to the buffer's end, so callers need not keep theirs; erasing
 * merely counts its bytes as dead until CompactKeys rewrites the buffer.
 */
#include "FileTreeIndex.h"

#include <functional>
#include <stdexcept>
#include <utility>

namespace {

// How many keys ahead AssignAll fetches slots.
constexpr std::size_t kFetchAhead = 16;

}  // namespace

std::uint64_t FileTreeIndex::Hash(std::string_view key)
{
    return std::hash<std::string_view> {}(key);
}

std::size_t FileTreeIndex::Lookup(std::string_view key, std::uint64_t hash) const
{
    return m_slots.find(hash, [&](const Slot& slot) { return slot.hash == hash && KeyOf(slot) == key; });
}

TreeItem FileTreeIndex::Find(std::string_view key) const
{
    const std::size_t at = Lookup(key, Hash(key));
    return at == m_slots.kNone ? nullptr : m_slots[at].item;
}

void FileTreeIndex::Prefetch(std::string_view key) const
{
    m_slots.prefetch(Hash(key));
}

void FileTreeIndex::Assign(std::string_view key, TreeItem item)
{
    AssignHashed(key, Hash(key), item);
}

void FileTreeIndex::AssignAll(const std::vector<Entry>& entries)
{
    // Growing up front keeps the slots in place during the loop, so what was prefetched is still
    // what is used.
    Reserve(entries.size());
    std::vector<std::uint64_t> hashes(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        hashes[i] = Hash(entries[i].key);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i + kFetchAhead < entries.size())
            m_slots.prefetch(hashes[i + kFetchAhead]);
        AssignHashed(entries[i].key, hashes[i], entries[i].item);
    }
}

void FileTreeIndex::AssignHashed(std::string_view key, std::uint64_t hash, TreeItem item)
{
    // A slot with a null item counts as free, so storing one would break the table.
    if (!item)
        return;
    const std::size_t at = Lookup(key, hash);
    if (at != m_slots.kNone) {
        m_slots[at].item = item;
        return;
    }
    // Keys are addressed with 32 bits: a tree of more than 4 GB of paths is refused.
    if (m_keys.size() + key.size() > UINT32_MAX)
        throw std::length_error("the file tree's index is full");
    m_slots.insert({hash, item, static_cast<std::uint32_t>(m_keys.size()), static_cast<std::uint32_t>(key.size())},
                   hash);
    m_keys.append(key);
}

void FileTreeIndex::Erase(std::string_view key, TreeItem onlyItem)
{
    const std::size_t at = Lookup(key, Hash(key));
    // Forget passes its item here, so a key that another item has taken over survives.
    if (at == m_slots.kNone || (onlyItem && m_slots[at].item != onlyItem))
        return;
    m_erasedBytes += m_slots.erase(at).length;
    CompactKeys();
}

void FileTreeIndex::Clear()
{
    m_slots.clear();
    m_keys.clear();
    m_keys.shrink_to_fit();
    m_erasedBytes = 0;
}

void FileTreeIndex::Reserve(std::size_t count)
{
    m_slots.reserve(m_slots.size() + count);
}

void FileTreeIndex::CompactKeys()
{
    // Compacts from 4096 dead bytes that are at least half the buffer: a buffer of 10000 bytes
    // waits for 5000, one of 6000 for 4096.
    if (m_erasedBytes < 4096 || m_erasedBytes * 2 < m_keys.size())
        return;
    std::string keys;
    keys.reserve(m_keys.size() - m_erasedBytes);
    m_slots.for_each([&](Slot& slot) {
        // The view reads the old buffer, which stays untouched until every slot has its new start.
        const std::string_view key = KeyOf(slot);
        slot.start = static_cast<std::uint32_t>(keys.size());
        keys.append(key);
    });
    m_keys = std::move(keys);
    m_erasedBytes = 0;
}
