// The desktop program as a user meets it, run in this process under a private Xvfb display
// with its engine in a private bus's engine server.

#include "DesktopSession.h"
#include "DialogScript.h"

#include "CMainFrame.h"
#include "CTSLDocManager.h"
#include "CTSTabViewContainer.h"
#include "CTSTreeView.h"
#include "CWorkspaceBar.h"
#include "DesktopIds.h"
#include "EngineEventHandler.h"
#include "ProfileSection.h"
#include "TSLDoc.h"

#include "CrandleClient.h"
#include "E2eSite.h"
#include "Patience.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;
using desktoptest::DesktopSession;
using desktoptest::SessionOptions;

namespace {

constexpr int kStatusMapLoaded = 7;
// The scan-parameter editor's dialog (its template number).
constexpr int kScanParametersDialogId = 201;

// The fixture map copied into the session's folder.
std::string FixtureMap(const DesktopSession& session)
{
    const fs::path copy = session.Folder() / "maps" / "sample-site.vts";
    fs::create_directories(copy.parent_path());
    fs::copy_file(fs::path(VARLO_SITEMAP_CORPUS_DIR) / "sample-site.vts", copy, fs::copy_options::overwrite_existing);
    return copy.string();
}

// The texts of the tree's top-level items.
std::vector<std::string> TopItems(CTSTreeView& tree)
{
    std::vector<std::string> texts;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree.GetFirstChild(tree.GetRootItem(), cookie); item.IsOk();
         item = tree.GetNextChild(tree.GetRootItem(), cookie))
        texts.push_back(tree.GetItemText(item).utf8_string());
    return texts;
}

// The texts of an item's children, after expanding it (which reads them from the engine).
std::vector<std::string> ChildTexts(CTSTreeView& tree, const wxTreeItemId& parent)
{
    if (parent != tree.GetRootItem())
        tree.Expand(parent);
    std::vector<std::string> texts;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk(); item = tree.GetNextChild(parent, cookie))
        texts.push_back(tree.GetItemText(item).utf8_string());
    return texts;
}

wxTreeItemId ChildNamed(CTSTreeView& tree, const wxTreeItemId& parent, const std::string& name)
{
    if (parent != tree.GetRootItem())
        tree.Expand(parent);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk(); item = tree.GetNextChild(parent, cookie))
        if (tree.GetItemText(item).utf8_string() == name)
            return item;
    return {};
}

std::uint32_t ServerOf(CTSLDoc& doc)
{
    std::uint32_t pid = 0;
    if (!doc.GetCrandle() || doc.GetCrandle()->serverProcessId(pid) != S_OK)
        return 0;
    return pid;
}

bool MapShown(DesktopSession& session)
{
    CTSLDoc* doc = session.Doc();
    CTSTreeView* tree = session.Frame() ? session.Frame()->GetFileTree() : nullptr;
    return doc && tree && doc->GetScanStatus() == kStatusMapLoaded && session.Frame()->GetGUIState() == 0 &&
           !TopItems(*tree).empty() && TopItems(*tree).front() != "No site map";
}

// Starts the program on a copy of the fixture map and waits until the map's tree is shown.
void StartWithFixtureMap(DesktopSession& session)
{
    SessionOptions options;
    options.file = FixtureMap(session);
    ASSERT_TRUE(session.Start(options));
    ASSERT_NE(session.Frame(), nullptr);
    ASSERT_TRUE(session.Pump([&] { return MapShown(session); })) << "the site map's tree did not appear";
}

}  // namespace

TEST(DesktopProgram, StartsWithItsEngineOpensAStoredMapAndShowsItsTree)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    ASSERT_NO_FATAL_FAILURE(StartWithFixtureMap(session));
    CMainFrame* frame = session.Frame();

    // The engine object lives in the engine server that the private bus started.
    CTSLDoc& doc = *session.Doc();
    const std::uint32_t server = ServerOf(doc);
    EXPECT_GT(server, 0u);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetTitle().utf8_string(), "sample-site.vts - VARLO Tessarine");

    // The tree holds what the engine lists for the site's top, and a folder's pages once it
    // is opened: the map is of a local site below /work/wt/sitemap/samples/site, and the
    // tree starts at that folder, as right after its scan, not at the folders of its path.
    EXPECT_EQ(doc.GetScanParameters().start_URI, "file:///work/wt/sitemap/samples/site/index.html");
    CTSTreeView& tree = *frame->GetFileTree();
    // The engine names the site's own folder by its path.
    EXPECT_EQ(TopItems(tree), std::vector<std::string>{"work/wt/sitemap/samples/site"});
    wxTreeItemId folder = ChildNamed(tree, tree.GetRootItem(), "work/wt/sitemap/samples/site");
    ASSERT_TRUE(folder.IsOk());
    const std::vector<std::string> pages = ChildTexts(tree, folder);
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.front(), "img");  // folders before files
    for (const char* page : {"index.html", "about.html", "contact.html", "products.html"})
        EXPECT_NE(std::find(pages.begin(), pages.end(), page), pages.end()) << page;
    EXPECT_TRUE(std::is_sorted(pages.begin() + 1, pages.end())) << "files in the order of their addresses";
    tree.SelectItem(ChildNamed(tree, folder, "index.html"));
    EXPECT_EQ(frame->GetCurrentViewIndex(), kViewScanParameters);
    EXPECT_EQ(frame->GetViewContainer()->GetPageCount(), 8u);
    EXPECT_TRUE(session.Prompts().empty());

    session.Pump([] { return false; }, std::chrono::milliseconds(300));  // let the screen catch up
    const std::string shot = desktoptest::ArtifactFolder() + "/desktop-main-window.png";
    ASSERT_TRUE(desktoptest::SaveWindowShot(*frame, shot)) << shot;
    EXPECT_GT(fs::file_size(shot), 5000u);
}

TEST(DesktopProgram, AKilledEngineServerShowsTheCrashMessageAndTheProgramGoesOnWithANewEngine)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    ASSERT_NO_FATAL_FAILURE(StartWithFixtureMap(session));
    CMainFrame& frame = *session.Frame();
    const int bindings = session.Doc()->GetBindingCount();
    const std::uint32_t first = ServerOf(*session.Doc());
    ASSERT_GT(first, 0u);

    ASSERT_EQ(::kill(static_cast<pid_t>(first), SIGKILL), 0);
    const std::string crash = "Scan error encountered. Preparing to resume...";
    bool crashShown = false;
    ASSERT_TRUE(session.Pump([&] {
        crashShown = crashShown || frame.GetStatusBar()->GetStatusText(0).utf8_string() == crash;
        return crashShown && session.Doc()->GetBindingCount() > bindings;
    })) << "status text: " << frame.GetStatusBar()->GetStatusText(0).utf8_string();
    EXPECT_EQ(frame.GetStatusBar()->GetStatusText(0).utf8_string(), crash);
    const std::uint32_t recovered = ServerOf(*session.Doc());
    EXPECT_GT(recovered, 0u);
    EXPECT_NE(recovered, first);
    // The new engine has no site map: neither has the document, and the tree says so.
    EXPECT_EQ(session.Doc()->GetScanStatus(), 0);
    EXPECT_EQ(TopItems(*frame.GetFileTree()), std::vector<std::string>{"No site map"});
    session.Pump([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(desktoptest::SaveWindowShot(frame, desktoptest::ArtifactFolder() + "/desktop-after-engine-crash.png"));

    // The program stays usable: a new document gets an engine of its own that answers (New
    // opens the scan-parameter editor, which is cancelled here).
    dialogtest::ModalScript cancelEditor({[] {
        wxDialog* editor = dialogtest::ShownWithId(kScanParametersDialogId);
        if (editor)
            editor->EndModal(wxID_CANCEL);
        return editor != nullptr;
    }});
    wxCommandEvent fileNew(wxEVT_MENU, wxID_NEW);
    frame.ProcessWindowEvent(fileNew);
    ASSERT_TRUE(session.Pump([&] { return session.Doc() && session.Doc()->GetCrandle() && cancelEditor.finished(); }));
    CTSLDoc& fresh = *session.Doc();
    int status = -1;
    EXPECT_EQ(fresh.GetCrandle()->call([](auto& e) { return e.GetScanStatus(); }, status), S_OK);
    EXPECT_EQ(status, 0);
    EXPECT_GT(ServerOf(fresh), 0u);
    EXPECT_EQ(TopItems(*frame.GetFileTree()), std::vector<std::string>{"No site map"});
    EXPECT_TRUE(session.Prompts().empty());
    EXPECT_TRUE(frame.IsShown());
}

// A site map opened by name is named after the scan-plan file beside it and goes into the
// recent files under that name.
// "varlo-desktop sample-site.vts" run in the map's folder: the engine server works in a
// folder of its own, so the name reaches it as an absolute path.
TEST(DesktopProgram, AMapNamedRelativeToTheWorkingFolderOpens)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    const fs::path map = FixtureMap(session);
    struct WorkingFolder {
        fs::path before = fs::current_path();
        ~WorkingFolder()
        {
            std::error_code error;
            fs::current_path(before, error);
        }
    } restore;
    fs::current_path(map.parent_path());
    SessionOptions options;
    options.file = map.filename().string();
    ASSERT_TRUE(session.Start(options));
    ASSERT_NE(session.Frame(), nullptr);
    const bool shown = session.Pump([&] { return MapShown(session); });
    std::string prompts;
    for (const std::string& prompt : session.Prompts())
        prompts += prompt + "\n";
    ASSERT_TRUE(shown) << "the site map's tree did not appear\n" << prompts;
    EXPECT_EQ(prompts, "");
    EXPECT_EQ(session.Frame()->GetTitle().utf8_string(), "sample-site.vts - VARLO Tessarine");

    session.Pump([] { return false; }, std::chrono::milliseconds(300));  // let the screen catch up
    const std::string shot = desktoptest::ArtifactFolder() + "/desktop-relative-map.png";
    ASSERT_TRUE(desktoptest::SaveWindowShot(*session.Frame(), shot)) << shot;
}

TEST(DesktopProgram, ASiteMapOpenedByNameIsNamedAfterItsScanPlan)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    ASSERT_TRUE(session.Start({}));
    const std::string map = FixtureMap(session);
    CTSLDocManager& documents = *session.App().GetDocManager();
    ASSERT_NE(documents.OpenPath(wxString::FromUTF8(map)), nullptr);
    ASSERT_TRUE(session.Pump([&] { return MapShown(session); }));
    const std::string plan = map.substr(0, map.size() - 4) + ".spln";
    // The title names the map; File > Save writes the scan plan beside it.
    EXPECT_EQ(session.Frame()->GetTitle().utf8_string(), "sample-site.vts - VARLO Tessarine");
    EXPECT_EQ(documents.GetCurrentDocument()->GetFilename().utf8_string(), plan);
    ASSERT_GE(documents.GetFileHistory()->GetCount(), 1u);
    EXPECT_EQ(documents.GetFileHistory()->GetHistoryFile(0).utf8_string(), plan);
    EXPECT_EQ(documents.GetDocumentsVector().size(), 1u);
}

namespace {

// Lets the engine's events that end the scan's follow-up run inside the handler of the event
// that ended the scan: the save's event arrives while the program's start-up still runs the
// scan's status window, as it does when the program's thread is slow (a busy machine).
class FollowUpInsideStatusWindow : public wxEventFilter {
public:
    FollowUpInsideStatusWindow() { wxEvtHandler::AddFilter(this); }
    ~FollowUpInsideStatusWindow() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if (m_bInside || m_bDone || event.GetEventType() != wxEVT_ASYNC_METHOD_CALL)
            return Event_Skip;
        m_bInside = true;
        static_cast<wxAsyncMethodCallEvent&>(event).Execute();
        const auto* frame = dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow());
        if (frame && frame->GetGUIState() == CEngineEventHandler::kStateScanEnded) {
            // The scan has ended and its map is being saved: the rest of the run happens here.
            m_bDone = true;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60 * testsupport::kPatienceFactor);
            while (CTSLApp::ProcessExitCode() < 0 && std::chrono::steady_clock::now() < deadline) {
                wxTheApp->ProcessPendingEvents();
                wxMilliSleep(10);
            }
            endedInside = CTSLApp::ProcessExitCode() >= 0;
        }
        m_bInside = false;
        return Event_Processed;
    }
    bool endedInside = false;

private:
    bool m_bInside = false;
    bool m_bDone = false;
};

// Where the command-line runs save their site map.
fs::path RunMap(const DesktopSession& session)
{
    return session.Folder() / "Maps" / "Site.vts";
}

// A command-line run that scans the fixture site from its folder, saves the map and ends
// with the result code.
SessionOptions CommandLineScan(const DesktopSession& session)
{
    const fs::path plan = session.Folder() / "Site Plan.spln";
    testsupport::writeFile(plan, "<?xml version=\"1.0\" encoding=\"ISO8859-1\"?>\n<SPLN><site_map></site_map>"
                                 "<do_report>0</do_report><do_save_map>0</do_save_map><startup_parameters>"
                                 "<home_page_type>2</home_page_type><start_URI>file://" +
                                     (testsupport::e2eSite::folder() / "index.html").string() +
                                     "</start_URI></startup_parameters></SPLN>\n");
    SessionOptions options;
    options.arguments = {"-scan:" + plan.string(), "-savemap:" + RunMap(session).string(), "-ratcodes"};
    return options;
}

}  // namespace

// A run whose scan, save and end all come while the start-up still runs (the scan's status
// window runs its own loop) ends the program from the start-up: it never enters a main loop
// that nothing would end.
TEST(DesktopProgram, ACommandLineRunThatEndsWhileStartingEndsTheProgramWithItsResultCode)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    const SessionOptions options = CommandLineScan(session);
    const fs::path map = RunMap(session);
    bool started = true;
    bool endedInside = false;
    {
        FollowUpInsideStatusWindow inside;
        started = session.Start(options);
        endedInside = inside.endedInside;
    }
    ASSERT_TRUE(endedInside) << "the run did not end inside the status window; exit code "
                             << CTSLApp::ProcessExitCode();
    EXPECT_FALSE(started) << "the start-up went on to the main loop of a run that has ended";
    EXPECT_EQ(session.Frame(), nullptr);
    // The fixture site has problems.
    EXPECT_EQ(CTSLApp::ProcessExitCode(), 0);
    EXPECT_TRUE(fs::exists(map));
    EXPECT_TRUE(session.Prompts().empty());
}

TEST(DesktopProgram, AScanOfTheCommandLineRunsInItsWindowStoresTheMapAndEndsWithTheResultCode)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    const SessionOptions options = CommandLineScan(session);
    const fs::path map = RunMap(session);
    // On a slow machine the run may end before the start-up is over; the start-up then ends
    // the program itself.
    const bool started = session.Start(options);
    ASSERT_TRUE(started || CTSLApp::ProcessExitCode() >= 0) << ::testing::PrintToString(session.App().UnshownPrompts());
    EXPECT_TRUE(session.App().m_bQuitWhenDone);
    EXPECT_FALSE(session.App().m_bShowReports);
    ASSERT_TRUE(session.Pump([] { return CTSLApp::ProcessExitCode() >= 0; }, std::chrono::seconds(20)))
        << "the run did not end; scan status " << (session.Doc() ? session.Doc()->GetScanStatus() : -1) << ", state "
        << session.Frame()->GetGUIState() << ", start " << (session.Doc() ? session.Doc()->GetScanParameters().start_URI : "")
        << ", prompts " << session.Prompts().size() << " " << session.App().UnshownPrompts().size()
        << (session.App().UnshownPrompts().empty() ? "" : session.App().UnshownPrompts().front());
    // The fixture site has problems.
    EXPECT_EQ(CTSLApp::ProcessExitCode(), 0);
    EXPECT_TRUE(fs::exists(map));
    EXPECT_TRUE(session.Prompts().empty());
}
