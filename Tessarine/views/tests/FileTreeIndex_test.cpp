// The file tree's index of items by folded path: it answers as a map of keys to items does
// through long runs of assignments, overwrites and erasures (which move probed slots back),
// and an erasure bound to an item leaves a key that names another one.

#include "FileTreeIndex.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>

namespace {

TreeItem ItemNo(std::size_t n)
{
    return reinterpret_cast<TreeItem>((n + 1) * 16);
}

}  // namespace

TEST(FileTreeIndex, AnswersAsAMapThroughAssignmentsOverwritesAndErasures)
{
    FileTreeIndex index;
    std::unordered_map<std::string, TreeItem> expected;
    std::mt19937 random(69);
    // Few distinct keys against many operations: the table fills, empties and refills, and
    // erased keys are compacted out of the key buffer.
    const auto key = [&] { return "/site/folder" + std::to_string(random() % 40) + "/page" + std::to_string(random() % 500) + ".html"; };
    for (std::size_t step = 0; step < 60000; ++step) {
        const std::string k = key();
        switch (random() % 4) {
        case 0:
        case 1:
            index.Assign(k, ItemNo(step));
            expected[k] = ItemNo(step);
            break;
        case 2:
            index.Erase(k);
            expected.erase(k);
            break;
        default: {
            // Bound to an item: only erased while the key still names it.
            const auto found = expected.find(k);
            const TreeItem item = found != expected.end() && step % 2 ? found->second : ItemNo(step);
            index.Erase(k, item);
            if (found != expected.end() && found->second == item)
                expected.erase(found);
        }
        }
        ASSERT_EQ(index.Find(k), expected.contains(k) ? expected[k] : nullptr) << k << " at step " << step;
    }
    ASSERT_EQ(index.Size(), expected.size());
    for (const auto& [k, item] : expected)
        ASSERT_EQ(index.Find(k), item) << k;
    EXPECT_FALSE(index.Contains("/site/elsewhere.html"));
    EXPECT_FALSE(index.Contains(""));
    index.Assign("", ItemNo(1));
    EXPECT_EQ(index.Find(""), ItemNo(1));

    index.Clear();
    EXPECT_EQ(index.Size(), 0U);
    for (const auto& [k, item] : expected)
        ASSERT_EQ(index.Find(k), nullptr) << k;
    index.Assign("/a", ItemNo(2));
    EXPECT_EQ(index.Find("/a"), ItemNo(2));
}
