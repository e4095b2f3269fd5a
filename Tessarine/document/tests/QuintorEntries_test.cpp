// Active-content review in the document, with a loopback site scanned by the engine server:
// navigations caught in a page become its entries ("get", "post" with the form data kept
// urlencoded), known links and repeated entries are not recorded, the pages of the map are
// stepped through and their entries removed, and the engine's processing brings the entries'
// targets into the map; a refused processing opens no status window.

#include "ScanUi.h"

#include "NginxPeer.h"
#include "Uri.h"
#include "ViewRecordStructs.h"

namespace {

using namespace doctest;

class QuintorEntries : public DocumentOnPrivateBus<> {
protected:
    void SetUp() override
    {
        DocumentOnPrivateBus::SetUp();
        testsupport::writeFile(root.path() / "index.html",
                               "<html><body><a href=\"page.html\">p</a> <a href=\"other.html\">o</a></body></html>");
        testsupport::writeFile(root.path() / "page.html",
                               "<html><body><a href=\"#\" onclick=\"location='hid' + 'den.html'\">go</a>"
                               "<form method=\"post\" action=\"form.html\"><input name=\"a\" value=\"1\"></form>"
                               "<a href=\"index.html\">home</a></body></html>");
        testsupport::writeFile(root.path() / "other.html", "<html><body>other</body></html>");
        testsupport::writeFile(root.path() / "hidden.html", "<html><body>reached by script</body></html>");
        testsupport::writeFile(root.path() / "form.html", "<html><body>form target</body></html>");
        loopback::NginxPeer::Options options;
        options.root = root.path();
        peer = std::make_unique<loopback::NginxPeer>(options);

        ASSERT_TRUE(doc.OnNewDocument()) << (ui.fatal.empty() ? "" : ui.fatal.front());
        TStartupParameters& params = doc.GetScanParameters();
        params.start_URI = peer->url("/index.html");
        params.DeriveHomePageType();
        params.num_scanning_threads = 2;
        doc.OnScanStart();
        ASSERT_TRUE(ui.runUntil([&] { return ui.countOf(EVENT_SCAN_COMPLETE) > 0 && idle(); }, 120s));
        doc.SetModifiedFlag(false);
    }
    void select(const char* path) { doc.SetCurrentSelectedPage(peer->url(path)); }
    bool known(const char* path)
    {
        const std::unique_ptr<CUri> uri = doc.MakeSiteUri(peer->url(path));
        viewstructs::PageViewInfo record;
        // The engine answers a key it does not know with an empty record.
        return SUCCEEDED(doc.GetCrandle()->call(
                   [&](CCrandleProxy& e) { return e.GetIndividualNodeInfo(uri->normalized()); }, record)) &&
               !viewstructs::FromBus(record).m_URI.m_URLOriginal.empty();
    }

    testsupport::TempDir root;
    std::unique_ptr<loopback::NginxPeer> peer;
};

TEST_F(QuintorEntries, CaughtNavigationsAreRecordedSteppedThroughAndProcessed)
{
    EXPECT_EQ(doc.GetQuintorNavState(), 0);
    ASSERT_FALSE(known("/hidden.html"));
    select("/page.html");
    EXPECT_EQ(doc.QuintorListHeading(), "Quintor entries for: " + peer->url("/page.html"));
    EXPECT_EQ(doc.QuintorPageAddress(), peer->url("/page.html"));

    ASSERT_TRUE(doc.AddActiveNavigation(peer->url("/hidden.html"), "get", ""));
    ASSERT_TRUE(doc.AddActiveNavigation(peer->url("/form.html"), "post", "a=1"));
    // NUL and control bytes of posted data stay encoded; too much data is not recorded.
    ASSERT_TRUE(doc.AddActiveNavigation(peer->url("/form.html"), "post", std::string("b=\0\r\n x", 7)));
    EXPECT_FALSE(doc.AddActiveNavigation(peer->url("/form.html"), "post",
                                         std::string(CTSLDoc::kMaxQuintorData + 1, 'x')));
    EXPECT_TRUE(doc.IsModified());
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(doc.QuintorListRows(), (Rows{{peer->url("/hidden.html"), "get"},
                                           {peer->url("/form.html") + "?a=1", "post"},
                                           {peer->url("/form.html") + "?b=%00%0D%0A%20x", "post"}}));

    // Known links of the page (the form's action followed as a link too) and an entry that
    // exists are warned about, not recorded.
    EXPECT_EQ(ui.messages.size(), 1u);  // the oversized form above
    EXPECT_FALSE(doc.AddActiveNavigation(peer->url("/index.html"), "get", ""));
    EXPECT_FALSE(doc.AddActiveNavigation(peer->url("/form.html"), "get", ""));
    EXPECT_FALSE(doc.AddActiveNavigation(peer->url("/hidden.html"), "get", ""));
    EXPECT_EQ(ui.messages.size(), 4u);
    EXPECT_EQ(doc.QuintorListRows().size(), 3u);

    // Pages of the map: the selected one is the only one, so neither way leads anywhere.
    EXPECT_EQ(doc.GetQuintorNavState(), 8);
    select("/other.html");
    EXPECT_EQ(doc.GetQuintorNavState(), 2 | 4);
    ASSERT_TRUE(doc.AddActiveNavigation(peer->url("/hidden.html"), "get", ""));
    EXPECT_EQ(doc.GetQuintorNavState(), 4 | 8);  // other.html sorts before page.html
    ASSERT_TRUE(doc.NextPageWithActiveContent());
    EXPECT_EQ(doc.GetCurrentNodeUrl(), peer->url("/page.html"));
    EXPECT_FALSE(doc.NextPageWithActiveContent());
    ASSERT_TRUE(doc.PreviousPageWithActiveContent());
    EXPECT_EQ(doc.GetCurrentNodeUrl(), peer->url("/other.html"));
    // Removing a page's last entry takes the page out of the map.
    doc.RemoveSelectedQuintorEntries({peer->url("/hidden.html")});
    EXPECT_EQ(doc.GetScanParameters().quintor.size(), 1u);
    EXPECT_EQ(doc.GetQuintorNavState(), 2 | 4);
    ASSERT_TRUE(doc.NextPageWithActiveContent());
    EXPECT_EQ(doc.GetCurrentNodeUrl(), peer->url("/page.html"));
    doc.RemoveSelectedQuintorEntries({peer->url("/form.html") + "?b=%00%0D%0A%20x"});
    EXPECT_EQ(doc.QuintorListRows().size(), 2u);

    // The entries travel with the parameters to the engine, which brings their targets in.
    doc.OnProcessQuintorEntries();
    EXPECT_EQ(ui.windowOpenings.back(), "Processing Quintor Entries.");
    EXPECT_TRUE(ui.runUntil([&] { return known("/hidden.html") && known("/form.html?a=1"); }, 120s));
}

TEST_F(QuintorEntries, ARefusedProcessingOpensNoStatusWindow)
{
    select("/page.html");
    ASSERT_TRUE(doc.AddActiveNavigation(peer->url("/hidden.html"), "get", ""));
    const std::size_t windows = ui.windowOpenings.size();
    doc.CloseScanner();
    ui.messages.clear();
    doc.OnProcessQuintorEntries();
    EXPECT_EQ(ui.windowOpenings.size(), windows);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("did not take the Quintor entries"), std::string::npos) << ui.messages[0];
}

}  // namespace
