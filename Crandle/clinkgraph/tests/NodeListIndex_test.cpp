#include <gtest/gtest.h>

#include "NodeListIndex.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <list>
#include <vector>

namespace {

// The plain list the index stands beside.
struct Pointers : GraphNodePointers {};

// Node addresses the index only compares, never follows.
std::array<CGraphNode*, 5> someNodes()
{
    static std::array<std::uint64_t, 5> storage {};
    std::array<CGraphNode*, 5> nodes {};
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i] = reinterpret_cast<CGraphNode*>(&storage[i]);
    return nodes;
}

std::vector<CGraphNode*> entriesOf(const GraphNodePointers& list)
{
    return std::vector<CGraphNode*>(list.begin(), list.end());
}

// A random run of additions (with many repeats), removals of the head and of every
// occurrence, and changes behind the index's back, against a plain list.
TEST(NodeListIndex, AgreesWithAPlainListWithRepeatedNodes)
{
    const auto nodes = someNodes();
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        Pointers list;
        NodeListIndex index;
        std::list<CGraphNode*> model;
        std::uint32_t state = seed;
        const auto next = [&state] {
            state = state * 1103515245u + 12345u;
            return (state >> 16) & 0x7fff;
        };
        for (int step = 0; step < 400; ++step) {
            CGraphNode* node = nodes[next() % nodes.size()];
            switch (next() % 6) {
            case 0:
            case 1:
            case 2:
                index.push_back(list, node);
                model.push_back(node);
                break;
            case 3: {
                CGraphNode* head = index.pop_front(list);
                EXPECT_EQ(head, model.empty() ? nullptr : model.front());
                if (!model.empty())
                    model.pop_front();
                break;
            }
            case 4: {
                const std::size_t expected = static_cast<std::size_t>(std::count(model.begin(), model.end(), node));
                EXPECT_EQ(index.remove(list, node), expected);
                model.remove(node);
                break;
            }
            default:  // the list changed without the index (as after a load)
                list.AddTail(node);
                model.push_back(node);
                break;
            }
            ASSERT_EQ(entriesOf(list), std::vector<CGraphNode*>(model.begin(), model.end()));
            EXPECT_EQ(index.contains(list, node), std::find(model.begin(), model.end(), node) != model.end());
        }
        index.clear(list);
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_FALSE(index.contains(list, nodes[0]));
    }
}

// Thousands of nodes (neighbouring addresses, as a heap hands them out), so that the index
// grows several times and its runs of taken slots are long; scattered removals from the
// middle of the list and pops from the head keep every node findable where it stands. The
// index emptied (which gives its slots back) takes the nodes again.
TEST(NodeListIndex, ManyNodesStayFindableThroughScatteredRemovals)
{
    std::vector<std::uint64_t> storage(6000);
    std::vector<CGraphNode*> nodes;
    for (auto& word : storage)
        nodes.push_back(reinterpret_cast<CGraphNode*>(&word));
    Pointers list;
    NodeListIndex index;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (CGraphNode* node : nodes)
            index.push_back(list, node);
        std::vector<bool> queued(nodes.size(), true);
        for (std::size_t i = 0; i < nodes.size(); i += 1 + (i % 7)) {
            EXPECT_EQ(index.remove(list, nodes[i]), 1u);
            queued[i] = false;
        }
        for (std::size_t i = 0; i < nodes.size(); ++i)
            ASSERT_EQ(index.contains(list, nodes[i]), queued[i]) << i;
        // The rest leave from the head in the order they came.
        std::size_t expected = 0;
        while (CGraphNode* head = index.pop_front(list)) {
            while (!queued[expected])
                ++expected;
            ASSERT_EQ(head, nodes[expected]);
            EXPECT_FALSE(index.contains(list, head));
            ++expected;
        }
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_FALSE(index.contains(list, nodes.front()));
    }
}

// The set of met nodes: each address is taken once, before and after the table was sized
// for more, and addresses that share their low bits (blocks of 512 bytes) all stay apart.
TEST(NodePointerSet, TakesEachAddressOnce)
{
    static std::array<std::uint64_t, 64 * 3000> storage {};
    std::vector<const CGraphNode*> nodes;
    for (std::size_t i = 0; i < storage.size(); i += 64)
        nodes.push_back(reinterpret_cast<const CGraphNode*>(&storage[i]));

    for (const bool reserved : {false, true}) {
        NodePointerSet set;
        if (reserved)
            set.reserve(nodes.size() / 2);
        for (const CGraphNode* node : nodes)
            ASSERT_TRUE(set.insert(node));
        for (const CGraphNode* node : nodes)
            ASSERT_FALSE(set.insert(node));
        EXPECT_EQ(set.size(), nodes.size());
    }
}

}  // namespace
