/*
 * Runs ConvertRemote on a graph and checks which side each value comes from. The test files four
 * pages in the graph, loads a directory that lists two of them and converts. The totals come from
 * the directory, the hierarchy takes in the graph's pages that are not external, listed or not,
 * and document attributes are copied to the pages the directory lists. The site map file version
 * is state outside the fixture, so the fixture puts it back after each test.
 */
#include "GraphFixture.h"

#include "ArchiveTestHelpers.h"
#include "HelperSwitches.h"
#include "NodeHierarchyUri.h"
#include "RemoteDirectory.h"
#include "RemoteDirectoryTestBytes.h"
#include "Uri.h"

#include <string>

using namespace remote_bytes;

namespace {

const std::string kHome = "http://127.0.0.1/site/index.htm";
const std::string kPage = "http://127.0.0.1/site/sub/a.htm";
const std::string kUnlisted = "http://127.0.0.1/site/sub/b.htm";
const std::string kExternal = "http://other.example/x.htm";

class LinkGraphRemote : public GraphFixture {
protected:
    ~LinkGraphRemote() override { SetSiteMapFileVersion(m_savedVersion); }

    // A remote directory of an old site map that knows the home page and kPage.
    void loadDirectory()
    {
        NodeRecord home = Node({}, 1, "/index.htm");
        home.modified = 1000;
        home.created = 900;
        home.attributes = 0x21;
        home.size = 4096;
        home.requestTime = 15;
        home.readTime = 25;
        home.text = "Eicar";
        NodeRecord page = Node({}, 2, "/sub/a.htm");
        page.size = 77;
        NodeRecord root = Node({1, 2}, 3, "/");
        SetSiteMapFileVersion(6);
        // The last braces hold size, files, read time sum, request time sum and timed documents.
        // They differ from what the records add up to: 4096 + 77 is 4173, not 5000, so a
        // conversion that summed the records would fail the test.
        testsupport::Loaded(Directory(6, {{1, home}, {2, page}, {3, root}}, 3, {5000.0, 2, 40, 30, 2}), m_remote);
    }

    bool inHierarchy(const std::string& url)
    {
        // The address must already be filed in the graph, since the result is dereferenced without
        // a check.
        const HierarchyUri uri = hierarchy_uri_of(*filed(url)->element.m_pURI);
        return m_graph->m_VirtualHierarchy.hasItem({}, &uri);
    }

    // Read while the fixture is constructed, so it holds the version from before loadDirectory
    // sets 6.
    int m_savedVersion = GetSiteMapFileVersion();
    CRemoteDirectory m_remote;
};

}  // namespace

TEST_F(LinkGraphRemote, ConversionTakesTotalsBuildsTheHierarchyAndCopiesDocumentAttributes)
{
    insert(kHome);
    insert(kPage);
    insert(kUnlisted);
    insert(kExternal);
    ASSERT_NE(filed(kExternal)->element.m_bExternal, 0);
    loadDirectory();

    m_graph->ConvertRemote(m_remote);

    const CLinkGraph::Totals totals = m_graph->totals();
    EXPECT_DOUBLE_EQ(totals.size, 5000.0);
    EXPECT_EQ(totals.files, 2);
    EXPECT_EQ(totals.readTimeSum, 40);
    EXPECT_EQ(totals.requestTimeSum, 30);
    EXPECT_EQ(totals.timedDocuments, 2);

    EXPECT_TRUE(inHierarchy(kHome));
    EXPECT_TRUE(inHierarchy(kPage));
    EXPECT_TRUE(inHierarchy(kUnlisted));
    EXPECT_FALSE(inHierarchy(kExternal));

    const CElement& home = filed(kHome)->element;
    EXPECT_EQ(home.m_lLastModified, 1000);
    EXPECT_EQ(home.m_lCreated, 900);
    EXPECT_EQ(home.m_nAttributes, 0x21);
    EXPECT_EQ(home.m_lLength, 4096);
    EXPECT_EQ(home.m_nRequestTime, 15);
    EXPECT_EQ(home.m_nReadTime, 25);
    EXPECT_EQ(home.rare_texts().remote_text, "Eicar");  // the virus name
    EXPECT_EQ(filed(kPage)->element.m_lLength, 77);
    // A page the directory does not list keeps its attributes.
    EXPECT_EQ(filed(kUnlisted)->element.m_lLength, 0);
    EXPECT_EQ(filed(kExternal)->element.m_lLength, 0);

    // Converting again finds every item in place and adds none.
    const std::size_t items = m_graph->m_VirtualHierarchy.size();
    m_graph->ConvertRemote(m_remote);
    EXPECT_EQ(m_graph->m_VirtualHierarchy.size(), items);
    EXPECT_EQ(filed(kHome)->element.m_lLength, 4096);
}
