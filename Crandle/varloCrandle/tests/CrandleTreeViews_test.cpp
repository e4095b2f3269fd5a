// The engine object's tree, file and property views without the bus, over the scanned map
// of the views' local site: answers checked against the site's own description.

#include "ViewsTestSite.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace {

using namespace viewstest;

// Reduces records to pairs of name and folder flag, the same shape ChildrenOf gives, so the two
// compare directly. The set drops the order of the records, and only an m_nDirectory of exactly 1
// counts as a folder.
std::set<std::pair<std::string, bool>> NamesOf(const std::vector<tagFileViewInfo>& records)
{
    std::set<std::pair<std::string, bool>> names;
    for (const tagFileViewInfo& record : records)
        names.insert({record.m_URI.m_URLOriginal, record.m_nDirectory == 1});
    return names;
}

class TreeViews : public ScannedSite {};

TEST_F(TreeViews, EveryFolderListsTheChildrenTheSiteDescribes)
{
    for (const std::string& folder : SiteFolders()) {
        SCOPED_TRACE("folder '" + folder + "'");
        const auto expected = ChildrenOf(folder);
        // No count can be -5, so a call that returns S_OK without writing its result fails the
        // comparison below.
        int count = -5;
        ASSERT_EQ(engine.GetNumTreeBranchChildren(treeKey(folder), count), S_OK);
        EXPECT_EQ(count, static_cast<int>(expected.size()));
        std::vector<tagFileViewInfo> children;
        // The count just read serves as the limit, which ties the two calls together: a count that
        // is too low would cut the list short and the names would no longer match.
        ASSERT_EQ(engine.GetTreeBranchChildren(treeKey(folder), count, children), S_OK);
        EXPECT_EQ(NamesOf(children), expected);
        for (const tagFileViewInfo& child : children) {
            // Children of the site folder itself have an empty parent, and joining with a slash
            // there would give "/name" instead of "name". For a folder "a" and a child "b" the
            // result is "a/b".
            const std::string relative = folder.empty() ? child.m_URI.m_URLOriginal
                                                        : folder + "/" + child.m_URI.m_URLOriginal;
            // The full text is the child's own tree path, which names it in the next call.
            EXPECT_EQ(child.m_URI.m_URLFullOriginal, treeKey(relative));
            EXPECT_EQ(child.m_URI.m_Fragment, "");
            EXPECT_EQ(child.m_nFileFlags, 0) << relative;
        }
    }
}

TEST_F(TreeViews, TheTopOfTheTreeHoldsTheSiteFolderAndAnEmptyPathNamesIt)
{
    for (const std::string path : {"", "/"}) {
        SCOPED_TRACE("path '" + path + "'");
        int count = 0;
        ASSERT_EQ(engine.GetNumTreeBranchChildren(path, count), S_OK);
        EXPECT_EQ(count, 1);
        std::vector<tagFileViewInfo> children;
        // The limit is well above the single record expected, so a surplus entry at the top would
        // show in the size check.
        ASSERT_EQ(engine.GetTreeBranchChildren(path, 10, children), S_OK);
        // Must stop the test on a mismatch, because children[0] is read next.
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(children[0].m_nDirectory, 1);
        EXPECT_EQ(children[0].m_URI.m_URLFullOriginal, treeKey(""));
    }
}

TEST_F(TreeViews, NoMoreRecordsThanAskedForAndNoneForAFolderTheTreeLacks)
{
    const int all = static_cast<int>(ChildrenOf("").size());
    struct Case {
        std::string path;
        int maxChildren;
        std::size_t records;
    };
    // The limits cover a cut list (2), nothing asked for (0), a negative number treated like 0,
    // and more than there is, where only the existing children come back. A path the tree lacks
    // and the path of a page both give S_OK with no records rather than an error. The first case
    // needs a site folder with at least two children.
    for (const Case& c : {Case{treeKey(""), 2, 2}, Case{treeKey(""), 0, 0}, Case{treeKey(""), -1, 0},
                          Case{treeKey(""), all + 5, static_cast<std::size_t>(all)},
                          Case{treeKey("nowhere"), 10, 0}, Case{treeKey("index.html"), 10, 0}}) {
        SCOPED_TRACE(c.path + " max " + std::to_string(c.maxChildren));
        // Starts with three blank records to prove that the call replaces the contents. Appending
        // would give 5 records for the limit of 2, and 3 where none are expected.
        std::vector<tagFileViewInfo> children(3);
        ASSERT_EQ(engine.GetTreeBranchChildren(c.path, c.maxChildren, children), S_OK);
        EXPECT_EQ(children.size(), c.records);
    }
    int count = -5;
    ASSERT_EQ(engine.GetNumTreeBranchChildren(treeKey("nowhere"), count), S_OK);
    EXPECT_EQ(count, 0);
}

// A page for which the scan parameters carry Quintor entries shows file flag 2.
class TreeViewsWithActiveEntries : public ScannedSite {
protected:
    void adjust(TStartupParameters& params) override
    {
        const std::string page = key("page.html");
        // The map key and the entry are built from the same page key. An entry already stored
        // under that key is replaced.
        params.quintor.insert_or_assign(page, TQuintorEntry(page));
    }
};

TEST_F(TreeViewsWithActiveEntries, ThePageWithEntriesHasFileFlag2)
{
    std::vector<tagFileViewInfo> children;
    // The limit has to stay above the number of children in the site folder, or page.html could be
    // cut from the list and its flag would go unchecked.
    ASSERT_EQ(engine.GetTreeBranchChildren(treeKey(""), 20, children), S_OK);
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(children.empty());
    for (const tagFileViewInfo& child : children)
        EXPECT_EQ(child.m_nFileFlags, child.m_URI.m_URLOriginal == "page.html" ? 2 : 0) << child.m_URI.m_URLOriginal;
}

TEST(ViewsWithoutSiteManager, EveryViewAnswersEFail)
{
    // Declared first and so destroyed last, after the engine and the temporary folder.
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir dir;
    CCrandle engine;
    // A local start whose folder is missing leaves the object without a site manager.
    ASSERT_EQ(engine.StartScan(enginetest::LocalScanPlans(dir.path() / "missing")), E_FAIL);
    // Several of the calls below take this variable as their output. The 7 must survive all of
    // them, which shows that a failing view leaves it alone.
    int number = 7;
    std::string text;
    std::string other;
    std::vector<tagFileViewInfo> children;
    std::vector<tagPageViewInfo> records;
    std::vector<tagChildNodeInfo> names;
    tagPageViewInfo record;
    tagFileProperties properties;
    tagUriInfo uris[3];
    ComPtr<IStream> nodes;
    ComPtr<IStream> status;
    // The lambdas capture by reference and run only in the loop below, so they share one set of
    // output variables. The name in each pair tells which view failed.
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
        {"GetNumTreeBranchChildren", [&] { return engine.GetNumTreeBranchChildren("", number); }},
        {"GetTreeBranchChildren", [&] { return engine.GetTreeBranchChildren("", 5, children); }},
        {"GetSourceForFile", [&] { return engine.GetSourceForFile("x", text); }},
        {"GetURIs", [&] { return engine.GetURIs(uris[0], uris[1], uris[2]); }},
        {"GetPropertiesForPath", [&] { return engine.GetPropertiesForPath("x", properties); }},
        {"GenerateMorvaneDefectInfo", [&] { return engine.GenerateMorvaneDefectInfo("x", text, other); }},
        {"GetNodesForURI", [&] { return engine.GetNodesForURI(309, "", 2, 2, 0, 5, records); }},
        {"GetNumberNodesForURI", [&] { return engine.GetNumberNodesForURI(309, "", 2, 2, number); }},
        {"GetIndividualNodeInfo", [&] { return engine.GetIndividualNodeInfo("x", record); }},
        {"IsOutboundOf", [&] { return engine.IsOutboundOf("x", "y", number); }},
        {"NodesOf", [&] { return engine.NodesOf(309, "", nullptr, nodes, status); }},
        {"GetOutBoundInternalLinks", [&] { return engine.GetOutBoundInternalLinks("x", 5, number, names); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(call(), E_FAIL) << name;
    EXPECT_EQ(number, 7);
    EXPECT_TRUE(children.empty());
    EXPECT_TRUE(records.empty());
    EXPECT_FALSE(nodes);
}

}  // namespace

namespace {

using namespace viewstest;

// A stored map read back into another engine object gives the same views.
TEST_F(TreeViews, AStoredMapLoadedIntoAnotherEngineGivesTheSameViews)
{
    // The map goes beside the site folder, not into it, so saving adds no file to the site itself.
    const std::filesystem::path map = siteDir.path().parent_path() / "views-site.vts";
    ASSERT_EQ(engine.SaveSiteMap(map.string()), S_OK);
    // This engine never runs a scan, so what it answers about the site comes from the map file.
    CCrandle loaded;
    ASSERT_EQ(loaded.LoadSiteMap(map.string()), S_OK);
    // The top of the tree holds the site's folder alone, as after the scan, not the folders
    // of its path.
    const auto topOf = [](CCrandle& from) {
        std::vector<tagFileViewInfo> children;
        // EXPECT is needed here: a failing ASSERT returns without a value, which does not compile
        // in a lambda that returns a vector.
        EXPECT_EQ(from.GetTreeBranchChildren("", 10, children), S_OK);
        std::vector<std::string> keys;
        for (const tagFileViewInfo& child : children)
            keys.push_back(child.m_URI.m_URLOriginal + " " + child.m_URI.m_URLFullOriginal);
        return keys;
    };
    EXPECT_EQ(topOf(loaded), topOf(engine));
    // Two empty lists would also be equal, so the size is checked as well.
    EXPECT_EQ(topOf(loaded).size(), 1u);
    for (const std::string& folder : SiteFolders()) {
        SCOPED_TRACE("folder '" + folder + "'");
        int count = 0;
        ASSERT_EQ(loaded.GetNumTreeBranchChildren(treeKey(folder), count), S_OK);
        std::vector<tagFileViewInfo> children;
        ASSERT_EQ(loaded.GetTreeBranchChildren(treeKey(folder), count, children), S_OK);
        EXPECT_EQ(NamesOf(children), ChildrenOf(folder));
    }
    for (int type : {303, 200, 309}) {
        SCOPED_TRACE(type);
        // Type 309 is asked with an empty key, as it is in the test without a site manager. Type
        // 303 asks about index.html and type 200 about page.html.
        const std::string listKey = type == 309 ? std::string() : key(type == 303 ? "index.html" : "page.html");
        std::vector<tagPageViewInfo> scanned;
        std::vector<tagPageViewInfo> read;
        // Both engines get identical arguments. The limit of 100 must exceed the number of
        // records, since two lists in different order would otherwise be cut at different records.
        ASSERT_EQ(engine.GetNodesForURI(type, listKey, 2, 2, 0, 100, scanned), S_OK);
        ASSERT_EQ(loaded.GetNodesForURI(type, listKey, 2, 2, 0, 100, read), S_OK);
        // The map file keeps a page's anchored links, not their order.
        auto facts = [](const std::vector<tagPageViewInfo>& records) {
            // A multiset ignores order but keeps repeats: two records with the same four values
            // count twice, so losing one of them on the way through the file still shows.
            std::multiset<std::tuple<std::string, std::string, int, std::string>> set;
            for (const tagPageViewInfo& r : records)
                set.insert({r.m_URI.m_URLFullOriginal, r.m_URI.m_Fragment, r.m_status, r.m_Title});
            return set;
        };
        EXPECT_EQ(facts(read), facts(scanned));
    }
}

}  // namespace
