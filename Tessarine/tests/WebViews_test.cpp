// The Browser View, Scan Parameters and Site Properties tabs under Xvfb, over a stored map of
// the end-to-end fixture site crawled from a loopback web server: a page picked while
// another tab is in front loads only when the Browser View comes forward, Home shows the
// start page, the integrated browser switched off hands the address to the desktop's
// opener, and the Site Properties tab shows the site's counts once, however many updates
// came while it was hidden.

#include "CMainFrame.h"
#include "CPreferencesSheet.h"
#include "CTSTabViewContainer.h"
#include "CWebViews.h"
#include "CWxDocumentUi.h"
#include "DesktopIds.h"
#include "DesktopSession.h"
#include "DialogScript.h"
#include "ProfileSection.h"
#include "SiteMapCrawl.h"
#include "SiteStatistics.h"
#include "StartupParameters.h"
#include "TSLDoc.h"
#include "Uri.h"
#include "UserInput.h"

#include "E2eSite.h"
#include "NginxPeer.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class WebViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_EQ(std::system((std::string(VARLO_CRANDLE_PROGRAM) + " -RegServer").c_str()), 0);
        peer = std::make_unique<loopback::NginxPeer>(testsupport::e2eSite::peerOptions());
        const fs::path map = session.Folder() / "fixture.vts";
        TStartupParameters params;
        params.start_URI = peer->url("/index.html");
        params.home_page_type = TStartupParameters::kHttpSite;
        params.num_scanning_threads = 2;
        ASSERT_TRUE(desktoptest::CrawlIntoMap(params, map));
        // The style sheets of the build's template folder (the test program is not beside it).
        ProfileSection options = ProfileSection::ForWriting("Report Options");
        ASSERT_TRUE(options.WriteString("Settings Style Sheet", VARLO_BUILD_DIR "/bin/template/Settings.xsl"));
        ASSERT_TRUE(options.WriteString("Properties Style Sheet", VARLO_BUILD_DIR "/bin/template/Properties.xsl"));
        ASSERT_TRUE(desktoptest::OpenMap(session, map)) << "the site map's tree did not appear";
        frame = session.Frame();
        doc = session.Doc();
        browser = dynamic_cast<CWebView*>(frame->GetView(kViewBrowser));
        ASSERT_NE(browser, nullptr);
    }
    void show(int tab) { ASSERT_TRUE(frame->GetViewContainer()->ActivatePage(tab)); }
    // The document's page picked in the tree: hint 8.
    void pick(const std::string& path)
    {
        doc->SetCurrentNode(*doc->MakeSiteUri(peer->url(path)));
        frame->UpdateAllViews(8);
    }
    bool titleBecomes(const std::string& title)
    {
        return session.Pump([&] { return browser->Browser()->GetCurrentTitle().utf8_string() == title; }, 60s);
    }
    std::string shot(const std::string& name) { return desktoptest::ArtifactFolder() + "/" + name; }

    // The web pages' processes draw without a GPU compositor on the test's X server.
    testsupport::ScopedEnv noCompositing {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"};
    desktoptest::DesktopSession session;
    std::unique_ptr<loopback::NginxPeer> peer;
    CMainFrame* frame = nullptr;
    CTSLDoc* doc = nullptr;
    CWebView* browser = nullptr;
};

TEST_F(WebViews, ThePickedPageLoadsWhenTheBrowserViewComesForwardAndHomeShowsTheStartPage)
{
    show(kViewList);
    pick("/about.html");
    EXPECT_TRUE(browser->IsStale());
    EXPECT_EQ(browser->LastAddress(), "");
    EXPECT_NE(browser->Tools()->FindById(ID_WEB_SEARCH), nullptr);

    show(kViewBrowser);
    EXPECT_EQ(browser->LastAddress(), peer->url("/about.html"));
    EXPECT_FALSE(browser->IsStale());
    // The Search button is gone (not greyed); the address box follows the buttons to the
    // view's right edge.
    EXPECT_EQ(browser->Tools()->FindById(ID_WEB_SEARCH), nullptr);
    const wxRect bar = browser->Tools()->GetRect();
    EXPECT_GT(browser->Address()->GetRect().x, bar.GetRight());
    EXPECT_EQ(browser->Address()->GetRect().GetRight() + 1, browser->GetClientSize().x);
    EXPECT_TRUE(titleBecomes("About")) << browser->Browser()->GetCurrentTitle();
    EXPECT_EQ(browser->Address()->GetValue().utf8_string(), peer->url("/about.html"));
    session.Pump([] { return false; }, 1500ms);
    EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, shot("browser-view.png")));

    // While the Browser View is in front a pick loads at once.
    pick("/contact.html");
    EXPECT_EQ(browser->LastAddress(), peer->url("/contact.html"));

    browser->OnHome();
    EXPECT_EQ(browser->LastAddress(), peer->url("/index.html"));
    EXPECT_EQ(doc->GetCurrentNodeUrl(), peer->url("/index.html"));
    EXPECT_TRUE(titleBecomes("Home")) << browser->Browser()->GetCurrentTitle();
}

TEST_F(WebViews, WithTheIntegratedBrowserOffTheAddressGoesToTheDesktopsOpener)
{
    const testsupport::TempDir bin;
    const fs::path opened = desktoptest::WriteRecordingOpener(bin);
    const testsupport::ScopedEnv path("PATH", bin.path().string() + ":" + std::getenv("PATH"));
    ASSERT_TRUE(ProfileSection::ForWriting("Settings").WriteInt("UseIntegratedBrowser", 0));
    show(kViewBrowser);
    pick("/about.html");
    const std::string line = peer->url("/about.html") + "\n";
    EXPECT_TRUE(session.Pump(
        [&] { return fs::exists(opened) && testsupport::readFile(opened).find(line) != std::string::npos; }, 30s));
    EXPECT_NE(browser->LastAddress(), peer->url("/about.html"));

    // Only web and file addresses reach the opener.
    EXPECT_FALSE(OpenAddressWithDesktop("javascript:alert(1)"));
    EXPECT_FALSE(OpenAddressWithDesktop("--help"));
}

CPreferencesSheet* ShownPreferences()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* sheet = dynamic_cast<CPreferencesSheet*>(window); sheet && sheet->IsShown())
            return sheet;
    return nullptr;
}

// A click of the pointer on a control of the Preferences (near its left edge: a check
// box's box).
void ClickOn(wxUIActionSimulator& pointer, int id)
{
    const wxRect rect = ShownPreferences()->FindWindow(id)->GetScreenRect();
    pointer.MouseMove(rect.GetLeft() + std::min(8, rect.GetWidth() / 2), rect.GetTop() + rect.GetHeight() / 2);
    pointer.MouseClick();
}

// A point of a tab's label in the tab row of the container.
std::optional<wxPoint> TabPoint(CTSTabViewContainer& container, int tab)
{
    const wxSize size = container.GetClientSize();
    for (int y = size.y - 2; y > size.y - 60 && y > 0; y -= 3)
        for (int x = 2; x < size.x; x += 4)
            if (container.HitTest(wxPoint(x, y)) == tab)
                return wxPoint(x + 10, y);
    return std::nullopt;
}

// Tools > Preferences: the user clears "use the integrated browser" and presses OK; a click
// on the Browser View's tab then hands the selected page to the desktop's browser at once,
// and the tab in front stays.
TEST_F(WebViews, TheIntegratedBrowserSwitchedOffInThePreferencesSendsTheBrowserTabToTheOpener)
{
    const testsupport::TempDir bin;
    const fs::path opened = desktoptest::WriteRecordingOpener(bin);
    const testsupport::ScopedEnv path("PATH", bin.path().string() + ":" + std::getenv("PATH"));
    show(kViewList);
    pick("/about.html");
    wxUIActionSimulator pointer;
    bool cleared = false;
    int rounds = 0;
    dialogtest::ModalScript script({[&] {
                                        wxWindow* box = ShownPreferences() ? ShownPreferences()->FindWindow(
                                                                                 CPreferencesSheet::IDC_INTEGRATED_BROWSER)
                                                                           : nullptr;
                                        if (!box || !box->IsShownOnScreen() || rounds++ < 10)
                                            return false;
                                        ClickOn(pointer, CPreferencesSheet::IDC_INTEGRATED_BROWSER);
                                        return true;
                                    },
                                    [&] {
                                        auto* box = dynamic_cast<wxCheckBox*>(
                                            ShownPreferences()->FindWindow(CPreferencesSheet::IDC_INTEGRATED_BROWSER));
                                        cleared = !box->GetValue();
                                        return cleared;
                                    },
                                    dialogtest::KeepPicture(ShownPreferences, "preferences-integrated-browser-off.png"),
                                    [&] {
                                        ClickOn(pointer, wxID_OK);
                                        return true;
                                    }});
    {
        desktoptest::MenuWatch menus(*frame);
        wxUIActionSimulator keys;
        ASSERT_TRUE(menus.Run(session, [&] { keys.Char('t', wxMOD_ALT); }, 'p'));
    }
    ASSERT_TRUE(session.Pump([&] { return script.finished() && !ShownPreferences(); }, 60s));
    EXPECT_TRUE(cleared);
    EXPECT_EQ(ProfileSection::ForReading("Settings").GetInt("UseIntegratedBrowser", 1), 0);

    CTSTabViewContainer& views = *frame->GetViewContainer();
    const std::optional<wxPoint> tab = TabPoint(views, kViewBrowser);
    ASSERT_TRUE(tab) << "no Browser View tab on the screen";
    desktoptest::UserInput input(session);
    ASSERT_TRUE(input.ClickAt(views, *tab));
    const std::string line = peer->url("/about.html") + "\n";
    EXPECT_TRUE(session.Pump(
        [&] { return fs::exists(opened) && testsupport::readFile(opened).find(line) != std::string::npos; }, 30s));
    session.Pump([] { return false; }, 300ms);
    EXPECT_EQ(frame->GetCurrentViewIndex(), kViewList);
    EXPECT_EQ(browser->LastAddress(), "");
    EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, shot("browser-tab-with-the-integrated-browser-off.png")));
}

TEST_F(WebViews, SitePropertiesShowTheSitesCountsOnceForUpdatesWhileHidden)
{
    auto* properties = dynamic_cast<CSitepropertiesView*>(frame->GetView(kViewSiteProperties));
    ASSERT_NE(properties, nullptr);
    show(kViewList);
    const int loads = properties->LoadCount();
    frame->UpdateAllViews(2);
    frame->UpdateAllViews(8);
    frame->UpdateAllViews(5);  // ignored
    EXPECT_EQ(properties->LoadCount(), loads);
    EXPECT_TRUE(properties->IsStale());

    show(kViewSiteProperties);
    EXPECT_EQ(properties->LoadCount(), loads + 1);
    EXPECT_FALSE(properties->IsStale());
    TSiteCounts counts;
    ASSERT_TRUE(doc->GetSiteCounts(counts));
    const std::string& html = properties->Html();
    EXPECT_NE(html.find(peer->url("/index.html")), std::string::npos) << html.substr(0, 2000);
    EXPECT_NE(html.find(">" + std::to_string(counts.m_all_files) + "<"), std::string::npos) << html.substr(0, 4000);
    session.Pump([] { return false; }, 1500ms);
    EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, shot("site-properties-view.png")));

    // A continued scan has the view load again when it next shows.
    show(kViewList);
    frame->GetDocumentUi().MarkSitePropertiesStale();
    EXPECT_TRUE(properties->IsStale());
    show(kViewSiteProperties);
    EXPECT_EQ(properties->LoadCount(), loads + 2);
    EXPECT_FALSE(properties->IsStale());

    auto* parameters = dynamic_cast<CScanPropertiesView*>(frame->GetView(kViewScanParameters));
    ASSERT_NE(parameters, nullptr);
    show(kViewScanParameters);
    frame->UpdateAllViews(2);
    EXPECT_NE(parameters->Html().find("index.html"), std::string::npos) << parameters->Html().substr(0, 2000);
    session.Pump([] { return false; }, 1500ms);
    EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, shot("scan-parameters-view.png")));
}

}  // namespace
