#include <gtest/gtest.h>

#include "CompactVector.h"
#include "IndexedRefList.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Item {};

// Seven references (few, so that duplicates are common), never followed: on 16-byte
// boundaries of one block, which the lists keep in four bytes each; one byte apart, which
// they keep as whole pointers; or the first kind with one of the second among them, which
// turns a list's entries into whole pointers when it first goes in.
enum class RefForm { kClose, kUnaligned, kMixed };
std::vector<Item*> referencesOfForm(RefForm form)
{
    alignas(16) static unsigned char storage[7 * 16];
    std::vector<Item*> refs;
    for (std::size_t i = 0; i < 7; ++i) {
        const bool unaligned = form == RefForm::kUnaligned || (form == RefForm::kMixed && i == 6);
        refs.push_back(reinterpret_cast<Item*>(storage + (unaligned ? i + 1 : i * 16)));
    }
    return refs;
}

// Runs one sequence of operations on an IndexedRefList and on a plain std::list and
// compares results and contents after every step. seed picks the operations; length how
// long the list grows (past kIndexFrom the list keeps its index). With startAssigned the list
// starts with length entries put in at once by assign.
void runAgainstModel(std::uint32_t seed, std::size_t length, RefForm form, bool startAssigned = false)
{
    const std::vector<Item*> items = referencesOfForm(form);
    IndexedRefList<Item> list;
    std::list<Item*> model;
    std::uint32_t state = seed;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    if (startAssigned) {
        std::vector<Item*> initial;
        for (std::size_t i = 0; i < length; ++i)
            initial.push_back(items[next() % items.size()]);
        list.push_back(items[0]);  // replaced by the assignment
        list.assign(initial.begin(), initial.end());
        model.assign(initial.begin(), initial.end());
        ASSERT_EQ(list.is_indexed(), length > IndexedRefList<Item>::kIndexFrom);
        for (Item* item : items)
            ASSERT_EQ(list.count(item), static_cast<std::size_t>(std::count(initial.begin(), initial.end(), item)));
    }
    const auto same = [&] {
        const std::vector<Item*> actual = list.to_vector();
        return actual == std::vector<Item*>(model.begin(), model.end()) && list.size() == model.size();
    };

    for (std::size_t step = 0; step < length * 6; ++step) {
        Item* a = items[next() % items.size()];
        Item* b = items[next() % items.size()];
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
            for (const RefForm form : {RefForm::kClose, RefForm::kUnaligned, RefForm::kMixed}) {
                SCOPED_TRACE(testing::Message() << length << " form " << static_cast<int>(form));
                runAgainstModel(seed, length, form);
            }
        }
    }
}

// A list filled at once (as a loaded map's inbound lists are) indexes and then behaves as one
// built entry by entry.
TEST(IndexedRefList, AssignedListBehavesLikeAPlainList)
{
    for (const std::size_t length : {std::size_t(0), std::size_t(5), IndexedRefList<Item>::kIndexFrom,
                                     IndexedRefList<Item>::kIndexFrom + 1, IndexedRefList<Item>::kIndexFrom * 20}) {
        for (std::uint32_t seed = 1; seed <= 10; ++seed) {
            for (const RefForm form : {RefForm::kClose, RefForm::kMixed}) {
                SCOPED_TRACE(testing::Message() << length << " form " << static_cast<int>(form));
                runAgainstModel(seed, length, form, true);
            }
        }
    }
}

// Many distinct references in one long list: the index grows, and removing references
// (which moves others back in the index) leaves every other one found with its count.
TEST(IndexedRefList, IndexOfManyDistinctReferencesSurvivesRemovals)
{
    std::vector<Item> items(5000);
    IndexedRefList<Item> list;
    for (std::size_t i = 0; i < items.size(); ++i) {
        list.push_back(&items[i]);
        if (i % 3 == 0)
            list.push_front(&items[i]);
    }
    ASSERT_TRUE(list.is_indexed());
    for (std::size_t i = 0; i < items.size(); i += 2)
        ASSERT_EQ(list.remove_all(&items[i]), i % 3 == 0 ? 2u : 1u);
    for (std::size_t i = 0; i < items.size(); ++i)
        ASSERT_EQ(list.count(&items[i]), i % 2 == 0 ? 0u : (i % 3 == 0 ? 2u : 1u)) << i;
    for (std::size_t i = 1; i < items.size(); i += 2)
        ASSERT_TRUE(list.replace_first(&items[i], &items[i - 1]));
    for (std::size_t i = 1; i < items.size(); i += 2) {
        ASSERT_EQ(list.count(&items[i - 1]), 1u) << i;
        ASSERT_EQ(list.count(&items[i]), i % 3 == 0 ? 1u : 0u) << i;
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

// References on 16-byte boundaries of one 64 GiB window take four bytes an entry; null stays
// null; any other reference (another window, off the boundary, or one whose four bytes would
// read as null or as an emptied entry) turns the entries into whole pointers, and every entry
// reads back as it went in.
TEST(IndexedRefList, EntriesTakeFourBytesUnlessAReferenceNeedsAWholePointer)
{
    alignas(16) static unsigned char storage[64 * 16];
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(storage);
    const std::uintptr_t window = base & ~((std::uintptr_t(1) << 36) - 1);
    const auto at = [](std::uintptr_t address) { return reinterpret_cast<Item*>(address); };
    struct Case {
        const char* what;
        Item* odd;  // null: none
    };
    const Case cases[] = {
        {"close together", nullptr},
        {"another window", at(base ^ (std::uintptr_t(1) << 40))},
        {"off the boundary", at(base + 8)},
        {"reads as null", at(window)},
        {"reads as emptied", at(window + 16)},
    };
    for (const Case& c : cases) {
        for (const std::size_t length : {std::size_t(3), IndexedRefList<Item>::kIndexFrom * 2}) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << length);
            RefSlots<Item> slots;
            IndexedRefList<Item> list;
            std::vector<Item*> model;
            for (std::size_t i = 0; i < length; ++i) {
                Item* ref = at(base + (i % 64) * 16);
                if (c.odd && i == length / 2)
                    ref = c.odd;
                if (i == 0)
                    ref = nullptr;
                slots.push_back(ref);
                list.push_back(ref);
                model.push_back(ref);
            }
            EXPECT_EQ(slots.wide(), c.odd != nullptr);
            ASSERT_EQ(slots.size(), model.size());
            for (std::size_t i = 0; i < model.size(); ++i)
                EXPECT_EQ(slots[i], model[i]) << i;
            EXPECT_EQ(list.to_vector(), model);
            EXPECT_EQ(slots.count(nullptr), 1u);
            EXPECT_EQ(list.count(model.back()), slots.count(model.back()));
            if (c.odd) {
                EXPECT_EQ(slots.find(c.odd), length / 2);
                EXPECT_TRUE(list.remove_first(c.odd));
                EXPECT_FALSE(list.contains(c.odd));
            }
        }
    }
    // A reference that needs a whole pointer, put in place of a narrow entry, widens the rest.
    RefSlots<Item> slots;
    for (std::size_t i = 0; i < 5; ++i)
        slots.push_back(at(base + i * 16));
    ASSERT_FALSE(slots.wide());
    slots.set(2, at(base + 1));
    EXPECT_TRUE(slots.wide());
    EXPECT_EQ(slots[2], at(base + 1));
    EXPECT_EQ(slots[4], at(base + 64));
    EXPECT_EQ(slots.find(at(base + 48)), 3u);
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

// The one-pointer array agrees with a std::vector through insertions at either end and in
// the middle, removals and growth, with texts that live on the heap (long ones) and in place.
TEST(CompactVector, AgreesWithAVector)
{
    CompactVector<std::string> compact;
    std::vector<std::string> plain;
    const auto text = [](int i) { return (i % 3 == 0 ? std::string(40, 'x') : std::string()) + std::to_string(i); };
    for (int i = 0; i < 200; ++i) {
        switch (i % 5) {
        case 0:
            compact.insert(compact.begin(), text(i));
            plain.insert(plain.begin(), text(i));
            break;
        case 1:
            compact.insert(compact.begin() + compact.size() / 2, text(i));
            plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(plain.size() / 2), text(i));
            break;
        case 4:
            compact.erase(compact.begin() + 1);
            plain.erase(plain.begin() + 1);
            break;
        default:
            compact.push_back(text(i));
            plain.push_back(text(i));
        }
        ASSERT_TRUE(compact == plain) << "after step " << i;
    }
    EXPECT_GE(compact.capacity(), compact.size());
    // Appending an element of the array itself while it grows.
    while (compact.size() < compact.capacity())
        compact.push_back("filler");
    compact.push_back(compact.front());
    EXPECT_EQ(compact.back(), plain.front());

    const CompactVector<std::string> copy = compact;
    EXPECT_TRUE(copy == compact);
    compact.insert(compact.end(), plain.begin(), plain.end());
    EXPECT_EQ(compact.size(), copy.size() + plain.size());
    const auto isLong = [](const std::string& t) { return t.size() > 30; };
    std::vector<std::string> kept(compact.begin(), compact.end());
    const auto longOnes = static_cast<std::size_t>(std::count_if(kept.begin(), kept.end(), isLong));
    std::erase_if(kept, isLong);
    ASSERT_GT(longOnes, 0u);
    EXPECT_EQ(erase_if(compact, isLong), longOnes);
    EXPECT_TRUE(compact == kept);
    compact.erase(compact.begin(), compact.end());
    EXPECT_TRUE(compact.empty());
    compact.shrink_to_fit();
    EXPECT_EQ(compact.capacity(), 0u);
}

// Move-only elements (the owned anchored links of a page) move with the array and die with it.
TEST(CompactVector, OwnsMoveOnlyElements)
{
    auto counter = std::make_shared<int>(0);
    {
        CompactVector<std::shared_ptr<int>> shared;
        CompactVector<std::unique_ptr<std::shared_ptr<int>>> owned;
        for (int i = 0; i < 50; ++i)
            owned.push_back(std::make_unique<std::shared_ptr<int>>(counter));
        EXPECT_EQ(counter.use_count(), 51);
        owned.erase(owned.begin(), owned.begin() + 10);
        EXPECT_EQ(counter.use_count(), 41);
        CompactVector<std::unique_ptr<std::shared_ptr<int>>> moved = std::move(owned);
        EXPECT_TRUE(owned.empty());
        EXPECT_EQ(moved.size(), 40u);
        shared.push_back(counter);
        EXPECT_EQ(counter.use_count(), 42);
    }
    EXPECT_EQ(counter.use_count(), 1);
}
