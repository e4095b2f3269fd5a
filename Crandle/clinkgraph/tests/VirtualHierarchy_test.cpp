#include <gtest/gtest.h>

#include "VirtualHierarchy.h"

#include <string>
#include <vector>

namespace {

HierarchyUri webUri(std::string path, std::string fileName, std::string query = {})
{
    HierarchyUri uri;
    uri.isWeb = true;
    uri.authority = "host";
    uri.path = std::move(path);
    uri.fileName = std::move(fileName);
    uri.query = std::move(query);
    uri.normalized = "http://host" + uri.path + (uri.query.empty() ? "" : "?" + uri.query);
    return uri;
}

// The site http://host/ with:
//   /                      folder
//     /host                root folder
//       /host/a            folder
//         /host/a/b        folder
//           /host/a/b/c.htm  added by text: no url
//         /host/a/x.htm?q=1  page with a query
//       /host/index.htm    page
//     /other               folder of another host
//       /other/z.htm       added by text
class VirtualHierarchyTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        hierarchy.set_root("http://host/");
        ASSERT_TRUE(hierarchy.addItem("http://host/a/b/c.htm", nullptr));
        ASSERT_TRUE(hierarchy.addItem({}, &query));
        ASSERT_TRUE(hierarchy.addItem({}, &index));
        ASSERT_TRUE(hierarchy.addItem("http://other/z.htm", nullptr));
    }

    // The keys of a folder's children, in enumeration order.
    std::vector<std::string> childKeys(const std::string& folder)
    {
        std::vector<std::string> keys;
        VirtualItemInfo info;
        if (hierarchy.beginChildren(folder)) {
            while (hierarchy.nextChild(info))
                keys.push_back(info.key);
        }
        return keys;
    }

    const HierarchyUri index = webUri("/index.htm", "index.htm");
    const HierarchyUri query = webUri("/a/x.htm", "x.htm", "q=1");
    CVirtualHierarchy hierarchy;
};

TEST_F(VirtualHierarchyTree, AddingCreatesMissingFolders)
{
    EXPECT_EQ(hierarchy.size(), 9u);
    const struct {
        const char* key;
        const char* name;
        const char* url;
        bool hasChildren;
    } items[] = {
        {"/", "/", "", true},
        {"/host", "host", "", true},
        {"/host/a", "a", "", true},
        {"/host/a/b", "b", "", true},
        {"/host/a/b/c.htm", "c.htm", "", false},
        {"/host/a/x.htm?q=1", "x.htm?q=1", "http://host/a/x.htm?q=1", false},
        {"/host/index.htm", "index.htm", "http://host/index.htm", false},
        {"/other", "other", "", true},
        {"/other/z.htm", "z.htm", "", false},
    };
    for (const auto& expected : items) {
        VirtualItemInfo info;
        ASSERT_TRUE(hierarchy.findItem(expected.key, nullptr, info)) << expected.key;
        EXPECT_EQ(info.key, expected.key);
        EXPECT_EQ(info.name, expected.name) << expected.key;
        EXPECT_EQ(info.url, expected.url) << expected.key;
        EXPECT_EQ(info.hasChildren, expected.hasChildren) << expected.key;
    }
    // Found by its URI as well as by its key.
    EXPECT_TRUE(hierarchy.hasItem({}, &query));
    EXPECT_FALSE(hierarchy.hasItem("/host/a/missing.htm", nullptr));
}

TEST_F(VirtualHierarchyTree, AddingAnExistingKeyChangesNothing)
{
    EXPECT_FALSE(hierarchy.addItem("http://host/a/b/c.htm", nullptr));
    EXPECT_FALSE(hierarchy.addItem("http://HOST/A/B/C.HTM", nullptr));  // same key, other case
    EXPECT_FALSE(hierarchy.addItem({}, &index));
    EXPECT_EQ(hierarchy.size(), 9u);
    EXPECT_EQ(hierarchy.countChildren("/host/a/b", nullptr), 1);
}

TEST_F(VirtualHierarchyTree, CountsChildren)
{
    const struct {
        const char* name;
        int count;
    } cases[] = {
        {"/", 2},
        {"http://host/", 2},
        {"/host/a", 2},
        {"/host/a/b/c.htm", 0},
        {"/host/nothing", -1},
        {"", -2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hierarchy.countChildren(c.name, nullptr), c.count) << c.name;
}

TEST_F(VirtualHierarchyTree, EnumeratesChildrenInInsertionOrder)
{
    EXPECT_EQ(childKeys("/"), (std::vector<std::string>{"/host", "/other"}));
    EXPECT_EQ(childKeys("/host"), (std::vector<std::string>{"/host/a", "/host/index.htm"}));
    EXPECT_EQ(childKeys("/host/a"), (std::vector<std::string>{"/host/a/b", "/host/a/x.htm?q=1"}));

    VirtualItemInfo info;
    ASSERT_TRUE(hierarchy.beginChildren("/host"));
    ASSERT_TRUE(hierarchy.nextChild(info));
    EXPECT_EQ(info.name, "a");
    EXPECT_TRUE(info.hasChildren);
    ASSERT_TRUE(hierarchy.nextChild(info));
    EXPECT_EQ(info.url, "http://host/index.htm");
    EXPECT_FALSE(info.hasChildren);
    EXPECT_FALSE(hierarchy.nextChild(info));
    EXPECT_FALSE(hierarchy.nextChild(info));  // the enumeration has stopped
}

TEST_F(VirtualHierarchyTree, EnumerationNeedsAFolderWithChildren)
{
    VirtualItemInfo info;
    EXPECT_FALSE(hierarchy.nextChild(info));  // nothing begun

    // The key is looked up unchanged: no normalisation, so "/HOST" and "/host/" are unknown.
    EXPECT_FALSE(hierarchy.beginChildren("/HOST"));
    EXPECT_FALSE(hierarchy.beginChildren("/host/"));
    EXPECT_FALSE(hierarchy.beginChildren("/host/index.htm"));  // no children

    // A failed start leaves a running enumeration alone.
    ASSERT_TRUE(hierarchy.beginChildren("/"));
    ASSERT_TRUE(hierarchy.nextChild(info));
    EXPECT_EQ(info.key, "/host");
    EXPECT_FALSE(hierarchy.beginChildren("/host/nothing"));
    ASSERT_TRUE(hierarchy.nextChild(info));
    EXPECT_EQ(info.key, "/other");
}

TEST_F(VirtualHierarchyTree, ChildRangeGivesTheChildrenList)
{
    CVirtualHierarchy::ChildIterator first;
    CVirtualHierarchy::ChildIterator end;
    ASSERT_TRUE(hierarchy.childRange("/host/a", first, end));
    std::vector<std::string> names;
    for (auto child = first; child != end; ++child)
        names.push_back((*child)->name());
    EXPECT_EQ(names, (std::vector<std::string>{"b", "x.htm?q=1"}));

    ASSERT_TRUE(hierarchy.childRange("/host/index.htm", first, end));
    EXPECT_EQ(first, end);
    EXPECT_FALSE(hierarchy.childRange("/host/nothing", first, end));
}

TEST_F(VirtualHierarchyTree, RemovingTakesTheWholeSubtree)
{
    EXPECT_TRUE(hierarchy.removeItem("http://host/a/", nullptr));
    for (const char* gone : {"/host/a", "/host/a/b", "/host/a/b/c.htm", "/host/a/x.htm?q=1"})
        EXPECT_FALSE(hierarchy.hasItem(gone, nullptr)) << gone;
    EXPECT_EQ(hierarchy.size(), 5u);
    EXPECT_EQ(childKeys("/host"), (std::vector<std::string>{"/host/index.htm"}));

    EXPECT_FALSE(hierarchy.removeItem("/host/a", nullptr));  // already gone
    EXPECT_FALSE(hierarchy.removeItem("", nullptr));

    // A removed key can be added again and takes the end of its folder's children.
    EXPECT_TRUE(hierarchy.addItem("/host/a/new.htm", nullptr));
    EXPECT_EQ(childKeys("/host"), (std::vector<std::string>{"/host/index.htm", "/host/a"}));
}

TEST_F(VirtualHierarchyTree, RemovingByUriAndRemovingTheTop)
{
    EXPECT_TRUE(hierarchy.removeItem({}, &query));
    EXPECT_EQ(childKeys("/host/a"), (std::vector<std::string>{"/host/a/b"}));

    EXPECT_TRUE(hierarchy.removeItem("/", nullptr));
    EXPECT_EQ(hierarchy.size(), 0u);
}

// A folder whose key a later root change no longer derives is still unlinked from the folder
// that holds it.
TEST_F(VirtualHierarchyTree, RemovingAfterTheRootMoved)
{
    hierarchy.set_root("http://host/a/");
    EXPECT_TRUE(hierarchy.removeItem("/host/a", nullptr));
    EXPECT_EQ(childKeys("/host"), (std::vector<std::string>{"/host/index.htm"}));
    EXPECT_EQ(childKeys("/"), (std::vector<std::string>{"/host", "/other"}));
}

TEST_F(VirtualHierarchyTree, RemovingDuringAnEnumeration)
{
    VirtualItemInfo info;
    ASSERT_TRUE(hierarchy.beginChildren("/host/a"));
    ASSERT_TRUE(hierarchy.nextChild(info));
    EXPECT_EQ(info.key, "/host/a/b");
    // The child the cursor stands on goes: the enumeration moves past it.
    ASSERT_TRUE(hierarchy.removeItem({}, &query));
    EXPECT_FALSE(hierarchy.nextChild(info));

    // The folder being enumerated goes: the enumeration stops.
    ASSERT_TRUE(hierarchy.beginChildren("/"));
    ASSERT_TRUE(hierarchy.nextChild(info));
    ASSERT_TRUE(hierarchy.removeItem("/", nullptr));
    EXPECT_FALSE(hierarchy.nextChild(info));
}

TEST_F(VirtualHierarchyTree, CollectsUrls)
{
    const HierarchyUri deep = webUri("/a/b/d.htm", "d.htm");
    ASSERT_TRUE(hierarchy.addItem({}, &deep));
    const struct {
        const char* folder;
        bool recursive;
        std::vector<std::string> urls;
    } cases[] = {
        {"/host", false, {"http://host/index.htm"}},
        {"/host", true, {"http://host/a/b/d.htm", "http://host/a/x.htm?q=1", "http://host/index.htm"}},
        {"http://host/a", true, {"http://host/a/b/d.htm", "http://host/a/x.htm?q=1"}},
        {"/other", true, {}},
        {"/nothing", true, {}},
        {"", true, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> urls{"kept"};
        hierarchy.collectUrls(c.folder, urls, c.recursive);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.urls.begin(), c.urls.end());
        EXPECT_EQ(urls, expected) << c.folder << (c.recursive ? " recursive" : "");
    }
}

// An item keeps its url whether or not the url ends with the item's key: a lower-cased key
// (the default) differs from a url with capitals, a url can be the key itself, and an item
// added by text has none.
// The url and the name an item gives back, also where the name is not the key's last
// segment (capitals of a case-insensitive key, a query holding "/", the top folder "/").
TEST(VirtualHierarchy, ItemsGiveBackTheirUrlAndName)
{
    CVirtualHierarchy hierarchy;
    hierarchy.set_root("http://host/");
    HierarchyUri capitals = webUri("/Docs/Read.htm", "Read.htm");
    HierarchyUri keyItself = webUri("/k.htm", "k.htm");
    keyItself.normalized = "/host/k.htm";
    HierarchyUri plain = webUri("/a/p.htm", "p.htm", "x=1");
    HierarchyUri slashInQuery = webUri("/a/q.htm", "q.htm", "to=b/c");
    for (const HierarchyUri* uri : {&capitals, &keyItself, &plain, &slashInQuery})
        ASSERT_TRUE(hierarchy.addItem({}, uri));
    ASSERT_TRUE(hierarchy.addItem("http://host/t.htm", nullptr));

    const struct {
        const char* key;
        const char* url;
        const char* name;
    } cases[] = {
        {"/host/docs/read.htm", "http://host/Docs/Read.htm", "Read.htm"},
        {"/host/k.htm", "/host/k.htm", "k.htm"},
        {"/host/a/p.htm?x=1", "http://host/a/p.htm?x=1", "p.htm?x=1"},
        {"/host/a/q.htm?to=b/c", "http://host/a/q.htm?to=b/c", "q.htm?to=b/c"},
        {"/host/t.htm", "", "t.htm"},
        {"/host/a", "", "a"},
        {"/host/docs", "", "docs"},
        {"/host", "", "host"},
        {"/", "", "/"},
    };
    for (const auto& c : cases) {
        VirtualItemInfo info;
        ASSERT_TRUE(hierarchy.findItem(c.key, nullptr, info)) << c.key;
        EXPECT_EQ(info.url, c.url) << c.key;
        EXPECT_EQ(info.name, c.name) << c.key;
    }
    std::vector<std::string> urls;
    hierarchy.collectUrls("/host", urls, true);
    EXPECT_EQ(urls, (std::vector<std::string>{"http://host/Docs/Read.htm", "/host/k.htm", "http://host/a/p.htm?x=1",
                                              "http://host/a/q.htm?to=b/c"}));
}

// A key that normalisation would change again ("//" survives one pass) still gets its folder
// under the exact parent key, so the item is stored.
TEST(VirtualHierarchy, FolderKeysThatNormaliseAgain)
{
    CVirtualHierarchy hierarchy;
    hierarchy.set_root("http://host/");
    ASSERT_TRUE(hierarchy.addItem("http://host/a///b/c.htm", nullptr));
    EXPECT_TRUE(hierarchy.hasItem("http://host/a///b/c.htm", nullptr));
    EXPECT_EQ(hierarchy.countChildren("/host/a", nullptr), 1);
    CVirtualHierarchy::ChildIterator first;
    CVirtualHierarchy::ChildIterator end;
    ASSERT_TRUE(hierarchy.childRange("/host/a//b", first, end));
    ASSERT_NE(first, end);
    EXPECT_EQ((*first)->key(), "/host/a//b/c.htm");
}

// Children are unlinked through their own place in the folder, so a broad folder keeps its
// order and counts when most of it goes.
TEST(VirtualHierarchy, BroadFolderRemoval)
{
    constexpr int kChildren = 100000;
    CVirtualHierarchy hierarchy;
    hierarchy.set_root("http://host/");
    for (int i = 0; i < kChildren; ++i)
        ASSERT_TRUE(hierarchy.addItem("/host/p" + std::to_string(i), nullptr));
    for (int i = 0; i < kChildren; i += 2)
        ASSERT_TRUE(hierarchy.removeItem("/host/p" + std::to_string(i), nullptr));

    EXPECT_EQ(hierarchy.countChildren("/host", nullptr), kChildren / 2);
    ASSERT_TRUE(hierarchy.beginChildren("/host"));
    VirtualItemInfo info;
    int expected = 1;
    while (hierarchy.nextChild(info)) {
        ASSERT_EQ(info.key, "/host/p" + std::to_string(expected));
        expected += 2;
    }
    EXPECT_EQ(expected, kChildren + 1);
}

// Removing the first, the last, a middle or the only child keeps the order of the rest,
// and a child added afterwards goes to the end.
TEST(VirtualHierarchy, RemovingAtEachPlaceThenAdding)
{
    struct Case {
        std::vector<std::string> children;
        std::vector<std::string> removed;
        std::vector<std::string> expected;  // after removing, then adding "z"
    };
    const Case cases[] = {
        {{"a", "b", "c"}, {"a"}, {"b", "c", "z"}},
        {{"a", "b", "c"}, {"c"}, {"a", "b", "z"}},
        {{"a", "b", "c"}, {"b"}, {"a", "c", "z"}},
        {{"a"}, {"a"}, {"z"}},
        {{"a", "b", "c"}, {"c", "b"}, {"a", "z"}},
        {{"a", "b", "c"}, {"a", "b", "c"}, {"z"}},
        {{"a", "b", "c", "d"}, {"d", "a"}, {"b", "c", "z"}},
    };
    for (const Case& test : cases) {
        CVirtualHierarchy hierarchy;
        hierarchy.set_root("http://host/");
        for (const std::string& child : test.children)
            ASSERT_TRUE(hierarchy.addItem("/host/" + child, nullptr));
        for (const std::string& child : test.removed)
            ASSERT_TRUE(hierarchy.removeItem("/host/" + child, nullptr));
        ASSERT_TRUE(hierarchy.addItem("/host/z", nullptr));

        std::vector<std::string> names;
        CVirtualHierarchy::ChildIterator first;
        CVirtualHierarchy::ChildIterator end;
        ASSERT_TRUE(hierarchy.childRange("/host", first, end));
        for (auto child = first; child != end; ++child)
            names.push_back((*child)->name());
        EXPECT_EQ(names, test.expected) << "removed " << test.removed.front();
        EXPECT_EQ(hierarchy.countChildren("/host", nullptr), static_cast<int>(test.expected.size()));
    }
}

// A folder that was the last one filed into, removed and then filed into again, comes back
// as a new folder with only the new child.
TEST(VirtualHierarchy, FilingIntoARemovedFolderMakesItAgain)
{
    CVirtualHierarchy hierarchy;
    hierarchy.set_root("http://host/");
    ASSERT_TRUE(hierarchy.addItem("/host/a/p1", nullptr));
    ASSERT_TRUE(hierarchy.addItem("/host/a/p2", nullptr));
    ASSERT_TRUE(hierarchy.removeItem("/host/a", nullptr));
    ASSERT_TRUE(hierarchy.addItem("/host/a/p3", nullptr));

    EXPECT_EQ(hierarchy.countChildren("/host/a", nullptr), 1);
    EXPECT_EQ(hierarchy.countChildren("/host", nullptr), 1);
    EXPECT_FALSE(hierarchy.hasItem("/host/a/p1", nullptr));
    EXPECT_EQ(hierarchy.size(), 4u);  // "/", "/host", "/host/a", "/host/a/p3"
}

// Items prepared apart from the hierarchy and stored later come out as addItem makes them,
// also when pages of two hosts and several folders alternate; a folder's name follows the
// root at the time it is stored.
TEST(VirtualHierarchy, PreparedItemsMatchAddedOnes)
{
    const std::vector<HierarchyUri> pages = {
        webUri("/a/p1.htm", "p1.htm"), webUri("/b/p2.htm", "p2.htm"), webUri("/a/p3.htm", "p3.htm", "x=1"),
        webUri("/", "<default>"),     webUri("/b/c/p4.htm", "p4.htm"),
    };
    HierarchyUri otherHost = webUri("/a/p1.htm", "p1.htm");
    otherHost.authority = "other";
    otherHost.normalized = "https://other/a/p1.htm";

    CVirtualHierarchy added;
    CVirtualHierarchy prepared;
    std::vector<PreparedHierarchyItem> items;
    for (CVirtualHierarchy* hierarchy : {&added, &prepared})
        hierarchy->set_root("http://host/");
    for (const HierarchyUri& page : pages) {
        items.push_back(prepared.prepareItem({}, &page));
        items.push_back(prepared.prepareItem({}, &otherHost));
        ASSERT_TRUE(added.addItem({}, &page));
        added.addItem({}, &otherHost);
    }
    items.push_back(prepared.prepareItem("http://site/d/e", nullptr));
    added.set_root("http://site/d");
    prepared.set_root("http://site/d");
    ASSERT_TRUE(added.addItem("http://site/d/e", nullptr));
    for (PreparedHierarchyItem& item : items)
        prepared.addPrepared(std::move(item));

    ASSERT_EQ(prepared.size(), added.size());
    for (const std::string key : {"/", "/host", "/host/a", "/host/a/p1.htm", "/host/a/p3.htm?x=1", "/host/<default>",
                                  "/host/b/c", "/host/b/c/p4.htm", "/other/a/p1.htm", "/site/d", "/site/d/e"}) {
        VirtualItemInfo want;
        VirtualItemInfo got;
        ASSERT_TRUE(added.findItem(key, nullptr, want)) << key;
        ASSERT_TRUE(prepared.findItem(key, nullptr, got)) << key;
        EXPECT_EQ(got.name, want.name) << key;
        EXPECT_EQ(got.url, want.url) << key;
        EXPECT_EQ(prepared.countChildren(key, nullptr), added.countChildren(key, nullptr)) << key;
    }
    EXPECT_TRUE(prepared.prepareItem({}, nullptr).key.empty());
    EXPECT_FALSE(prepared.addPrepared(prepared.prepareItem({}, nullptr)));
}

}  // namespace
