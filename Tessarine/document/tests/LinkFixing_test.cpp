// Link fixing through the document and the engine server on a private bus, over a copy of
// the end-to-end fixture site with one more page in a folder that cannot be written: links
// assembled from page texts, a broken link fixed across the site (the page that could not be
// written shown to the user), one link changed in the site map, links counted with nothing
// left pending, placeholder pages from a template.

#include "LocalSiteDocument.h"

#include "Uri.h"
#include "WithoutFileOverride.h"

#include <gtest/gtest.h>


namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using doctest::fileText;
using doctest::siteBytesOf;
using doctest::SiteBytes;

class LinkFixUi : public doctest::ScanUi {
public:
    void ShowResultText(const std::string& text, const std::string& caption) override
    {
        results.emplace_back(caption, text);
    }
    int CurrentTab() const override { return tab; }
    void SetGUIState(int state) override
    {
        guiStates.push_back(state);
        ScanUi::SetGUIState(state);
    }
    int CurrentGUIState() const override { return handler.GetGUIState(); }
    int tab = 2;
    std::vector<int> guiStates;
    std::vector<std::pair<std::string, std::string>> results;
};

class LinkFixing : public doctest::LocalSiteDocument<LinkFixUi> {
protected:
    void SetUp() override
    {
        LocalSiteDocument::SetUp();
        ui.guiStates.clear();
    }
    void prepareSite() override
    {
        // The engine server runs without the powers that let root write into read-only
        // folders, so that the locked folder refuses its writes as it would anyone's.
        testsupport::serversWithoutOverride();
        fs::create_directories(site / "locked");
        std::ofstream(site / "locked" / "old.html") << "<html><body><a href=\"../missing.html\">gone</a></body></html>\n";
        std::ofstream(site / "index.html", std::ios::app) << "<a href=\"locked/old.html\">locked</a>\n";
    }
    // The key under which the engine knows a file of the site.
    std::string key(const std::string& relative) const { return doc.MakeSiteUri(url(relative))->normalized(); }
    // Links into the page, as the engine counts them.
    int linksTo(const std::string& relative)
    {
        std::int32_t links = -1;
        doc.GetCrandle()->call([&](CCrandleProxy& e) { return e.CountLinks(200, key(relative), 0); }, links);
        return links;
    }
    std::string selected() const { return doc.GetCurrentNode() ? doc.GetCurrentNode()->fullOriginal() : ""; }
};

TEST_F(LinkFixing, RawLinksAssembleAgainstTheirPageAndTheSiteRoot)
{
    struct Case {
        const char* link;
        const char* page;      // below the site
        const char* expected;  // below the site; "" for no address
    };
    const Case cases[] {
        {"../contact.html", "products/index.html", "contact.html"},
        {"../about.html", "frames/deeper/page.html", "frames/about.html"},
        {"/news/latest.html", "products/widget.html", "news/latest.html"},
        {"gadget.html#specs", "products/widget.html", "products/gadget.html#specs"},
        {"con\ntact.html", "index.html", "contact.html"},
        {"abo\"ut.html", "index.html", "about.html"},
        {"  about.html  ", "index.html", "about.html"},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<CUri> uri = doc.AssembleUriFromRawLink(c.link, url(c.page));
        ASSERT_TRUE(uri) << c.link;
        const std::string fragment = uri->fragment().empty() ? "" : "#" + std::string(uri->fragment());
        EXPECT_EQ(uri->fullOriginal() + fragment, url(c.expected)) << c.link << " on " << c.page;
    }
    // Addresses of their own stay as they are; a scheme no address is made of gives none.
    EXPECT_EQ(doc.AssembleUriFromRawLink("http://example.test/a.html", url("index.html"))->fullOriginal(),
              "http://example.test/a.html");
    EXPECT_FALSE(doc.AssembleUriFromRawLink("nosuch:thing", url("index.html")));
}

TEST_F(LinkFixing, ABrokenLinkIsFixedAcrossTheSiteAndThePageThatCouldNotBeWrittenIsShown)
{
    doc.SetCurrentSelectedPage(url("missing.html"));
    const std::string lockedBefore = fileText(site / "locked" / "old.html");
    const int contactBefore = linksTo("contact.html");
    fs::permissions(site / "locked", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // The list report hands over the selected file's path; the user typed a relative link.
    bool fixed = true;
    testsupport::runWithoutOverride([&] { fixed = doc.FixLink(path("missing.html"), "contact.html"); });
    EXPECT_FALSE(fixed) << "one page could not be changed";

    EXPECT_NE(fileText(site / "index.html").find("<a href=\"contact.html\">A page that does not exist</a>"),
              std::string::npos) << fileText(site / "index.html");
    EXPECT_EQ(fileText(site / "index.html").find("missing.html"), std::string::npos);
    EXPECT_EQ(fileText(site / "locked" / "old.html"), lockedBefore);
    ASSERT_EQ(ui.results.size(), 1u);
    EXPECT_EQ(ui.results[0].first, "Files Not Changed");
    EXPECT_NE(ui.results[0].second.find(path("locked/old.html") + "\r\n"), std::string::npos) << ui.results[0].second;
    EXPECT_EQ(ui.results[0].second.find(path("index.html")), std::string::npos);

    // The replacement is the selected page; the changed page is read again.
    EXPECT_EQ(selected(), url("contact.html"));
    EXPECT_EQ(ui.guiStates, std::vector<int>{6});
    waitForEngine();
    EXPECT_EQ(linksTo("contact.html"), contactBefore + 1);
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
}

TEST_F(LinkFixing, FixesThatChangeNothingOrCannotBeMadeLeaveTheSelectionAndTellWhy)
{
    doc.SetCurrentSelectedPage(url("about.html"));
    const SiteBytes before = siteBytesOf(site);
    // No page links to it: no dialog, no re-reading, the selection stays.
    EXPECT_TRUE(doc.FixLink(url("nothing.html"), url("contact.html")));
    EXPECT_TRUE(ui.guiStates.empty());
    EXPECT_EQ(siteBytesOf(site), before);
    // With the Source View active a fix keeps the selected page.
    ui.tab = 3;
    EXPECT_TRUE(doc.FixLink("products/discontinued.html", "/products/gadget.html"));
    EXPECT_NE(fileText(site / "products/index.html").find("href=\"gadget.html\">Discontinued"), std::string::npos)
        << fileText(site / "products/index.html");
    EXPECT_EQ(selected(), url("about.html"));
    EXPECT_TRUE(ui.results.empty());
    EXPECT_EQ(ui.guiStates, std::vector<int>{6});
    ui.guiStates.clear();
    waitForEngine();

    // A link no address is made of: the user is told, nothing changes.
    const SiteBytes fixedOnce = siteBytesOf(site);
    EXPECT_FALSE(doc.FixLink("nosuch:thing", "contact.html"));
    EXPECT_FALSE(doc.FixLink("missing.html", "nosuch:other"));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_NE(ui.messages[0].find("nosuch:thing"), std::string::npos) << ui.messages[0];
    EXPECT_NE(ui.messages[1].find("nosuch:other"), std::string::npos) << ui.messages[1];
    EXPECT_EQ(siteBytesOf(site), fixedOnce);
    EXPECT_TRUE(ui.guiStates.empty());
    EXPECT_EQ(selected(), url("about.html"));
    EXPECT_NE(before, fixedOnce);
}

TEST_F(LinkFixing, ChangeLinkChangesTheSiteMapAndARefusalIsTold)
{
    const int aboutBefore = linksTo("about.html");
    const int contactBefore = linksTo("contact.html");
    const SiteBytes before = siteBytesOf(site);
    EXPECT_TRUE(doc.ChangeLink(url("frames/menu.html"), key("about.html"), key("contact.html")));
    EXPECT_EQ(linksTo("about.html"), aboutBefore - 1);
    EXPECT_EQ(linksTo("contact.html"), contactBefore + 1);
    EXPECT_EQ(siteBytesOf(site), before) << "the site map only";
    EXPECT_TRUE(ui.messages.empty());

    EXPECT_FALSE(doc.ChangeLink(url("nowhere.html"), key("about.html"), key("contact.html")));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find(url("nowhere.html")), std::string::npos) << ui.messages[0];
}

TEST_F(LinkFixing, CountingLinksLeavesNothingPendingAndAFailedCountGivesZeros)
{
    int files = -1, links = -1;
    ASSERT_TRUE(doc.CountLinksToFile(url("about.html"), url("team.html"), files, links));
    // index.html and frames/menu.html link to the page itself, index.html twice more into
    // its anchors and contact.html only into one: a rename rewrites all three pages.
    EXPECT_EQ(files, 3);
    EXPECT_EQ(links, 5);
    expectNothingPending();
    EXPECT_EQ(siteBytesOf(site), original);

    EXPECT_FALSE(doc.CountLinksToFile(url("gone.html"), url("team.html"), files, links));
    EXPECT_EQ(files, 0);
    EXPECT_EQ(links, 0);
    expectNothingPending();
}

TEST_F(LinkFixing, PlaceholderPagesTakeTheNewAddressEverywhereAndNeverReplaceAFile)
{
    const fs::path templ = environment.root() / "moved.htm";
    std::ofstream(templ) << "<a href=\"%new_URL%\">%new_URL%</a> %new_URL%\n\n\n";
    struct Case {
        const char* address;
        const char* expected;
    };
    const Case cases[] {
        {"news/latest.html", "<a href=\"news/latest.html\">news/latest.html</a> news/latest.html\n"},
        // Inserted as it stands, not expanded again; no way out of the attribute.
        {"a%new_URL%b.html", "<a href=\"a%new_URL%b.html\">a%new_URL%b.html</a> a%new_URL%b.html\n"},
        {"x\"><script>.html", "<a href=\"x%22%3E%3Cscript%3E.html\">x%22%3E%3Cscript%3E.html</a> x%22%3E%3Cscript%3E.html\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path page = site / ("placeholder" + std::to_string(n++) + ".html");
        ASSERT_TRUE(doc.CreateBookmarkPage(templ.string(), page.string(), c.address)) << c.address;
        EXPECT_EQ(fileText(page), c.expected) << c.address;
    }
    EXPECT_FALSE(doc.CreateBookmarkPage(templ.string(), path("about.html"), "news/latest.html"));
    EXPECT_EQ(fileText(site / "about.html"), original.at("about.html"));
    EXPECT_FALSE(doc.CreateBookmarkPage((environment.root() / "none.htm").string(), path("new.html"), "x.html"));
    EXPECT_FALSE(fs::exists(site / "new.html"));
}

}  // namespace
