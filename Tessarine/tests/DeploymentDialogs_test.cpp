// Deployment from the desktop under Xvfb: the Tools menu's Deploy over a scanned local site
// to a real FTP server (pyftpdlib), through the deployment dialog and the FTP problem dialog
// when one file cannot be written on the server; pictures of both dialogs are kept.

#include "DesktopSession.h"
#include "DialogScript.h"

#include "CDlgDeploy.h"
#include "CDlgFtpProblem.h"
#include "CMainFrame.h"
#include "CTSTreeView.h"
#include "FtpCommands.h"
#include "TSLDoc.h"
#include "UserInput.h"

#include "LoopbackPeers.h"
#include "NginxPeer.h"
#include "SiteStatistics.h"
#include "Uri.h"
#include "TestEnvironment.h"
#include "com/ClassRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <wx/timer.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desktoptest::DesktopSession;
using dialogtest::Click;
using dialogtest::KeepPicture;
using dialogtest::ModalScript;
using dialogtest::ShownWithId;

// Reads the whole file in binary mode, so two results compare byte for byte. A file that cannot be
// opened gives an empty string, which never equals one of the non-empty pages this test writes, so
// a page missing on the server shows up as a mismatch.
std::string DeployedBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the parent folders first, so a name such as news/today.html needs no preparation, and
// replaces a file that already exists. The stream is a temporary and closes at the end of its
// statement, so the text is written out before the caller goes on.
void WriteDeployPage(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(DesktopDeployment, MarkedFilesGoToTheServerAndARefusedOneIsNamedAndRetried)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    ASSERT_TRUE(session.Start({}));
    ASSERT_EQ(platform::com::RegisterInprocServer(VSFTPINFO_LIBRARY), S_OK);
    testsupport::TempDir site;
    // The start page links to all three other pages, so the scan can reach each of them from here.
    // It is never marked for deployment itself.
    WriteDeployPage(site / "index.html", "<html><body><a href=\"about.html\">a</a> <a href=\"news/today.html\">n</a> "
                                         "<a href=\"contact.html\">c</a></body></html>");
    for (const char* name : {"about.html", "contact.html", "news/today.html"})
        WriteDeployPage(site / name, "<html><body>" + std::string(name) + "</body></html>");

    CMainFrame& frame = *session.Frame();
    CTSLDoc* doc = session.Doc();
    TStartupParameters& parameters = doc->GetScanParameters();
    parameters.start_URI = "file://" + (site / "index.html").string();
    parameters.DeriveHomePageType();
    parameters.num_scanning_threads = 2;
    doc->SetPostScanActions(0);
    // Queued instead of called, so the scan starts from the event loop that the Pump below runs.
    session.App().CallAfter([doc] { doc->OnScanStart(); });
    // A complete status alone is not enough: the GUI state must be back at 0 and the status window
    // closed, so that marking and the menu do not meet a scan still winding up.
    ASSERT_TRUE(session.Pump([&] {
        return doc->GetScanStatus() == CTSLDoc::kScanComplete && frame.GetGUIState() == 0 && !doc->IsScanStatusShown();
    }, 120s));
    doc->GetURIs();

    loopback::FtpPeer ftp("deployer", "pa55-Word!");
    // The port is known only once the FTP peer exists, so the address is put together here. The
    // start path below corresponds to the folder "site" under the peer's root, where the uploaded
    // files are read back at the end.
    parameters.ftp_server = "127.0.0.1:" + std::to_string(ftp.port());
    parameters.ftp_username = "deployer";
    parameters.ftp_password = "pa55-Word!";
    parameters.ftp_strting_path = "/site";
    // The server cannot write contact.html: a folder stands in its place.
    fs::create_directories(ftp.root() / "site" / "contact.html");
    // The pages are rewritten after the scan, so what arrives on the server must be the changed
    // text on disk. Marks are keyed by file URI, the same form the tree lookup and the check of
    // the remaining marks use.
    for (const char* name : {"about.html", "contact.html", "news/today.html"}) {
        WriteDeployPage(site / name, "<html><body>changed " + std::string(name) + "</body></html>");
        frame.SetDeploymentMark("file://" + (site / name).string(), true);
    }
    ASSERT_EQ(doc->DeploymentMarks().size(), 3u);
    // The File View's picture of each file: marked, or a plain page.
    CTSTreeView& tree = *frame.GetFileTree();
    // A page without a tree item gives -1, so a missing node is told apart from one with a plain
    // or marked icon.
    const auto picture = [&](const char* name) {
        const TreeItem item = tree.Logic().SelectItemForNode("file://" + (site / name).string());
        return item ? tree.Control().GetImage(item) : -1;
    };
    for (const char* name : {"about.html", "contact.html", "news/today.html"})
        EXPECT_EQ(picture(name), kIconMarkedFile) << name;

    // Both dialogs are looked up afresh on every call, as they come and go while the script runs;
    // a stored pointer could outlive its window.
    const auto deployDialog = [] { return ShownWithId(CDlgDeploy::kTemplateId); };
    const auto problemDialog = [] { return ShownWithId(CDlgFtpProblem::kTemplateId); };
    // Filled in by the script steps while the dialogs are up and checked only after they have
    // closed. They are declared before the script because its steps hold references to them.
    std::string destination, count, problem;
    std::set<std::string> marksDuringProblem;
    std::vector<int> picturesDuringProblem;
    // The steps run in order, and one that returns false has not done its work yet. The steps that
    // use a dialog without testing for it rely on the KeepPicture step before them having found it
    // on screen.
    ModalScript script({KeepPicture(deployDialog, "deploy-dialog.png"),
                        [&] {
                            destination = dynamic_cast<wxStaticText*>(deployDialog()->FindWindow(CDlgDeploy::ID_DEPLOY_DESTINATION))
                                              ->GetLabel()
                                              .utf8_string();
                            count = dynamic_cast<wxStaticText*>(deployDialog()->FindWindow(CDlgDeploy::ID_DEPLOY_COUNT))
                                        ->GetLabel()
                                        .utf8_string();
                            Click(deployDialog(), wxID_OK);
                            return true;
                        },
                        KeepPicture(problemDialog, "ftp-problem-dialog.png"),
                        [&] {
                            // Message, marks and icons are taken before the retry is clicked,
                            // since the retry clears the last mark and its icon.
                            problem = dialogtest::TextOf(problemDialog(), CDlgFtpProblem::ID_PROBLEM_MESSAGE);
                            marksDuringProblem = doc->DeploymentMarks();
                            for (const char* name : {"about.html", "contact.html", "news/today.html"})
                                picturesDuringProblem.push_back(picture(name));
                            // The user clears the way on the server, then retries.
                            fs::remove(ftp.root() / "site" / "contact.html");
                            // The folder must be gone before this click, or the retry would run
                            // into it again. It is still empty, which fs::remove requires of a
                            // folder.
                            Click(problemDialog(), wxID_OK);
                            return true;
                        },
                        [&] {
                            // No KeepPicture step precedes this one, so it waits for the
                            // deployment dialog itself.
                            if (!deployDialog())
                                return false;
                            Click(deployDialog(), wxID_OK);
                            return true;
                        }});
    // Tools > Deploy Marked Files from the keyboard (Alt+T, D).
    {
        desktoptest::MenuWatch menus(frame);
        wxUIActionSimulator keys;
        ASSERT_TRUE(menus.Run(session, [&] { keys.Char('t', wxMOD_ALT); }, 'd'));
    }
    // Empty marks are part of the condition because the script can finish before the retried
    // contact.html has gone through.
    const bool ended = session.Pump([&] { return script.finished() && !deployDialog() && !problemDialog() &&
                                                 doc->DeploymentMarks().empty(); }, 120s);
    // The condition is never true, so this simply runs the event loop for 300 ms and lets late
    // events arrive before the outcome is checked.
    session.Pump([] { return false; }, 300ms);
    ASSERT_TRUE(ended) << problem;

    EXPECT_EQ(destination, "Destination: 127.0.0.1:" + std::to_string(ftp.port()) + "/site");
    EXPECT_EQ(count, "3 files are marked for deployment.");
    EXPECT_NE(problem.find("could not transfer 1 file:"), std::string::npos) << problem;
    EXPECT_NE(problem.find("contact.html"), std::string::npos) << problem;
    // With three files marked, only the refused one is left here: its failure did not keep the
    // other two from being transferred.
    EXPECT_EQ(marksDuringProblem, std::set<std::string>{"file://" + (site / "contact.html").string()});
    // The deployed files lose their mark in the File View as well; the refused one keeps it
    // until its retry went through.
    EXPECT_EQ(picturesDuringProblem, (std::vector<int> {kIconFile, kIconMarkedFile, kIconFile}));
    for (const char* name : {"about.html", "contact.html", "news/today.html"})
        EXPECT_EQ(picture(name), kIconFile) << name;
    session.Pump([] { return false; }, 300ms);
    EXPECT_TRUE(desktoptest::SaveWindowShot(frame, desktoptest::ArtifactFolder() + "/deployment-done-file-view.png"));
    // For contact.html this also shows that a real file now stands where the folder was.
    for (const char* name : {"about.html", "contact.html", "news/today.html"})
        EXPECT_EQ(DeployedBytes(ftp.root() / "site" / name), DeployedBytes(site / name)) << name;
    // Fatal on purpose: calling back() on an empty list would be undefined.
    ASSERT_FALSE(session.Prompts().empty());
    EXPECT_NE(session.Prompts().back().find("The marked files were deployed."), std::string::npos)
        << session.Prompts().back();
}

// Smart Rescan from the Scan menu after the loopback site changed (a page edited, one added,
// one removed): the document passes 10 with the status window up, then 3 with it closed, and
// the map counts as a full scan of the changed site does.
TEST(DesktopSmartRescan, AChangedSiteIsRescannedWithTheStatusWindowAndMatchesAFullScan)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    ASSERT_TRUE(session.Start({}));
    testsupport::TempDir www;
    auto stamp = fs::file_time_type::clock::now();
    // Every write is stamped 5 seconds after the one before, however fast the test runs. The first
    // index.html gets +5 s, a.html +10 s and gone.html +15 s; the edited index.html then gets +20
    // s, a difference that survives HTTP dates, which count whole seconds.
    const auto write = [&](const std::string& name, const std::string& text) {
        WriteDeployPage(www / name, text);
        stamp += 5s;
        fs::last_write_time(www / name, stamp);
    };
    write("index.html", "<html><body><a href=\"a.html\">a</a> <a href=\"gone.html\">g</a></body></html>");
    write("a.html", "<html><body>a</body></html>");
    write("gone.html", "<html><body>gone</body></html>");
    loopback::NginxPeer::Options options;
    options.root = www.path();
    loopback::NginxPeer nginx(options);

    CMainFrame& frame = *session.Frame();
    CTSLDoc* doc = session.Doc();
    const auto scanned = [&] {
        return doc->GetScanStatus() == CTSLDoc::kScanComplete && frame.GetGUIState() == 0 && !doc->IsScanStatusShown();
    };
    TStartupParameters& parameters = doc->GetScanParameters();
    parameters.start_URI = nginx.url("/index.html");
    parameters.DeriveHomePageType();
    parameters.num_scanning_threads = 2;
    doc->SetPostScanActions(0);
    session.App().CallAfter([doc] { doc->OnScanStart(); });
    ASSERT_TRUE(session.Pump(scanned, 120s));

    // The link to gone.html is dropped along with the file, while missing.html is linked but never
    // written, so the changed site has a broken link.
    write("index.html", "<html><body><a href=\"a.html\">a</a> <a href=\"added.html\">n</a> "
                        "<a href=\"missing.html\">m</a></body></html>");
    write("added.html", "<html><body>added <a href=\"a.html\">a</a></body></html>");
    fs::remove(www / "gone.html");

    // The states and the window as the user sees them, read inside the modal loops too.
    std::vector<int> states;
    bool windowWhileRescanning = false;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Only changes are recorded: readings of 10, 10, 3, 3 become {10, 3}.
        if (states.empty() || states.back() != doc->GetScanStatus())
            states.push_back(doc->GetScanStatus());
        if (doc->GetScanStatus() == CTSLDoc::kSmartRescanRunning && doc->IsScanStatusShown())
            windowWhileRescanning = true;
    });
    watch.Start(5);
    // Queued so that the command runs inside the Pump below, with the timer already started, even
    // if its handler opens a modal loop.
    session.App().CallAfter([&frame] {
        wxCommandEvent command(wxEVT_MENU, ID_SMART_RESCAN);
        frame.ProcessWindowEvent(command);
    });
    // The first scan has already left the document in the scanned state, so that test alone could
    // pass before the rescan begins. Requiring a second recorded state rules this out.
    ASSERT_TRUE(session.Pump([&] { return !states.empty() && states.back() == CTSLDoc::kScanComplete &&
                                          states.size() > 1 && scanned(); }, 120s));
    // Stopped before the full scan below, whose states would otherwise be added to the list.
    watch.Stop();
    EXPECT_EQ(states.front(), CTSLDoc::kSmartRescanRunning) << ::testing::PrintToString(states);
    EXPECT_TRUE(windowWhileRescanning);
    // The streamed part is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(session.Prompts().empty()) << session.Prompts().front();

    TSiteCounts rescanned {}, full {};
    // Taken before the full scan replaces the results in the same document.
    ASSERT_TRUE(doc->GetSiteCounts(rescanned));
    session.App().CallAfter([doc] { doc->OnScanStart(); });
    ASSERT_TRUE(session.Pump(scanned, 120s));
    ASSERT_TRUE(doc->GetSiteCounts(full));
    EXPECT_EQ(rescanned.m_all_files, full.m_all_files);
    EXPECT_EQ(rescanned.m_internal, full.m_internal);
    EXPECT_EQ(rescanned.m_broken_links, full.m_broken_links);
    EXPECT_EQ(rescanned.m_broken_internal, full.m_broken_internal);
    // Guards the comparisons above: equal counts of zero broken links would say nothing about
    // missing.html.
    EXPECT_GE(full.m_broken_links, 1u);
}

}  // namespace
