// The Browser View, Scan Parameters and Site Properties tabs under Xvfb, over a stored map of
// the end-to-end fixture site crawled from a loopback web server: a page picked while
// another tab is in front loads only when the Browser View comes forward, Home shows the
// start page, the integrated browser switched off hands the address to the desktop's
// opener, and the Site Properties tab shows the site's counts once, however many updates
// came while it was hidden. A list export and a run of the HTML reports, which transform in
// the report components' own libraries, leave both XML views showing their style sheets.

#include "CMainFrame.h"
#include "CPreferencesSheet.h"
#include "CTSTabViewContainer.h"
#include "DialogScript.h"
#include "HtmlReportsDialogIds.h"
#include "MaintenanceCommands.h"
#include "ReportCommands.h"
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

#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>

#include <regex>
#include <set>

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
    void RunCommand(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        frame->ProcessWindowEvent(command);
    }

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

// The list exported as HTML and the HTML reports made between two showings of the XML
// views: the transforms of the components' libraries and the views' own share the process.
TEST_F(WebViews, AListExportAndTheHtmlReportsLeaveBothXmlViewsShowingTheirSheets)
{
    auto* properties = dynamic_cast<CSitepropertiesView*>(frame->GetView(kViewSiteProperties));
    auto* parameters = dynamic_cast<CScanPropertiesView*>(frame->GetView(kViewScanParameters));
    ASSERT_NE(properties, nullptr);
    ASSERT_NE(parameters, nullptr);
    const auto expectShown = [&](const char* when) {
        SCOPED_TRACE(when);
        show(kViewSiteProperties);
        EXPECT_NE(properties->Html().find(peer->url("/index.html")), std::string::npos) << properties->Html().substr(0, 2000);
        show(kViewScanParameters);
        frame->UpdateAllViews(2);
        EXPECT_NE(parameters->Html().find("index.html"), std::string::npos) << parameters->Html().substr(0, 2000);
        for (const std::string* html : {&properties->Html(), &parameters->Html()})
            EXPECT_EQ(html->find("could not be read"), std::string::npos) << *html;
    };
    expectShown("before");

    // Tools > Export List: the name typed into the file dialog.
    show(kViewList);
    const fs::path exported = session.Folder() / "exported" / "list.html";
    fs::create_directories(exported.parent_path());
    // The file dialog as the modal hook meets it; its name is set and Save pressed.
    dialogtest::ShownFileDialog hook;
    hook.Register();
    int rounds = 0;
    dialogtest::ModalScript exportScript({
        [&] {
            if (!hook.shown || ++rounds < 10)
                return false;
            hook.shown->SetFilename(wxString::FromUTF8(exported.filename().string()));
            hook.shown->EndModal(wxID_OK);
            return true;
        },
    });
    const std::size_t promptsBefore = session.Prompts().size();
    // The dialog opens in the working folder.
    const fs::path working = fs::current_path();
    fs::current_path(exported.parent_path());
    RunCommand(ID_LIST_EXPORT);
    fs::current_path(working);
    hook.Unregister();
    ASSERT_TRUE(session.Pump([&] { return exportScript.finished() && session.Prompts().size() > promptsBefore; }, 60s));
    EXPECT_EQ(session.Prompts().back(), "Export List View operation was completed successfully.");
    ASSERT_TRUE(fs::exists(exported));
    EXPECT_NE(testsupport::readFile(exported).find("index.html"), std::string::npos);

    // Reports > Generate Reports into a folder of the test's, every report the site allows;
    // the root page goes to the desktop's opener.
    const testsupport::TempDir bin;
    const fs::path opened = desktoptest::WriteRecordingOpener(bin);
    const testsupport::ScopedEnv path("PATH", bin.path().string() + ":" + std::getenv("PATH"));
    ASSERT_TRUE(ProfileSection::ForWriting("Settings").WriteInt("UseIntegratedBrowserForReports", 0));
    const fs::path reports = session.Folder() / "reports";
    fs::create_directories(reports);
    std::set<std::string> notMade;
    dialogtest::ModalScript reportScript({
        [&] {
            wxDialog* dialog = dialogtest::ShownWithId(IDD_HTML_REPORTS);
            if (!dialog)
                return false;
            dynamic_cast<wxTextCtrl*>(dialog->FindWindow(IDC_HTML_REPORTS_FOLDER))->ChangeValue(reports.string());
            const std::pair<int, const char*> choices[] = {
                {IDC_HTML_BROKEN_LINKS, "broken.html"}, {IDC_HTML_PAGES_WITH_BROKEN_LINKS, nullptr},
                {IDC_HTML_SLOW_PAGES, "slowpages.html"}, {IDC_HTML_FAILED_VETTICS, nullptr},
                {IDC_HTML_MOVED_PAGES, nullptr}, {IDC_HTML_ORPHANS, "orphans.html"}};
            for (const auto& [id, page] : choices) {
                auto* box = dynamic_cast<wxCheckBox*>(dialog->FindWindow(id));
                if (box->IsEnabled())
                    box->SetValue(true);
                else if (page)
                    notMade.insert(page);
            }
            dialogtest::Click(dialog, wxID_OK);
            return true;
        },
    });
    RunCommand(ID_GENERATE_REPORTS);
    ASSERT_TRUE(session.Pump([&] { return reportScript.finished() && !doc->GetReportRoot().empty(); }, 120s))
        << (session.Prompts().empty() ? std::string() : session.Prompts().back());
    // Every page the report pages link to was written.
    std::set<std::string> linked;
    std::set<fs::path> pages;
    for (const auto& entry : fs::directory_iterator(reports))
        if (entry.path().extension() == ".html")
            pages.insert(entry.path());
    ASSERT_GE(pages.size(), 3u);
    const std::regex link(R"re(href="([A-Za-z0-9_.-]+\.html)")re");
    for (const fs::path& page : pages) {
        const std::string text = testsupport::readFile(page);
        for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it)
            linked.insert((*it)[1]);
    }
    EXPECT_FALSE(linked.empty());
    for (const std::string& name : linked)
        EXPECT_EQ(fs::exists(reports / name), !notMade.contains(name)) << name;
    EXPECT_TRUE(fs::exists(doc->GetReportRoot())) << doc->GetReportRoot();
    EXPECT_TRUE(session.Pump(
        [&] { return fs::exists(opened) && testsupport::readFile(opened).find(doc->GetReportRoot()) != std::string::npos; },
        30s));

    expectShown("after the export and the reports");
    session.Pump([] { return false; }, 1500ms);
    EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, shot("scan-parameters-after-reports.png")));
    show(kViewSiteProperties);
    session.Pump([] { return false; }, 1500ms);
    EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, shot("site-properties-after-reports.png")));
    EXPECT_EQ(session.Prompts().size(), promptsBefore + 1) << session.Prompts().back();
}

// Quitting a session whose List View was never shown ends without a message: nothing asks
// for the engine's reports once the document has let the engine go.
TEST_F(WebViews, QuittingWithoutHavingUsedTheListViewEndsQuietly)
{
    show(kViewSiteProperties);
    session.Pump([] { return false; }, 300ms);
    const std::size_t before = session.Prompts().size();
    session.Close();
    const std::vector<std::string> shown(session.Prompts().begin() + static_cast<std::ptrdiff_t>(before),
                                         session.Prompts().end());
    EXPECT_TRUE(shown.empty()) << shown.front();
}

}  // namespace
