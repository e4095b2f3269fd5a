#include "SymbolTable.h"

#include "GraphNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The index must answer exactly what the map holds after every kind of change.
void ExpectIndexMatchesMap(const CSymbolTable& table, const std::vector<std::string>& absent)
{
    for (const auto& [key, node] : table) {
        const auto found = table.find(key);
        ASSERT_NE(found, table.end()) << key;
        EXPECT_EQ(found->second.get(), node.get()) << key;
    }
    for (const std::string& key : absent) {
        EXPECT_EQ(table.find(key), table.end()) << key;
        EXPECT_FALSE(table.contains(key)) << key;
    }
}

std::vector<std::string> KeysOf(const CSymbolTable& table)
{
    std::vector<std::string> keys;
    for (const auto& entry : table)
        keys.push_back(entry.first);
    return keys;
}

}  // namespace

// Insertions (a duplicate refused), a re-key through a node handle, a re-key onto a taken
// key, an erase and a clear: look-ups by hash follow each step and the walk stays in key
// order.
TEST(SymbolTable, LookUpsFollowEveryChangeAndWalksKeepKeyOrder)
{
    CSymbolTable table;
    CGraphNode* b = nullptr;
    for (const char* key : {"http://h/b.htm", "http://h/a.htm", "http://h/c.htm"}) {
        auto node = std::make_unique<CGraphNode>();
        if (std::string(key) == "http://h/b.htm")
            b = node.get();
        EXPECT_TRUE(table.try_emplace(std::string(key), std::move(node)).second);
    }
    auto duplicate = std::make_unique<CGraphNode>();
    EXPECT_FALSE(table.try_emplace(std::string("http://h/a.htm"), std::move(duplicate)).second);
    EXPECT_EQ(KeysOf(table), (std::vector<std::string> {"http://h/a.htm", "http://h/b.htm", "http://h/c.htm"}));
    ExpectIndexMatchesMap(table, {"http://h/d.htm", "http://h/", ""});

    auto entry = table.extract(table.find("http://h/b.htm"));
    ExpectIndexMatchesMap(table, {"http://h/b.htm"});
    entry.key() = "http://h/0.htm";
    EXPECT_TRUE(table.insert(std::move(entry)).inserted);
    EXPECT_EQ(table.find("http://h/0.htm")->second.get(), b);
    ExpectIndexMatchesMap(table, {"http://h/b.htm"});

    // A handle that meets a taken key stays out of the table and out of the index.
    auto clash = table.extract(table.find("http://h/0.htm"));
    clash.key() = "http://h/a.htm";
    const auto refused = table.insert(std::move(clash));
    EXPECT_FALSE(refused.inserted);
    ExpectIndexMatchesMap(table, {"http://h/0.htm"});
    EXPECT_NE(table.find("http://h/a.htm")->second.get(), b);

    table.erase(table.find("http://h/c.htm"));
    EXPECT_EQ(KeysOf(table), (std::vector<std::string> {"http://h/a.htm"}));
    ExpectIndexMatchesMap(table, {"http://h/c.htm"});

    table.clear();
    EXPECT_TRUE(table.empty());
    ExpectIndexMatchesMap(table, {"http://h/a.htm"});
    EXPECT_TRUE(table.try_emplace(std::string("http://h/a.htm"), std::make_unique<CGraphNode>()).second);
    ExpectIndexMatchesMap(table, {});
}

// Thousands of keys, so that the index grows several times and its runs of taken slots
// wrap around its end, then removals from the middle of those runs in a scattered order:
// every key left is still found, every removed one is not.
TEST(SymbolTable, ManyInsertionsAndScatteredRemovalsKeepEveryKeyFindable)
{
    CSymbolTable table;
    std::vector<std::string> keys;
    for (int i = 0; i < 5000; ++i)
        keys.push_back("http://h/d" + std::to_string(i % 37) + "/p" + std::to_string(i) + ".html");
    for (const std::string& key : keys)
        ASSERT_TRUE(table.try_emplace(key, std::make_unique<CGraphNode>()).second);
    ExpectIndexMatchesMap(table, {"http://h/d0/p5000.html"});

    std::vector<std::string> removed;
    for (std::size_t i = 0; i < keys.size(); i += 1 + (i % 5)) {
        table.erase(table.find(keys[i]));
        removed.push_back(keys[i]);
    }
    EXPECT_EQ(table.size(), keys.size() - removed.size());
    ExpectIndexMatchesMap(table, removed);

    for (const std::string& key : removed)
        ASSERT_TRUE(table.try_emplace(key, std::make_unique<CGraphNode>()).second);
    EXPECT_EQ(table.size(), keys.size());
    ExpectIndexMatchesMap(table, {"http://h/d0/p5000.html"});
}
