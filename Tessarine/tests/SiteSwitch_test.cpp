// Another site in the same window: File > New and File > Open after a site was shown, and
// Save Site Map As. Every view shows the new document's site (none at all after New), and
// the title names the document's site map.

#include "CDlgSendMail.h"
#include "CGridView.h"
#include "CMainFrame.h"
#include "CTSLDocManager.h"
#include "CSourceView.h"
#include "CTSTabViewContainer.h"
#include "CTSTreeView.h"
#include "CWebViews.h"
#include "DesktopIds.h"
#include "DesktopSession.h"
#include "DialogScript.h"
#include "MailTemplates.h"
#include "ProfileSection.h"
#include "SiteMapCrawl.h"
#include "StartupParameters.h"
#include "TSLDoc.h"
#include "UserInput.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desktoptest::DesktopSession;
using dialogtest::ModalScript;

// The scan-parameter editor's window (made by its component) and its Cancel button.
constexpr int kEditorId = 201;

// A small local site whose pages carry its name.
fs::path WriteSite(const fs::path& folder, const std::string& name)
{
    fs::create_directories(folder);
    testsupport::writeFile(folder / "index.html", "<html><head><title>" + name + " home</title></head><body><a href=\"" +
                                                      name + "-one.html\">one</a> <a href=\"" + name +
                                                      "-two.html\">two</a></body></html>\n");
    for (const char* page : {"-one.html", "-two.html"})
        testsupport::writeFile(folder / (name + page), "<html><body>The " + name + " site <a href=\"index.html\">home</a></body></html>\n");
    return folder;
}

bool CrawlSite(const fs::path& site, const fs::path& map)
{
    TStartupParameters params;
    params.start_URI = "file://" + (site / "index.html").string();
    params.site_root = "file://" + site.string();
    params.home_page_type = TStartupParameters::kLocalSite;
    params.num_scanning_threads = 2;
    return desktoptest::CrawlIntoMap(params, map);
}

// Opens the main window's File menu from the keyboard (Alt+F) and chooses the entry of the
// key (its mnemonic).
bool FileMenu(DesktopSession& session, int key)
{
    bool ran = false;
    {
        desktoptest::MenuWatch menus(*session.Frame());
        wxUIActionSimulator keys;
        ran = menus.Run(session, [&] { keys.Char('f', wxMOD_ALT); }, key);
    }
    session.Pump([] { return false; }, 20ms);
    return ran;
}

class SiteSwitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_EQ(std::system(VARLO_CRANDLE_PROGRAM " -RegServer"), 0);
        ProfileSection options = ProfileSection::ForWriting("Report Options");
        ASSERT_TRUE(options.WriteString("Template", VARLO_BUILD_DIR "/bin/template"));
        ASSERT_TRUE(options.WriteString("Settings Style Sheet", VARLO_BUILD_DIR "/bin/template/Settings.xsl"));
        ASSERT_TRUE(options.WriteString("Properties Style Sheet", VARLO_BUILD_DIR "/bin/template/Properties.xsl"));
        alpha = WriteSite(session.Folder() / "alpha", "alpha");
        beta = WriteSite(session.Folder() / "beta", "beta");
        ASSERT_TRUE(CrawlSite(alpha, alphaMap));
        ASSERT_TRUE(CrawlSite(beta, betaMap));
        ASSERT_TRUE(desktoptest::OpenMap(session, alphaMap, false)) << "the site map's tree did not appear";
        frame = session.Frame();
        tree = frame->GetFileTree();
    }

    // Every text of the File View's filled items.
    std::string treeText()
    {
        std::string text;
        std::vector<TreeItem> items = tree->Control().Children(nullptr);
        while (!items.empty()) {
            const TreeItem item = items.back();
            items.pop_back();
            text += tree->Control().GetText(item) + "\n";
            for (TreeItem child : tree->Control().Children(item))
                items.push_back(child);
        }
        return text;
    }
    // Every text of the List View's grid.
    std::string listText()
    {
        wxGrid* grid = frame->GetListView()->GetGrid();
        std::string text;
        for (int row = 0; row < grid->GetNumberRows(); ++row)
            for (int column = 0; column < grid->GetNumberCols(); ++column)
                text += grid->GetCellValue(row, column).utf8_string() + "\n";
        return text;
    }
    // The List View's path cells as its grid shows them, sorted.
    std::vector<std::string> listedPaths()
    {
        CGridView& list = *frame->GetListView();
        const int column = list.FindColumn("Path*");
        std::vector<std::string> paths;
        for (int row = 0; column >= 0 && row < list.GetGrid()->GetNumberRows(); ++row)
            paths.push_back(list.GetGrid()->GetCellValue(row, column).utf8_string());
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    std::string scanParametersHtml()
    {
        return dynamic_cast<CXMLView*>(frame->GetView(kViewScanParameters))->Html();
    }
    CSourceView& sourceView() { return *dynamic_cast<CSourceView*>(frame->GetView(kViewSource)); }
    // Shows each tab and keeps a picture of it.
    void pictureEveryView(const std::string& stage)
    {
        for (int tab : {kViewScanParameters, kViewList, kViewSource, kViewPage, kViewSiteProperties}) {
            frame->GetViewContainer()->ActivatePage(tab);
            session.Pump([] { return false; }, 600ms);
            EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, desktoptest::ArtifactFolder() + "/site-switch-" + stage +
                                                                "-tab" + std::to_string(tab) + ".png"));
        }
    }
    // File > New from the keyboard; the scan-parameter editor that opens for the new
    // document is cancelled.
    void fileNew()
    {
        ModalScript script({[] {
            wxDialog* editor = dialogtest::ShownWithId(kEditorId);
            if (!editor)
                return false;
            editor->EndModal(wxID_CANCEL);
            return true;
        }});
        ASSERT_TRUE(FileMenu(session, 'n'));
        ASSERT_TRUE(session.Pump([&] { return script.finished() && !dialogtest::ShownWithId(kEditorId); }, 60s));
        session.Pump([] { return false; }, 300ms);
    }
    // File > Open of the map: what the command does with the file its dialog gave (the
    // toolkit's file chooser cannot run here: it ends the process when the test's private
    // session bus goes).
    void fileOpen(const fs::path& map)
    {
        auto* manager = dynamic_cast<CTSLDocManager*>(session.App().GetDocManager());
        ASSERT_NE(manager, nullptr);
        session.App().CallAfter([manager, map] { manager->OpenPath(wxString::FromUTF8(map.string())); });
        ASSERT_TRUE(session.Pump(
            [&] {
                return session.Doc() && session.Doc()->GetSiteMapPath() == map.string() &&
                       session.Doc()->GetScanStatus() == CTSLDoc::kSiteMapLoaded && frame->GetGUIState() == 0;
            },
            60s));
        session.Pump([] { return false; }, 300ms);
    }
    // The view's tab brought forward, as its content is then current.
    void show(int tab)
    {
        frame->GetViewContainer()->ActivatePage(tab);
        session.Pump([] { return false; }, 100ms);
    }

    DesktopSession session;
    fs::path alpha;
    fs::path beta;
    fs::path alphaMap = session.Folder() / "alpha.vts";
    fs::path betaMap = session.Folder() / "beta.vts";
    CMainFrame* frame = nullptr;
    CTSTreeView* tree = nullptr;
};

TEST_F(SiteSwitch, FileNewThenFileOpenShowTheNewSiteInEveryView)
{
    // The first site in every view; its page in the Source View (picked with a click).
    EXPECT_EQ(frame->GetTitle().utf8_string(), "alpha.vts - VARLO Tessarine");
    ASSERT_NE(treeText().find("alpha-one.html"), std::string::npos) << treeText();
    desktoptest::UserInput input(session);
    TreeItem page = tree->Logic().SelectItemForNode("file://" + (alpha / "alpha-one.html").string());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(input.ClickItem(*tree, page));
    ASSERT_TRUE(frame->GetViewContainer()->ActivatePage(kViewSource));
    ASSERT_TRUE(session.Pump([&] { return sourceView().GetTextBytes().find("The alpha site") != std::string::npos; }, 20s));
    ASSERT_TRUE(frame->GetViewContainer()->ActivatePage(kViewList));
    frame->UpdateAllViews(9);
    ASSERT_TRUE(session.Pump([&] { return listText().find("alpha") != std::string::npos; }, 20s)) << listText();
    EXPECT_NE(scanParametersHtml().find(alpha.string()), std::string::npos);

    // File > New: no site anywhere. The new document takes the user's default parameters
    // (those of a third site), and the Scan Parameters view shows them.
    const fs::path gamma = session.Folder() / "gamma";
    TStartupParameters defaults;
    defaults.start_URI = "file://" + (gamma / "index.html").string();
    defaults.DeriveHomePageType();
    fs::create_directories(fs::path(CTSLDoc::UserDefaultsFilePath()).parent_path());
    ASSERT_TRUE(defaults.WriteFile(CTSLDoc::UserDefaultsFilePath()));
    fileNew();
    EXPECT_EQ(session.Doc()->GetScanStatus(), 0);
    EXPECT_EQ(session.Doc()->GetScanParameters().start_URI, defaults.start_URI);
    EXPECT_EQ(treeText(), "No site map\n");
    show(kViewScanParameters);
    EXPECT_EQ(scanParametersHtml().find(alpha.string()), std::string::npos) << scanParametersHtml().substr(0, 3000);
    EXPECT_NE(scanParametersHtml().find(gamma.string()), std::string::npos) << scanParametersHtml().substr(0, 3000);
    show(kViewList);
    EXPECT_EQ(listText().find("alpha"), std::string::npos) << listText();
    show(kViewSource);
    EXPECT_EQ(sourceView().GetTextBytes().find("alpha"), std::string::npos) << sourceView().GetTextBytes();
    EXPECT_EQ(frame->GetTitle().utf8_string(), "Untitled - VARLO Tessarine");
    pictureEveryView("after-new");

    // File > Open of the second site's map: that site everywhere.
    fileOpen(betaMap);
    EXPECT_EQ(frame->GetTitle().utf8_string(), "beta.vts - VARLO Tessarine");
    const std::string shown = treeText();
    EXPECT_NE(shown.find("beta-one.html"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("alpha"), std::string::npos) << shown;
    show(kViewScanParameters);
    EXPECT_NE(scanParametersHtml().find(beta.string()), std::string::npos);
    EXPECT_EQ(scanParametersHtml().find(alpha.string()), std::string::npos);
    // The List View, its tab clicked, counts the new site's pages and lists them, nothing of
    // the old site.
    ASSERT_TRUE(input.ClickTab(*frame->GetViewContainer(), kViewList));
    const std::vector<std::string> betaPages {"file://" + (beta / "beta-one.html").string(),
                                              "file://" + (beta / "beta-two.html").string(),
                                              "file://" + (beta / "index.html").string()};
    EXPECT_TRUE(session.Pump([&] { return listedPaths() == betaPages; }, 20s)) << listText();
    EXPECT_TRUE(frame->GetListView()->GetCaption().Contains("3 items")) << frame->GetListView()->GetCaption();
    EXPECT_EQ(listText().find("alpha"), std::string::npos) << listText();
    show(kViewSource);
    EXPECT_EQ(sourceView().GetTextBytes().find("alpha"), std::string::npos) << sourceView().GetTextBytes();
    pictureEveryView("after-open");
    EXPECT_TRUE(session.Prompts().empty()) << session.Prompts().front();
}

// The title names the site map after Save Site Map As (what the command does with the name
// its dialog gave).
TEST_F(SiteSwitch, TheTitleNamesTheSiteMapAfterSaveAs)
{
    const fs::path copy = session.Folder() / "gamma.vts";
    session.App().CallAfter([&] { session.Doc()->SaveSiteMapAs(copy.string()); });
    ASSERT_TRUE(session.Pump([&] { return fs::exists(copy) && frame->GetGUIState() == 0; }, 60s));
    EXPECT_TRUE(session.Pump([&] { return frame->GetTitle().utf8_string() == "gamma.vts - VARLO Tessarine"; }, 5s))
        << frame->GetTitle();
    EXPECT_EQ(session.Doc()->GetSiteMapPath(), copy.string());
}

// The program started on a scan plan names the plan's site map; on nothing, no site map:
// the File View says so.
TEST(SiteMapName, APlainStartSaysThereIsNoSiteMap)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    ASSERT_TRUE(session.Start({}));
    CTSTreeView* tree = session.Frame()->GetFileTree();
    ASSERT_TRUE(session.Pump([&] { return tree->Control().FirstRoot() != nullptr; }, 10s));
    EXPECT_EQ(tree->Control().GetText(tree->Control().FirstRoot()), "No site map");
    EXPECT_EQ(session.Frame()->GetTitle().utf8_string(), "Untitled - VARLO Tessarine");
    session.Pump([] { return false; }, 300ms);
    EXPECT_TRUE(desktoptest::SaveWindowShot(*session.Frame(), desktoptest::ArtifactFolder() + "/plain-start.png"));
}

// Out of the box (no template folder chosen), Tools > Send Mail lists the mail templates the
// program ships, each with its hint; every one has a placeholder for the pages' addresses.
TEST(SendMailTemplates, TheShippedTemplatesAreListedOutOfTheBox)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    ASSERT_EQ(std::system(VARLO_CRANDLE_PROGRAM " -RegServer"), 0);
    const fs::path site = WriteSite(session.Folder() / "alpha", "alpha");
    const fs::path map = session.Folder() / "alpha.vts";
    ASSERT_TRUE(CrawlSite(site, map));
    ASSERT_TRUE(desktoptest::OpenMap(session, map, false));
    const auto dialog = [] { return dialogtest::ShownWithId(CDlgSendMail::kTemplateId); };
    std::vector<std::string> names;
    std::string firstTips;
    ModalScript script({[&] {
                            if (!dialog())
                                return false;
                            auto* list = dynamic_cast<wxListBox*>(dialog()->FindWindow(CDlgSendMail::ID_TEMPLATES));
                            for (unsigned i = 0; i < list->GetCount(); ++i)
                                names.push_back(list->GetString(i).utf8_string());
                            firstTips = dynamic_cast<wxStaticText*>(dialog()->FindWindow(CDlgSendMail::ID_TIPS))
                                            ->GetLabel()
                                            .utf8_string();
                            return true;
                        },
                        dialogtest::KeepPicture(dialog, "send-mail-shipped-templates.png"),
                        [&] {
                            dialog()->EndModal(wxID_CANCEL);
                            return true;
                        }});
    {
        desktoptest::MenuWatch menus(*session.Frame());
        wxUIActionSimulator keys;
        ASSERT_TRUE(menus.Run(session, [&] { keys.Char('t', wxMOD_ALT); }, 'm'));
    }
    ASSERT_TRUE(session.Pump([&] { return script.finished() && !dialog(); }, 60s));
    EXPECT_EQ(names, (std::vector<std::string> {"Broken links", "Moved pages", "New pages"}));
    EXPECT_NE(firstTips.find("broken links"), std::string::npos) << firstTips;
    const std::vector<MailTemplate> shipped = ReadMailTemplates(session.Doc()->GetTemplateFolder());
    ASSERT_EQ(shipped.size(), 3u) << session.Doc()->GetTemplateFolder();
    for (const MailTemplate& mail : shipped) {
        SCOPED_TRACE(mail.name);
        EXPECT_FALSE(mail.subject.empty());
        const std::size_t percent = mail.text.find('%');
        EXPECT_NE(percent, std::string::npos);
        EXPECT_NE(mail.text.find('%', percent + 1), std::string::npos);
    }
}

}  // namespace
