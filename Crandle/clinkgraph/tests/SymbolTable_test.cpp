#include "SymbolTable.h"

#include "GraphNode.h"
#include "KeyTextSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The index must answer exactly what the map holds after every kind of change, looked up
// by key alone and with the key's hash worked out ahead.
void ExpectIndexMatchesMap(const CSymbolTable& table, const std::vector<std::string>& absent)
{
    for (const auto& [key, node] : table) {
        const auto found = table.find(key);
        ASSERT_NE(found, table.end()) << key;
        EXPECT_EQ(found->second.get(), node.get()) << key;
        EXPECT_EQ(table.find(key, CSymbolTable::hash_of(key)), found) << key;
    }
    for (const std::string& key : absent) {
        EXPECT_EQ(table.find(key), table.end()) << key;
        EXPECT_EQ(table.find(key, CSymbolTable::hash_of(key)), table.end()) << key;
        EXPECT_FALSE(table.contains(key)) << key;
    }
}

std::vector<std::string> KeysOf(const CSymbolTable& table)
{
    std::vector<std::string> keys;
    for (const auto& entry : table)
        keys.emplace_back(entry.first);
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

// Thousands of keys, so that the index grows several times (each time its slots give the
// entry's position a bit more) and its runs of taken slots wrap around its end, then removals
// from the middle of those runs in a scattered order: every key left is still found with its
// own node, every removed one is not; keys added again take the removed entries' places and
// leave every other entry where it was. Emptied and filled again, the table starts over.
TEST(SymbolTable, ManyInsertionsAndScatteredRemovalsKeepEveryKeyFindable)
{
    CSymbolTable table;
    std::vector<std::string> keys;
    for (int i = 0; i < 5000; ++i)
        keys.push_back("http://h/d" + std::to_string(i % 37) + "/p" + std::to_string(i) + ".html");
    std::map<std::string, const CGraphNode*> nodes;
    const auto add = [&](const std::string& key) {
        auto node = std::make_unique<CGraphNode>();
        nodes[key] = node.get();
        ASSERT_TRUE(table.try_emplace(key, std::move(node)).second) << key;
    };
    const auto expectOwnNodes = [&] {
        for (const auto& [key, node] : nodes) {
            const auto found = table.find(key);
            ASSERT_NE(found, table.end()) << key;
            ASSERT_EQ(found->second.get(), node) << key;
        }
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (const std::string& key : keys)
            add(key);
        ExpectIndexMatchesMap(table, {"http://h/d0/p5000.html"});
        expectOwnNodes();

        std::vector<std::string> removed;
        for (std::size_t i = 0; i < keys.size(); i += 1 + (i % 5)) {
            table.erase(table.find(keys[i]));
            nodes.erase(keys[i]);
            removed.push_back(keys[i]);
        }
        EXPECT_EQ(table.size(), keys.size() - removed.size());
        ExpectIndexMatchesMap(table, removed);
        expectOwnNodes();

        for (const std::string& key : removed)
            add(key);
        EXPECT_EQ(table.size(), keys.size());
        ExpectIndexMatchesMap(table, {"http://h/d0/p5000.html"});
        expectOwnNodes();

        for (const std::string& key : keys)
            table.erase(table.find(key));
        nodes.clear();
        EXPECT_TRUE(table.empty());
        ExpectIndexMatchesMap(table, {keys.front(), keys.back()});
    }
}

// Erasing during a walk: the entry just left (erase(it++)), the entries ahead of the walk
// (by key, through find) and the entries behind it. The walk meets every entry still there
// once, in key order, and none that left.
TEST(SymbolTable, WalksGoOnThroughErasuresAheadAndBehind)
{
    CSymbolTable table;
    for (char c = 'a'; c <= 'l'; ++c)
        table.try_emplace(std::string("http://h/") + c, std::make_unique<CGraphNode>());
    std::vector<std::string> met;
    for (auto it = table.begin(); it != table.end();) {
        const std::string key(it->first);
        met.push_back(key);
        if (key == "http://h/b") {
            table.erase(it++);                           // the entry under the walk
            table.erase(table.find("http://h/a"));       // one behind it
            table.erase(table.find("http://h/d"));       // one ahead of it
        } else if (key == "http://h/f") {
            table.erase(table.find("http://h/g"));       // the next one
            table.erase(table.find("http://h/l"));       // the last one
            ++it;
        } else {
            ++it;
        }
    }
    EXPECT_EQ(met, (std::vector<std::string> {"http://h/a", "http://h/b", "http://h/c", "http://h/e", "http://h/f",
                                              "http://h/h", "http://h/i", "http://h/j", "http://h/k"}));
    EXPECT_EQ(KeysOf(table), (std::vector<std::string> {"http://h/c", "http://h/e", "http://h/f", "http://h/h",
                                                        "http://h/i", "http://h/j", "http://h/k"}));
    ExpectIndexMatchesMap(table, {"http://h/a", "http://h/b", "http://h/d", "http://h/g", "http://h/l"});
}

// Entries added during a walk are met when their key comes after the walk's place and not
// when it comes before; a walk may start at an entry that find gave, and walks nested in a
// walk (a look-up of every entry, a count) leave the outer walk where it was.
TEST(SymbolTable, WalksMeetLaterKeysAddedOnTheWayAndMayStartAtAFoundEntry)
{
    CSymbolTable table;
    for (const char* key : {"k/10", "k/30", "k/50"})
        table.try_emplace(key, std::make_unique<CGraphNode>());
    std::vector<std::string> met;
    for (auto it = table.begin(); it != table.end(); ++it) {
        met.emplace_back(it->first);
        if (it->first == "k/10") {
            table.try_emplace("k/00", std::make_unique<CGraphNode>());  // behind the walk
            table.try_emplace("k/20", std::make_unique<CGraphNode>());  // ahead of it
        }
        if (it->first == "k/30") {
            table.try_emplace("k/40", std::make_unique<CGraphNode>());
            EXPECT_EQ(KeysOf(table).size(), 6u);
        }
    }
    EXPECT_EQ(met, (std::vector<std::string> {"k/10", "k/20", "k/30", "k/40", "k/50"}));

    std::vector<std::string> fromFound;
    for (auto it = table.find("k/30"); it != table.end(); ++it)
        fromFound.emplace_back(it->first);
    EXPECT_EQ(fromFound, (std::vector<std::string> {"k/30", "k/40", "k/50"}));

    // A walk from a found entry after erasures in the order made last.
    auto walk = table.begin();
    table.erase(walk++);
    table.erase(table.find("k/40"));
    fromFound.clear();
    for (auto it = table.find("k/20"); it != table.end(); ++it)
        fromFound.emplace_back(it->first);
    EXPECT_EQ(fromFound, (std::vector<std::string> {"k/20", "k/30", "k/50"}));
    EXPECT_EQ(walk->first, "k/10");
}

// A node moves to another key through its handle and is found by its node when its key is
// not its address; a handle refused for a taken key keeps the node.
TEST(SymbolTable, RenamesKeepTheNodeAndNodesAreFoundWhateverTheirKey)
{
    CSymbolTable table;
    auto owned = std::make_unique<CGraphNode>();
    CGraphNode* node = owned.get();
    table.try_emplace("http://h/old.htm", std::move(owned));
    table.try_emplace("http://h/z.htm", std::make_unique<CGraphNode>());
    auto it = table.begin();  // an order is made, then the entry leaves it
    EXPECT_EQ(it->second.get(), node);

    auto handle = table.extract(table.find("http://h/old.htm"));
    handle.key() = "not an address: any text serves";
    const auto filed = table.insert(std::move(handle));
    ASSERT_TRUE(filed.inserted);
    EXPECT_EQ(filed.position->second.get(), node);
    EXPECT_EQ(filed.position->first, "not an address: any text serves");
    EXPECT_EQ(KeysOf(table), (std::vector<std::string> {"http://h/z.htm", "not an address: any text serves"}));
    EXPECT_EQ(table.find_mapped(node), table.find("not an address: any text serves"));
    const CGraphNode* stranger = nullptr;
    EXPECT_EQ(table.find_mapped(stranger), table.end());

    auto clash = table.extract(table.find("http://h/z.htm"));
    CGraphNode* other = clash.mapped().get();
    clash.key() = "not an address: any text serves";
    auto refused = table.insert(std::move(clash));
    EXPECT_FALSE(refused.inserted);
    ASSERT_FALSE(refused.node.empty());
    EXPECT_EQ(refused.node.mapped().get(), other);
    EXPECT_EQ(table.size(), 1u);

    // A refused try_emplace leaves its node with the caller.
    auto kept = std::make_unique<CGraphNode>();
    EXPECT_FALSE(table.try_emplace("not an address: any text serves", std::move(kept)).second);
    EXPECT_NE(kept, nullptr);
    // Keys are compared as bytes: an empty key and keys with bytes above 127 sort first and last.
    EXPECT_TRUE(table.try_emplace("", std::make_unique<CGraphNode>()).second);
    EXPECT_TRUE(table.try_emplace("\xc3\xa9t\xc3\xa9", std::make_unique<CGraphNode>()).second);
    EXPECT_EQ(KeysOf(table),
              (std::vector<std::string> {"", "not an address: any text serves", "\xc3\xa9t\xc3\xa9"}));
}

// The walk's order is the bytes' order (as std::string's <) however the keys meet the sort's
// first 16 bytes after their common start: keys that differ only far behind it, keys that
// are the starts of others (also with zero bytes after them), bytes above 127, zero bytes,
// the empty key. The table grows between walks, so that each walk sorts again: first keys
// with a long common start, then keys that shorten it to nothing.
TEST(SymbolTable, WalksAfterGrowthFollowTheBytesOrderOfEveryKey)
{
    const std::string site = "http://127.0.0.1:49152/f";
    const std::string late(40, 'x');
    const std::vector<std::vector<std::string>> rounds {
        {site + "0/g3/p121.html", site + "0/g3/p1210.html", site + "0/g3/p12.html", site + "0/g3/p121.htm",
         site + "0/g3/p121.html" + late + "a", site + "0/g3/p121.html" + late + "b",
         site + "0/g3/p121.html" + late, site + "0/g3/p121.html" + late + "\x80", site + "0/g3/p121.html" + late + "\xff",
         site + "1/\xc3\xa9t\xc3\xa9.html", site + "1/\x7f", site + "1/\x80", site + "1/"},
        // A key ending where others have a zero byte, and a zero byte inside the 16 bytes.
        {site + "1", site + std::string("1\0", 2), site + std::string("1\0\0", 3), site + std::string("1/\0z", 4),
         site + "0/g3/p121.html" + late + std::string("\0", 1)},
        // The common start shrinks: a key that is a start of the others, the empty key, bytes
        // above 127 in the first place.
        {"http://127.0.0.1:49152/", "http://127.0.0.1:49152", "http", "", "\xc3\xa9", "\x80", "\xff\xff\xff", "h"},
    };
    CSymbolTable table;
    std::vector<std::string> expected;
    for (const auto& round : rounds) {
        for (const std::string& key : round) {
            ASSERT_TRUE(table.try_emplace(key, std::make_unique<CGraphNode>()).second);
            expected.push_back(key);
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(KeysOf(table), expected);
        ExpectIndexMatchesMap(table, {});
    }
}

// Many keys from a few characters (including zero and bytes above 127), so that most share
// their 16 bytes after the common start with others and the sort's ties are many, some
// repeated, under starts that have nothing in common (a site's own links beside external
// ones and mail addresses), and last keys that shorten the common start: the sort gives
// std::sort's order of the texts, for items that are views into other storage and for items
// of four bytes (positions in a table of the texts, whose sorting array keeps fewer of each
// key's bytes).
TEST(SymbolTable, KeyTextSortGivesTheOrderOfTheTexts)
{
    const std::string alphabet("\0a\x7f\x80\xff", 5);
    const std::vector<std::string> starts = {"http://h:1/", "http://h:1/", "http://h:1/", "https://other.example/",
                                             "mailto:"};
    std::vector<std::string> texts;
    std::uint32_t state = 12345;
    for (int i = 0; i < 3000; ++i) {
        state = state * 1664525U + 1013904223U;
        std::string text = starts[(state >> 16) % starts.size()];
        state = state * 1664525U + 1013904223U;
        const std::size_t length = (state >> 16) % 24;
        for (std::size_t j = 0; j < length; ++j) {
            state = state * 1664525U + 1013904223U;
            text += alphabet[(state >> 16) % alphabet.size()];
        }
        texts.push_back(std::move(text));
    }
    // Keys that shorten the common start after thousands of others were read.
    texts.insert(texts.end(), {"http://h:1", "http://h:2/", ""});
    std::vector<std::string_view> views(texts.begin(), texts.end());
    SortByKeyText(views, [](std::string_view text) { return text; });
    std::vector<std::string> expected = texts;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), expected);

    std::vector<std::uint32_t> positions(texts.size());
    for (std::uint32_t i = 0; i < positions.size(); ++i)
        positions[i] = i;
    SortByKeyText(positions, [&texts](std::uint32_t at) { return std::string_view(texts[at]); });
    std::vector<std::string> byPosition;
    for (const std::uint32_t at : positions)
        byPosition.push_back(texts[at]);
    EXPECT_EQ(byPosition, expected);
}

// Keys that come in key order (as a stored map's do) keep the walk order without a sort;
// any key out of that order, before or after walks, still gives walks in key order, and a
// walk meets keys added in order on its way, also after it erased every entry.
TEST(SymbolTable, KeysAddedInOrderAndOutOfItWalkInKeyOrder)
{
    const std::vector<std::vector<std::string>> cases = {
        {"k/1", "k/10", "k/2", "k/20", "k/3"},               // in order throughout
        {"k/1", "k/2", "k/10", "k/3"},                       // one key out of order
        {"k/5", "k/1", "k/6", "k/7"},                        // the second key before the first
        {"a", "b", "c", "b/x", "d", "e"},                    // a key between, then in order again
    };
    for (const std::vector<std::string>& keys : cases) {
        CSymbolTable table;
        std::vector<std::string> added;
        for (const std::string& key : keys) {
            table.try_emplace(key, std::make_unique<CGraphNode>());
            added.push_back(key);
            std::vector<std::string> sorted = added;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(KeysOf(table), sorted) << "after " << key;
        }
        ExpectIndexMatchesMap(table, {"k/0", "zz"});
    }

    // A walk that erases every entry leaves an order of erased places; keys added after it
    // come in their order.
    CSymbolTable table;
    for (const char* key : {"k/1", "k/2"})
        table.try_emplace(key, std::make_unique<CGraphNode>());
    std::vector<std::string> met;
    for (auto it = table.begin(); it != table.end();) {
        met.emplace_back(it->first);
        if (it->first == "k/1")
            table.try_emplace("k/5", std::make_unique<CGraphNode>());  // ahead of the walk
        table.erase(it++);
    }
    EXPECT_EQ(met, (std::vector<std::string> {"k/1", "k/2", "k/5"}));
    EXPECT_TRUE(table.empty());
    for (const char* key : {"k/3", "k/9", "k/8"})
        table.try_emplace(key, std::make_unique<CGraphNode>());
    EXPECT_EQ(KeysOf(table), (std::vector<std::string> {"k/3", "k/8", "k/9"}));
    ExpectIndexMatchesMap(table, {"k/1", "k/5"});
}
