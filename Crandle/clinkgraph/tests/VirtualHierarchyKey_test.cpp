#include <gtest/gtest.h>

#include "VirtualHierarchy.h"
#include "framework/StringTable.h"

#include <optional>

namespace {

HierarchyUri webUri(std::string authority, std::string path, std::string fileName, std::string query = {})
{
    HierarchyUri uri;
    uri.isWeb = true;
    uri.authority = std::move(authority);
    uri.path = std::move(path);
    uri.fileName = std::move(fileName);
    uri.query = std::move(query);
    uri.normalized = "http://" + uri.authority + uri.path;
    return uri;
}

HierarchyUri fileUri(std::string path, std::string fileName)
{
    HierarchyUri uri;
    uri.path = std::move(path);
    uri.fileName = std::move(fileName);
    uri.normalized = "file://" + uri.path;
    return uri;
}

TEST(VirtualHierarchyKey, TextsAndUrisKeyByCaseSetting)
{
    const struct {
        const char* text;               // the item name, or null for the URI
        std::optional<HierarchyUri> uri;
        const char* insensitive;
        const char* sensitive;
    } cases[] = {
        // The query keeps its case; the part before the first "?" follows the setting.
        {"http://Host/Dir/Page.HTML?A=B", {}, "/host/dir/page.html?A=B", "/Host/Dir/Page.HTML?A=B"},
        {"http://Host/P?X=Y?Z", {}, "/host/p?X=Y?Z", "/Host/P?X=Y?Z"},
        {"https://host/a/b.htm#Part", {}, "/host/a/b.htm", "/host/a/b.htm"},
        // Drive paths lose their drive, with or without a leading slash.
        {"C:\\Site\\Index.htm", {}, "/site/index.htm", "/Site/Index.htm"},
        {"/C:/site", {}, "/site", "/site"},
        {"dir\\Sub\\", {}, "/dir/sub", "/dir/Sub"},
        // A folder address as text keys the folder.
        {"http://host/dir/", {}, "/host/dir", "/host/dir"},
        {"http://host", {}, "/host", "/host"},
        {"/", {}, "/", "/"},
        // Only web schemes put their authority into the key.
        {"ftp://host/pub/x.zip", {}, "/pub/x.zip", "/pub/x.zip"},
        // Dot segments collapse; "//" becomes "/" in one pass, so "///" leaves "//".
        {"http://host/a/./b/../c.htm", {}, "/host/a/c.htm", "/host/a/c.htm"},
        {"http://host//a///b", {}, "/host/a//b", "/host/a//b"},
        // The same folder address as a URI keys its default page.
        {nullptr, webUri("host", "/dir/", "<default>"), "/host/dir/<default>", "/host/dir/<default>"},
        {nullptr, webUri("Host", "/Dir/Page.htm", "Page.htm", "Q=1"), "/host/dir/page.htm?Q=1",
         "/Host/Dir/Page.htm?Q=1"},
        {nullptr, fileUri("/C:/Site/A.htm", "A.htm"), "/site/a.htm", "/Site/A.htm"},
    };
    for (const auto& c : cases) {
        for (bool caseSensitive : {false, true}) {
            CVirtualHierarchy hierarchy;
            hierarchy.setCaseSensitive(caseSensitive);
            const std::string key = hierarchy.getKey(c.text ? c.text : "", c.uri ? &*c.uri : nullptr);
            EXPECT_EQ(key, caseSensitive ? c.sensitive : c.insensitive)
                << (c.text ? c.text : c.uri->path) << (caseSensitive ? " (case-sensitive)" : "");
        }
    }
}

TEST(VirtualHierarchyKey, TextAndUriTogetherOrNeitherGiveNoKey)
{
    CVirtualHierarchy hierarchy;
    const HierarchyUri uri = webUri("host", "/a.htm", "a.htm");
    EXPECT_EQ(hierarchy.getKey("", nullptr), "");
    EXPECT_EQ(hierarchy.getKey("http://host/a.htm", &uri), "");
    EXPECT_FALSE(hierarchy.addItem("", nullptr));
    EXPECT_FALSE(hierarchy.addItem("http://host/a.htm", &uri));
    EXPECT_EQ(hierarchy.countChildren("", nullptr), -2);
    EXPECT_EQ(hierarchy.size(), 0u);
}

TEST(VirtualHierarchyKey, RootKeyFromStartText)
{
    static const platform::framework::StringRow rows[] = {{61301, "http://Host/Start/"}};
    platform::framework::RegisterStrings(rows);
    const struct {
        TextOrResource start;
        bool caseSensitive;
        const char* root;
    } cases[] = {
        {"http://Host/Site/index.htm?x=1", false, "/host/site/index.htm"},
        {"http://Host/Site/", true, "/Host/Site"},
        {"C:\\Site\\", false, "/site"},
        {61301u, false, "/host/start"},
        {61399u, false, "/"},  // no such string: an empty start text
    };
    for (const auto& c : cases) {
        CVirtualHierarchy hierarchy;
        hierarchy.setCaseSensitive(c.caseSensitive);
        hierarchy.set_root(c.start);
        EXPECT_EQ(hierarchy.rootKey(), c.root) << c.start.text();
    }
}

// Each hierarchy keeps its own root: a second site's root does not change the first's tree.
TEST(VirtualHierarchyKey, RootKeyBelongsToItsHierarchy)
{
    CVirtualHierarchy first;
    CVirtualHierarchy second;
    first.set_root("http://host/site/");
    second.set_root("http://other/");

    ASSERT_TRUE(first.addItem("http://host/site/page.htm", nullptr));
    ASSERT_TRUE(second.addItem("http://host/site/page.htm", nullptr));
    EXPECT_EQ(first.rootKey(), "/host/site");
    EXPECT_EQ(second.rootKey(), "/other");

    VirtualItemInfo info;
    // Below its own root the site folder hangs directly under "/" and is named by its path.
    ASSERT_TRUE(first.findItem("/host/site", nullptr, info));
    EXPECT_EQ(info.name, "host/site");
    EXPECT_EQ(first.countChildren("/", nullptr), 1);
    EXPECT_FALSE(first.hasItem("/host", nullptr));
    // In the other hierarchy the same path is an ordinary chain of folders.
    ASSERT_TRUE(second.findItem("/host/site", nullptr, info));
    EXPECT_EQ(info.name, "site");
    EXPECT_TRUE(second.hasItem("/host", nullptr));
}

// A root key of "/" (an empty start text) must not make "/" its own parent.
TEST(VirtualHierarchyKey, RootAtTopOfTree)
{
    CVirtualHierarchy hierarchy;
    hierarchy.set_root("");
    ASSERT_EQ(hierarchy.rootKey(), "/");
    EXPECT_TRUE(hierarchy.addItem("/a/b.htm", nullptr));
    EXPECT_EQ(hierarchy.countChildren("/", nullptr), 1);
    EXPECT_EQ(hierarchy.size(), 3u);
}

}  // namespace
