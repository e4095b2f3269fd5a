#pragma once

// The file tree's items by their folded paths, for a million items without a million
// allocations: one open-addressing table of slots (hash, item, where the key lies) and the
// keys side by side in one buffer. An item is found without walking the tree.

#include "FileTreeControl.h"
#include "OpenHashSlots.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class FileTreeIndex {
public:
    // The item of the key; nullptr when there is none.
    TreeItem Find(std::string_view key) const;
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    // Starts fetching the key's slot from memory for a Find soon after.
    void Prefetch(std::string_view key) const;
    // The key names the item from now on (the item it named before is forgotten).
    void Assign(std::string_view key, TreeItem item);
    // Assigns each key its item in turn, as Assign does one by one; the table's slots are
    // fetched from memory ahead of their use, so that a folder of many items is indexed at
    // the memory's throughput rather than one miss after another.
    struct Entry {
        std::string_view key;
        TreeItem item;
    };
    void AssignAll(const std::vector<Entry>& entries);
    // The key goes; with onlyItem set, only while it names that item.
    void Erase(std::string_view key, TreeItem onlyItem = nullptr);
    void Clear();
    // Room for count more keys without growing on the way.
    void Reserve(std::size_t count);
    std::size_t Size() const { return m_slots.size(); }

private:
    struct Slot {
        std::uint64_t hash = 0;
        TreeItem item = nullptr;  // nullptr: the slot is free
        std::uint32_t start = 0;  // the key in m_keys
        std::uint32_t length = 0;
    };
    struct Layout {
        static std::size_t hashOf(const Slot& slot) { return slot.hash; }
        static bool isFree(const Slot& slot) { return slot.item == nullptr; }
    };
    static std::uint64_t Hash(std::string_view key);
    // Assign with the key's hash known.
    void AssignHashed(std::string_view key, std::uint64_t hash, TreeItem item);
    std::string_view KeyOf(const Slot& slot) const { return std::string_view(m_keys).substr(slot.start, slot.length); }
    // The slot holding the key, or OpenHashSlots::kNone.
    std::size_t Lookup(std::string_view key, std::uint64_t hash) const;
    // Drops the keys of erased slots from the buffer once they are most of it.
    void CompactKeys();

    OpenHashSlots<Slot, Layout> m_slots;
    std::string m_keys;
    std::size_t m_erasedBytes = 0;
};
