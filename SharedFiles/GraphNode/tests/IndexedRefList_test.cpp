#include <gtest/gtest.h>

#include "IndexedRefList.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <list>
#include <vector>

namespace {

struct Item {};

// Runs one sequence of operations on an IndexedRefList and on a plain std::list and
// compares results and contents after every step. seed picks the operations; length how
// long the list grows (past kIndexFrom the list keeps its index).
void runAgainstModel(std::uint32_t seed, std::size_t length)
{
    std::array<Item, 7> items;  // few distinct references, so that duplicates are common
    IndexedRefList<Item> list;
    std::list<Item*> model;
    std::uint32_t state = seed;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const auto same = [&] {
        const std::vector<Item*> actual = list.to_vector();
        return actual == std::vector<Item*>(model.begin(), model.end()) && list.size() == model.size();
    };

    for (std::size_t step = 0; step < length * 6; ++step) {
        Item* a = &items[next() % items.size()];
        Item* b = &items[next() % items.size()];
        const std::uint32_t op = model.size() < length ? next() % 8 : 2 + next() % 6;
        switch (op) {
        case 0:
            list.push_back(a);
            model.push_back(a);
            break;
        case 1:
            list.push_front(a);
            model.push_front(a);
            break;
        case 2: {
            const auto found = std::find(model.begin(), model.end(), a);
            const bool expected = found != model.end();
            if (expected)
                model.erase(found);
            ASSERT_EQ(list.remove_first(a), expected);
            break;
        }
        case 3: {
            const auto found = std::find(model.begin(), model.end(), a);
            const bool expected = found != model.end();
            if (expected)
                *found = b;
            ASSERT_EQ(list.replace_first(a, b), expected);
            break;
        }
        case 4:
            ASSERT_EQ(list.count(a), static_cast<std::size_t>(std::count(model.begin(), model.end(), a)));
            ASSERT_EQ(list.contains(a), std::find(model.begin(), model.end(), a) != model.end());
            break;
        case 5:
            if (next() % 4 == 0) {
                const std::size_t before = model.size();
                model.remove(a);
                ASSERT_EQ(list.remove_all(a), before - model.size());
            }
            break;
        case 6:
            if (next() % 8 == 0) {
                const std::size_t before = model.size();
                model.remove_if([&](Item* item) { return item == a || item == b; });
                ASSERT_EQ(list.remove_if([&](Item* item) { return item == a || item == b; }), before - model.size());
            }
            break;
        default:
            list.push_back(b);
            model.push_back(b);
            break;
        }
        ASSERT_TRUE(same()) << "seed " << seed << " step " << step;
        ASSERT_EQ(list.front(), model.empty() ? nullptr : model.front());
    }
}

}  // namespace

TEST(IndexedRefList, BehavesLikeAPlainListShortAndIndexed)
{
    // The long run makes the indexed list grow at the front several times and squeeze out
    // the holes its removals leave.
    for (const std::size_t length :
         {std::size_t(5), IndexedRefList<Item>::kIndexFrom * 3, IndexedRefList<Item>::kIndexFrom * 20}) {
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(length);
            runAgainstModel(seed, length);
        }
    }
}

TEST(IndexedRefList, IndexesOnlyLongListsAndDropsTheIndexWhenCleared)
{
    Item item;
    IndexedRefList<Item> list;
    for (std::size_t i = 0; i < IndexedRefList<Item>::kIndexFrom; ++i)
        list.push_back(&item);
    EXPECT_FALSE(list.is_indexed());
    list.push_front(&item);
    EXPECT_TRUE(list.is_indexed());
    EXPECT_EQ(list.count(&item), IndexedRefList<Item>::kIndexFrom + 1);
    list.clear();
    EXPECT_FALSE(list.is_indexed());
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.front(), nullptr);
}

TEST(IndexedRefList, WalksSkipRemovedEntriesBothWays)
{
    std::vector<Item> items(IndexedRefList<Item>::kIndexFrom * 4);
    IndexedRefList<Item> list;
    for (Item& item : items)
        list.push_front(&item);
    ASSERT_TRUE(list.is_indexed());
    // Every other entry goes, the ends included: the walk sees the rest in order.
    for (std::size_t i = 0; i < items.size(); i += 2)
        ASSERT_TRUE(list.remove_first(&items[i]));
    std::vector<Item*> expected;
    for (std::size_t i = items.size(); i-- > 0;) {
        if (i % 2 == 1)
            expected.push_back(&items[i]);
    }
    EXPECT_EQ(std::vector<Item*>(list.begin(), list.end()), expected);
    std::vector<Item*> backwards;
    for (auto it = list.end(); it != list.begin();)
        backwards.push_back(*--it);
    EXPECT_EQ(backwards, std::vector<Item*>(expected.rbegin(), expected.rend()));
    EXPECT_EQ(list.front(), expected.front());
    EXPECT_EQ(list.size(), expected.size());
    EXPECT_EQ(list.count(&items[0]), 0u);
    EXPECT_EQ(list.count(&items[1]), 1u);
}

TEST(IndexedRefList, ReplacedEntryKeepsItsPlaceAmongEqualReferences)
{
    // In an indexed list, the entry that takes a new reference must stay where it was, so
    // that the first entry of that reference is still found first.
    std::array<Item, 3> items;
    IndexedRefList<Item> list;
    for (std::size_t i = 0; i < IndexedRefList<Item>::kIndexFrom; ++i)
        list.push_back(&items[0]);
    list.push_back(&items[1]);  // position kIndexFrom
    list.push_front(&items[2]);
    list.push_back(&items[2]);
    ASSERT_TRUE(list.is_indexed());

    ASSERT_TRUE(list.replace_first(&items[1], &items[2]));
    ASSERT_TRUE(list.remove_first(&items[2]));  // the one at the front
    ASSERT_TRUE(list.remove_first(&items[2]));  // the replaced one, before the last
    const std::vector<Item*> rest = list.to_vector();
    ASSERT_EQ(rest.size(), IndexedRefList<Item>::kIndexFrom + 1);
    EXPECT_EQ(rest.back(), &items[2]);
    EXPECT_EQ(list.count(&items[1]), 0u);
}

TEST(IndexedRefList, MovingHandsOverShortAndIndexedListsAndLeavesTheSourceEmpty)
{
    static_assert(sizeof(IndexedRefList<Item>) == sizeof(void*));
    std::vector<Item> items(IndexedRefList<Item>::kIndexFrom * 2);
    for (const std::size_t length : {std::size_t(0), std::size_t(3), items.size()}) {
        IndexedRefList<Item> source;
        for (std::size_t i = 0; i < length; ++i)
            source.push_back(&items[i]);
        const std::vector<Item*> entries = source.to_vector();
        const bool indexed = source.is_indexed();

        IndexedRefList<Item> moved(std::move(source));
        EXPECT_TRUE(source.empty());
        EXPECT_FALSE(source.is_indexed());
        EXPECT_EQ(moved.to_vector(), entries);
        EXPECT_EQ(moved.is_indexed(), indexed);

        IndexedRefList<Item> assigned;
        assigned.push_back(&items[0]);
        assigned = std::move(moved);
        EXPECT_TRUE(moved.empty());
        EXPECT_EQ(assigned.to_vector(), entries);
        if (length != 0) {
            EXPECT_TRUE(assigned.remove_first(entries.back()));
            EXPECT_EQ(assigned.count(entries.back()), 0u);
        }
        source.push_back(&items[0]);  // a moved-from list is usable again
        EXPECT_EQ(source.size(), 1u);
    }
}
