#pragma once

// A set of graph nodes by address in one flat table: eight bytes a slot and no heap block of
// its own for each node, where a std::unordered_set takes one per node. For walks over the
// whole graph that must know which nodes they have met.

#include "OpenHashSlots.h"

#include <cstddef>
#include <cstdint>

class CGraphNode;

// Node addresses share their low bits (they are the allocator's blocks of one size): mix all
// of them into the bits a hash table picks its slots by.
inline std::size_t node_address_hash(const CGraphNode* node)
{
    auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(node));
    bits ^= bits >> 31;
    bits *= 0x9e3779b97f4a7c15ull;
    return static_cast<std::size_t>(bits ^ (bits >> 29));
}

class NodePointerSet {
public:
    // Room for count nodes without growing.
    void reserve(std::size_t count) { m_slots.reserve(count); }
    // Adds node (not null); false when it was there already.
    bool insert(const CGraphNode* node)
    {
        const std::size_t hash = node_address_hash(node);
        if (m_slots.find(hash, [node](const CGraphNode* slot) { return slot == node; }) != Slots::kNone)
            return false;
        m_slots.insert(node);
        return true;
    }
    std::size_t size() const { return m_slots.size(); }

private:
    struct Layout {
        static std::size_t hashOf(const CGraphNode* node) { return node_address_hash(node); }
        static bool isFree(const CGraphNode* node) { return node == nullptr; }
    };
    using Slots = OpenHashSlots<const CGraphNode*, Layout>;
    Slots m_slots;
};
