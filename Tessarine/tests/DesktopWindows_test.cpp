// The main frame's windows and the start-up's prompts, under the private display.

#include "DesktopSession.h"

#include "CAboutDialog.h"
#include "CMainFrame.h"
#include "CStaticLink.h"
#include "CTSLDocManager.h"
#include "CTSTabViewContainer.h"
#include "CWorkspaceBar.h"
#include "DesktopIds.h"
#include "ProfileSection.h"
#include "TSLCommandLineInfo.h"
#include "TSLDoc.h"

#include "PathHelpers.h"
#include "ShellCommands.h"
#include "TestEnvironment.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using desktoptest::DesktopSession;
using desktoptest::SessionOptions;

using desktoptest::WriteRecordingOpener;

// With no engine to bind, the first document's fatal messages are recorded, never shown,
// in a run that is unattended or hidden, and the program ends with the code of an
// unattended failure instead of a result code.
TEST(DesktopStartUp, AnUnattendedOrHiddenRunWithoutAnEngineShowsNoPromptAndEndsWithItsOwnCode)
{
    SKIP_WITHOUT_DISPLAY();
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "unattended");
        DesktopSession session;
        SessionOptions options;
        options.registerEngine = false;
        options.unattended = !hidden;
        options.hidden = hidden;
        EXPECT_FALSE(session.Start(options));
        EXPECT_FALSE(session.App().MayShowPrompts());
        const std::vector<std::string>& unshown = session.App().UnshownPrompts();
        ASSERT_FALSE(unshown.empty());
        EXPECT_NE(unshown.back().find("Failed to setup scanner! Exiting"), std::string::npos) << unshown.back();
        EXPECT_EQ(CTSLApp::ProcessExitCode(), kUnattendedFatalExitCode);
        EXPECT_EQ(session.Frame(), nullptr);
    }
}

TEST(DesktopStartUp, AnAttendedRunThatIsShownMayPrompt)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    ASSERT_TRUE(session.Start({}));
    EXPECT_TRUE(session.App().MayShowPrompts());
    EXPECT_TRUE(session.App().UnshownPrompts().empty());
    EXPECT_TRUE(session.Frame()->IsShown());
    EXPECT_EQ(session.Frame()->GetTitle().utf8_string(), "Untitled - VARLO Tessarine");
}

// Every start registers the program's file types and its folder; a document's path with
// blanks or quotes stays one argument of the registered open command.
TEST(DesktopStartUp, RegistersTheFileTypesAndTheInstallFolder)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    ASSERT_TRUE(session.Start({}));
    std::string folder = GetAppFolder();
    for (const char* extension : {".vts", ".spln"}) {
        std::string program;
        std::vector<std::string> arguments = {"/tmp/my maps/a \"b\".vts"};
        ASSERT_TRUE(GetFileTypeCommand(extension, program, arguments, false)) << extension;
        EXPECT_EQ(program, folder + "varlo-desktop");
        EXPECT_EQ(arguments, std::vector<std::string>{"/tmp/my maps/a \"b\".vts"});
    }
    std::unique_ptr<platform::registry::Key> key;
    ASSERT_EQ(platform::registry::Key::open(platform::registry::Root::CurrentUser, "Software\\Classes\\.vts",
                                            platform::registry::Access::Read, key),
              platform::registry::Status::Ok);
    std::string type;
    ASSERT_EQ(key->readString("", type), platform::registry::Status::Ok);
    EXPECT_EQ(type, "VARLOTessarine.SiteMap");
    ASSERT_EQ(platform::registry::Key::open(platform::registry::Root::LocalMachine,
                                            "Software\\Morvane Software\\Morvane Test\\8",
                                            platform::registry::Access::Read, key),
              platform::registry::Status::Ok);
    std::string installed;
    ASSERT_EQ(key->readString("Install Directory", installed), platform::registry::Status::Ok);
    folder.pop_back();
    EXPECT_EQ(installed, folder);
}

// The placement the profile keeps is applied at start-up and written back on close with the
// workspace bar's width; a first start fills the display's work area.
TEST(MainFrame, KeepsItsPlacementAndTheWorkspaceBarsWidthInTheProfile)
{
    SKIP_WITHOUT_DISPLAY();
    {
        DesktopSession session;
        ASSERT_TRUE(session.Start({}));
        EXPECT_EQ(session.Frame()->GetRect(), wxRect(0, 0, 1280, 800));
        session.Frame()->SetSize(40, 30, 900, 600);
        session.Pump([] { return false; }, std::chrono::milliseconds(300));
        session.Close();
        const ProfileSection settings = ProfileSection::ForReading("Settings");
        EXPECT_EQ(settings.GetString("WindowPos"), "0,1,0,0,0,0,40,30,940,630");
        EXPECT_GT(settings.GetInt("FileViewWidth", 0), 50);

        ProfileSection::ForWriting("Settings").WriteString("WindowPos", "2,3,0,0,0,0,100,50,900,650");
        ASSERT_TRUE(session.Start({}));
        EXPECT_EQ(session.Frame()->GetRect(), wxRect(100, 50, 800, 600));
        EXPECT_FALSE(session.Frame()->IsMaximized());
        session.Close();

        // A text that is not ten numbers leaves the window where it was made.
        ProfileSection::ForWriting("Settings").WriteString("WindowPos", "100,50,900");
        ASSERT_TRUE(session.Start({}));
        EXPECT_EQ(session.Frame()->GetSize(), wxSize(1000, 700));
    }
}

// The Web Services View and the Web Methods tab come forward together; the File View brings
// back the tab that was current before.
TEST(MainFrame, TheWorkspaceBarAndTheViewTabsAreCoupled)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    ASSERT_TRUE(session.Start({}));
    CMainFrame& frame = *session.Frame();
    CTSTabViewContainer& views = *frame.GetViewContainer();
    CTSTabViewContainer& bar = *frame.GetWorkspaceBar()->GetContainer();

    views.OnSelChange(kViewList);
    EXPECT_EQ(frame.GetCurrentViewIndex(), kViewList);
    bar.OnSelChange(1);
    EXPECT_EQ(frame.GetCurrentViewIndex(), kViewWebMethods);
    EXPECT_EQ(bar.GetSelection(), 1);
    bar.OnSelChange(0);
    EXPECT_EQ(frame.GetCurrentViewIndex(), kViewList);
    EXPECT_EQ(bar.GetSelection(), 0);

    views.OnSelChange(kViewWebMethods);
    EXPECT_EQ(bar.GetSelection(), 1);
    views.OnSelChange(kViewPage);
    EXPECT_EQ(bar.GetSelection(), 0);
    EXPECT_EQ(frame.GetCurrentViewIndex(), kViewPage);

    // Next and previous view wrap around the eight tabs.
    wxCommandEvent next(wxEVT_MENU, ID_NEXT_VIEW);
    wxCommandEvent previous(wxEVT_MENU, ID_PREV_VIEW);
    views.ActivatePage(kViewWebMethods);
    frame.ProcessWindowEvent(next);
    EXPECT_EQ(frame.GetCurrentViewIndex(), kViewScanParameters);
    frame.ProcessWindowEvent(previous);
    EXPECT_EQ(frame.GetCurrentViewIndex(), kViewWebMethods);
    EXPECT_FALSE(views.ActivatePage(8));
    EXPECT_EQ(frame.GetView(6), views.GetPage(6));
    EXPECT_EQ(frame.GetView(9), nullptr);

    // The workspace bar is shown and hidden from the View menu.
    wxCommandEvent toggle(wxEVT_MENU, ID_VIEW_WORKSPACE);
    frame.ProcessWindowEvent(toggle);
    EXPECT_FALSE(frame.GetDockManager().GetPane("workspace").IsShown());
    frame.ProcessWindowEvent(toggle);
    EXPECT_TRUE(frame.GetDockManager().GetPane("workspace").IsShown());
}

// A link opens its target with the desktop's opener and turns to the visited colour; when
// the opener cannot run it stays unvisited.
TEST(AboutBox, ItsLinksOpenWithTheDesktopsOpener)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    ASSERT_TRUE(session.Start({}));
    ProfileSection::ForWriting("Settings").WriteString("WebPage", "https://site.example/varlo");
    CAboutDialog about(session.Frame(), CAboutDialog::kAbout);
    ASSERT_NE(about.WebLink(), nullptr);
    EXPECT_EQ(about.WebLink()->Link(), "https://site.example/varlo");
    EXPECT_EQ(about.FindWindow(1008)->GetSize(), wxSize(72, 72));
    about.Show();
    session.Pump([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(desktoptest::SaveWindowShot(about, desktoptest::ArtifactFolder() + "/desktop-about-box.png"));

    testsupport::TempDir bin;
    const fs::path opened = WriteRecordingOpener(bin);
    {
        testsupport::ScopedEnv path("PATH", bin.path().string());
        CStaticLink& link = *about.WebLink();
        EXPECT_EQ(link.GetForegroundColour(), CStaticLink::kUnvisitedColour);
        EXPECT_TRUE(link.Open());
        EXPECT_TRUE(link.IsVisited());
        EXPECT_EQ(link.GetForegroundColour(), CStaticLink::kVisitedColour);
        ASSERT_TRUE(session.Pump([&] { return fs::exists(opened) && fs::file_size(opened) > 0; },
                                 std::chrono::seconds(10)));
        EXPECT_EQ(testsupport::readFile(opened), "https://site.example/varlo\n");
    }
    {
        testsupport::ScopedEnv path("PATH", (bin / "empty").string());
        EXPECT_FALSE(about.MailLink()->Open());
        EXPECT_FALSE(about.MailLink()->IsVisited());
        EXPECT_EQ(about.MailLink()->GetForegroundColour(), CStaticLink::kUnvisitedColour);
    }
    about.Destroy();

    // The usage form shows the command line's switches in a fixed-width font: each switch
    // the command line accepts, debug switches too, starts a line with its "-".
    CAboutDialog usage(session.Frame(), CAboutDialog::kUsage, GetUsageText());
    auto* text = dynamic_cast<wxTextCtrl*>(usage.FindWindow(1021));
    ASSERT_NE(text, nullptr);
    const std::string shown = "\n" + text->GetValue().utf8_string();
    for (const std::string& word : CTSLCommandLineInfo::SwitchWords())
        EXPECT_NE(shown.find("\n-" + word), std::string::npos) << word << "\n" << shown;
    EXPECT_TRUE(text->GetFont().IsFixedWidth());
    usage.Destroy();
}

// Help opens the help pages with the desktop's opener, at the section of the current view.
TEST(MainFrame, HelpOpensThePagesAtTheCurrentViewsSection)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    ASSERT_TRUE(session.Start({}));
    testsupport::TempDir bin;
    const fs::path opened = WriteRecordingOpener(bin);
    testsupport::ScopedEnv path("PATH", bin.path().string());
    session.Frame()->GetViewContainer()->ActivatePage(kViewSiteProperties);
    wxCommandEvent help(wxEVT_MENU, wxID_HELP_CONTENTS);
    session.Frame()->ProcessWindowEvent(help);
    ASSERT_TRUE(session.Pump([&] { return fs::exists(opened) && fs::file_size(opened) > 0; }, std::chrono::seconds(10)));
    const std::string address = testsupport::readFile(opened);
    EXPECT_EQ(address.rfind("file:///", 0), 0u) << address;
    EXPECT_TRUE(address.ends_with("/help/index.html#site-properties\n")) << address;
    EXPECT_TRUE(session.Prompts().empty());
}

// A report whose opener fails (a browser that will not start) is not lost silently: the
// user is told which report could not be shown and why.
TEST(MainFrame, AReportTheOpenerCannotShowIsNamedWithTheReason)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    ASSERT_TRUE(session.Start({}));
    testsupport::TempDir bin;
    testsupport::writeFile(bin / "xdg-open", "#!/bin/sh\necho 'no web browser could be started' >&2\nexit 3\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    testsupport::ScopedEnv path("PATH", bin.path().string());
    // Reports go to the desktop's browser by the Preferences' choice.
    ASSERT_TRUE(ProfileSection::ForWriting("Settings").WriteInt("UseIntegratedBrowserForReports", 0));
    session.Doc()->OnViewReport();
    ASSERT_TRUE(session.Pump([&] { return !session.Prompts().empty(); }, std::chrono::seconds(60)))
        << "the failure was not shown";
    const std::string prompt = session.Prompts().front();
    EXPECT_EQ(prompt.rfind("The report file://", 0), 0u) << prompt;
    EXPECT_NE(prompt.find(" could not be shown: xdg-open ended with exit status 3: no web browser could be started"),
              std::string::npos)
        << prompt;
}

// The window does not close while the engine is busy or the frame waits for an operation;
// the user is told why. A stopped scan lets it close.
TEST(MainFrame, RefusesToCloseWhileTheEngineIsBusy)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    ASSERT_TRUE(session.Start({}));
    CMainFrame* frame = session.Frame();
    struct Case {
        int status;
        int guiState;
    };
    for (const Case& busy : {Case{2, 0}, Case{6, 0}, Case{0, 2}}) {
        session.Doc()->SetScanStatus(busy.status);
        frame->SetGUIState(busy.guiState);
        EXPECT_FALSE(frame->Close(false)) << busy.status << "/" << busy.guiState;
        session.Pump([] { return false; }, std::chrono::milliseconds(100));
        ASSERT_EQ(session.Frame(), frame);
        ASSERT_FALSE(session.Prompts().empty());
        EXPECT_NE(session.Prompts().back().find("busy"), std::string::npos) << session.Prompts().back();
    }
    const std::size_t prompts = session.Prompts().size();
    frame->SetGUIState(0);
    session.Doc()->SetScanStatus(5);
    EXPECT_TRUE(frame->Close(false));
    EXPECT_TRUE(session.Pump([&] { return session.Frame() == nullptr; }, std::chrono::seconds(10)));
    EXPECT_EQ(session.Prompts().size(), prompts);
}

TEST(MainFrame, FindMenuItemSearchesSubmenusDepthFirst)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    ASSERT_TRUE(session.Start({}));
    wxMenuBar* bar = session.Frame()->GetMenuBar();
    wxMenu* owner = nullptr;
    wxMenu* view = bar->GetMenu(static_cast<size_t>(bar->FindMenu("View")));
    EXPECT_EQ(FindMenuItem(view, ID_PREV_VIEW, owner), 3);
    EXPECT_EQ(owner, view);

    wxMenu outer;
    outer.Append(1, "one");
    auto* inner = new wxMenu;
    inner->Append(2, "two");
    inner->Append(3, "three");
    outer.AppendSubMenu(inner, "more");
    EXPECT_EQ(FindMenuItem(&outer, 3, owner), 1);
    EXPECT_EQ(owner, inner);
    EXPECT_EQ(FindMenuItem(&outer, 1, owner), 0);
    EXPECT_EQ(owner, &outer);
    EXPECT_EQ(FindMenuItem(&outer, 99, owner), -1);
    EXPECT_EQ(owner, nullptr);
}

// A dropped scan plan or site map opens while the Scan Parameters tab is current; other
// files, and drops on other tabs, change nothing.
TEST(MainFrame, ADroppedSiteMapOpensOnTheScanParametersTabOnly)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    ASSERT_TRUE(session.Start({}));
    CMainFrame& frame = *session.Frame();
    const fs::path map = session.Folder() / "dropped.vts";
    fs::copy_file(fs::path(VARLO_SITEMAP_CORPUS_DIR) / "sample-site.vts", map);
    const fs::path text = session.Folder() / "notes.txt";
    testsupport::writeFile(text, "notes");
    wxDocument* before = session.App().GetDocManager()->GetCurrentDocument();
    auto drop = [&](std::vector<wxString> files) {
        wxDropFilesEvent event(wxEVT_DROP_FILES, static_cast<int>(files.size()), new wxString[files.size()]);
        for (std::size_t i = 0; i < files.size(); ++i)
            event.GetFiles()[i] = files[i];
        frame.ProcessWindowEvent(event);
        session.Pump([] { return false; }, std::chrono::milliseconds(200));
    };
    drop({wxString::FromUTF8(text.string()), wxString::FromUTF8(map.string())});  // only the first counts
    EXPECT_EQ(session.App().GetDocManager()->GetCurrentDocument(), before);
    frame.GetViewContainer()->ActivatePage(kViewList);
    drop({wxString::FromUTF8(map.string())});
    EXPECT_EQ(session.App().GetDocManager()->GetCurrentDocument(), before);
    frame.GetViewContainer()->ActivatePage(kViewScanParameters);
    drop({wxString::FromUTF8(map.string())});
    ASSERT_TRUE(session.Pump([&] { return session.Doc() && session.Doc()->GetScanStatus() == 7; }));
    EXPECT_EQ(session.App().GetDocManager()->GetCurrentDocument()->GetFilename().utf8_string(), map.string());
}
