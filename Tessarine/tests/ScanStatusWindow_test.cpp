// The scan status window and the shared progress dialog under the private display: a real
// scan of a loopback site started from the document shows growing numbers and the window
// closes when the scan ends, is stopped, or the engine dies; pause and resume keep it open;
// an event storm from a large site never freezes the UI queue.

#include "DesktopSession.h"

#include "CDlgProgress.h"
#include "CDlgScanStatus.h"
#include "CMainFrame.h"
#include "CWxDocumentUi.h"
#include "TSLDoc.h"

#include "CrandleClient.h"
#include "EngineTestSupport.h"
#include "FixtureSite.h"
#include "SlowSite.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desktoptest::DesktopSession;
using Clock = std::chrono::steady_clock;

namespace {

// The "Done" number of a status line, or -1.
int DoneOf(const std::string& line)
{
    static const std::regex done("Done: ([0-9]+) ");
    std::smatch match;
    return std::regex_search(line, match, done) ? std::stoi(match[1]) : -1;
}

// Runs a scan as the desktop does: the engine starts it and the document shows the status
// window modally. While the window's modal loop runs, `tick` sees the window every 100 ms
// (null once it is gone); a watchdog ends the window after a limit so that a window that
// never closes fails the test instead of hanging it.
struct ScanRun {
    bool started = false;
    bool returned = false;
    bool watchdogFired = false;
    std::vector<int> done;  // the growing "Done" numbers seen
    int draws = 0;
    Clock::duration shown{};
};

ScanRun RunScan(DesktopSession& session, const std::string& plans,
                const std::function<void(CDlgScanStatus&, ScanRun&)>& tick, std::chrono::seconds limit = 120s)
{
    ScanRun run;
    CTSLDoc& doc = *session.Doc();
    CWxDocumentUi& ui = session.Frame()->GetDocumentUi();
    const Clock::time_point begin = Clock::now();
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        CDlgScanStatus* window = ui.ScanStatusWindow();
        if (!window)
            return;
        const int done = DoneOf(window->StatusText().utf8_string());
        if (done >= 0 && (run.done.empty() || done != run.done.back()))
            run.done.push_back(done);
        run.draws = window->Draws();
        if (Clock::now() - begin > limit) {
            run.watchdogFired = true;
            window->End();
            return;
        }
        tick(*window, run);
    });
    timer.Start(100);
    wxTheApp->CallAfter([&] {
        run.started = doc.GetCrandle()->call([&](CCrandleProxy& e) { return e.StartScan(plans); }) == S_OK;
        if (run.started)
            doc.ShowScanStatus("Scanning.", true, true, CScanStatusModel::kModeConnections);
        run.shown = Clock::now() - begin;
        run.returned = true;
    });
    session.Pump([&] { return run.returned; }, limit + 30s);
    timer.Stop();
    return run;
}

// Presses a button of the window as the user does.
void Press(wxWindow& window, int id)
{
    wxCommandEvent press(wxEVT_BUTTON, id);
    press.SetEventObject(&window);
    window.ProcessWindowEvent(press);
}

class ScanStatusWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(session.Start({}));
        ASSERT_NE(session.Doc(), nullptr);
        ASSERT_NE(session.Doc()->GetCrandle(), nullptr);
    }
    DesktopSession session;
};

}  // namespace

TEST_F(ScanStatusWindowTest, ARealScanShowsGrowingNumbersAndTheWindowClosesWhenItEnds)
{
    enginetest::SlowSite site(120, "1m");
    bool shotDuring = false;
    const ScanRun run = RunScan(session, site.plans(2), [&](CDlgScanStatus& window, ScanRun& r) {
        if (!shotDuring && r.done.size() >= 3) {
            shotDuring = desktoptest::SaveWindowShot(window, desktoptest::ArtifactFolder() + "/scan-status-during.png");
            EXPECT_GE(window.Connections().GetItemCount(), 1);
            EXPECT_EQ(window.Connections().GetItemText(0, 0).utf8_string(), "0");
        }
    });
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.returned);
    EXPECT_FALSE(run.watchdogFired) << "the window did not close when the scan ended";
    ASSERT_GE(run.done.size(), 3u);
    EXPECT_TRUE(std::is_sorted(run.done.begin(), run.done.end()));
    EXPECT_GT(run.done.back(), run.done.front());
    EXPECT_TRUE(shotDuring);
    // Coalesced: a few draws a second at most, however many messages came.
    const double seconds = std::chrono::duration<double>(run.shown).count();
    EXPECT_LE(run.draws, static_cast<int>(seconds * 5) + 10) << "in " << seconds << " s";
    EXPECT_EQ(session.Doc()->GetScanStatusWindow().GetState(), CScanStatusModel::kClosed);
    EXPECT_FALSE(session.Doc()->IsScanStatusShown());
    for (wxWindow* window : wxTopLevelWindows)
        EXPECT_EQ(dynamic_cast<CDlgScanStatus*>(window), nullptr) << "the status window is still there";

    // The frame repaints where the window was before the picture is taken.
    session.Frame()->Refresh();
    session.Pump([] { return false; }, 500ms);
    EXPECT_TRUE(desktoptest::SaveWindowShot(*session.Frame(), desktoptest::ArtifactFolder() + "/scan-status-after.png"));
    EXPECT_TRUE(session.Prompts().empty());
}

TEST_F(ScanStatusWindowTest, PauseKeepsTheWindowOpenResumeGoesOnAndStopClosesIt)
{
    enginetest::SlowSite site(160, "1m");
    enum Step { kPausing, kWaitPaused, kShowPaused, kResumed, kStopped } step = kPausing;
    std::string pausedLine;
    bool resumeWasEnabled = false;
    bool focusStayed = false;
    std::size_t doneAtResume = 0;
    const ScanRun run = RunScan(session, site.plans(2), [&](CDlgScanStatus& window, ScanRun& r) {
        const CScanStatusModel& model = session.Doc()->GetScanStatusWindow();
        switch (step) {
        case kPausing:
            if (r.done.size() >= 2) {
                Press(window, CDlgScanStatus::IDC_PAUSE);
                step = kWaitPaused;
            }
            break;
        case kWaitPaused:
            if (model.GetState() == CScanStatusModel::kPaused) {
                pausedLine = window.StatusText().utf8_string();
                resumeWasEnabled = window.FindWindow(CDlgScanStatus::IDC_RESUME)->IsEnabled();
                step = kShowPaused;
            }
            break;
        case kShowPaused:
            // A tick later, once the toolkit has painted the buttons of the new state. The
            // frame's change of view at the scan's stop leaves the window on top with the focus.
            if (wxWindow* focus = wxWindow::FindFocus())
                focusStayed = wxGetTopLevelParent(focus) == &window;
            desktoptest::SaveWindowShot(window, desktoptest::ArtifactFolder() + "/scan-status-paused.png");
            Press(window, CDlgScanStatus::IDC_RESUME);
            doneAtResume = r.done.size();
            step = kResumed;
            break;
        case kResumed:
            if (r.done.size() >= doneAtResume + 2) {
                Press(window, CDlgScanStatus::IDC_STOP);
                EXPECT_EQ(window.StatusText().utf8_string(), "Stopping Scan");
                step = kStopped;
            }
            break;
        case kStopped: break;
        }
    });
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.watchdogFired) << "step " << step;
    EXPECT_EQ(step, kStopped);
    EXPECT_EQ(pausedLine, "Scan paused.");
    EXPECT_TRUE(resumeWasEnabled);
    EXPECT_TRUE(focusStayed) << "the paused window lost the focus to the frame";
    EXPECT_FALSE(session.Doc()->IsScanStatusShown());
}

TEST_F(ScanStatusWindowTest, TheWindowClosesWhenTheEngineDiesDuringTheScan)
{
    enginetest::SlowSite site(160, "1m");
    std::uint32_t server = 0;
    ASSERT_EQ(session.Doc()->GetCrandle()->serverProcessId(server), S_OK);
    bool killed = false;
    const ScanRun run = RunScan(
        session, site.plans(2),
        [&](CDlgScanStatus&, ScanRun& r) {
            if (!killed && r.done.size() >= 2)
                killed = ::kill(static_cast<pid_t>(server), SIGKILL) == 0;
        },
        60s);
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(killed);
    EXPECT_FALSE(run.watchdogFired) << "the window stayed open after the engine died";
    EXPECT_FALSE(session.Doc()->IsScanStatusShown());
    // The program goes on with a new engine.
    ASSERT_TRUE(session.Pump([&] { return session.Doc()->GetBindingCount() > 1; }));
}

// Thousands of progress messages and events while the window is up: tasks posted to the UI
// queue still run promptly. The bound only catches a freeze.
TEST_F(ScanStatusWindowTest, AnEventStormFromALargeSiteNeverFreezesTheUiQueue)
{
    // A large local site: the engine reports as fast as it reads files.
    testsupport::TempDir folder;
    testsupport::FixtureSiteOptions large;
    large.pages = 1500;
    large.fillerBytes = 200;
    testsupport::FixtureSite(large).write(folder.path());
    Clock::duration worst{};
    int probes = 0;
    wxTimer prober;
    prober.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const Clock::time_point posted = Clock::now();
        wxTheApp->CallAfter([&, posted] {
            worst = std::max(worst, Clock::now() - posted);
            ++probes;
        });
    });
    prober.Start(50);
    const ScanRun run =
        RunScan(session, enginetest::LocalScanPlans(folder.path(), 8), [](CDlgScanStatus&, ScanRun&) {}, 300s);
    prober.Stop();
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.watchdogFired);
    // How many probes ran depends on how long the scan took; at least one ran during it.
    EXPECT_GT(probes, 0);
    const auto worstMs = std::chrono::duration_cast<std::chrono::milliseconds>(worst).count();
    EXPECT_LT(worstMs, 5000) << "the UI queue stalled";
    RecordProperty("worst_ui_queue_latency_ms", static_cast<int>(worstMs));
}

TEST(ProgressDialog, OneHolderAtATimeAndCancelStaysUntilTheNextStart)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    ASSERT_TRUE(session.Start({}));
    CDlgProgress* dialog = GetProgressDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetProgressDialog(), nullptr) << "in use";

    dialog->SetRange(0, 200);
    const int half = 100;
    dialog->Start("Extracting", "first line", "second line", &half);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->GetTitle().utf8_string(), "Extracting");
    EXPECT_EQ(dialog->FirstLine().utf8_string(), "first line");
    EXPECT_EQ(dialog->Bar().GetValue(), 100);
    EXPECT_EQ(dialog->Bar().GetRange(), 200);
    dialog->SetStatus(nullptr, "only the second", nullptr);
    EXPECT_EQ(dialog->FirstLine().utf8_string(), "first line");
    EXPECT_EQ(dialog->SecondLine().utf8_string(), "only the second");
    EXPECT_EQ(dialog->Bar().GetValue(), 100);
    dialog->Raise();
    session.Pump([] { return false; }, 500ms);
    EXPECT_TRUE(desktoptest::SaveWindowShot(*dialog, desktoptest::ArtifactFolder() + "/progress-dialog.png"));

    Press(dialog->CancelButton(), wxID_CANCEL);
    EXPECT_TRUE(dialog->Cancelled());
    EXPECT_FALSE(dialog->CancelButton().IsEnabled());
    EXPECT_TRUE(dialog->IsShown()) << "stays until released";
    dialog->Close();  // the close box cancels too and does not close
    EXPECT_TRUE(dialog->IsShown());
    dialog->Start(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(dialog->Cancelled());
    EXPECT_TRUE(dialog->CancelButton().IsEnabled());
    EXPECT_EQ(dialog->GetTitle().utf8_string(), "Extracting");

    ReleaseProgressDialog(dialog);
    EXPECT_EQ(dialog, nullptr);
    CDlgProgress* again = GetProgressDialog();
    ASSERT_NE(again, nullptr);
    ReleaseProgressDialog(again);
    // Releasing nothing clears the mark only.
    CDlgProgress* none = nullptr;
    ASSERT_NE((none = GetProgressDialog()), nullptr);
    CDlgProgress* null = nullptr;
    ReleaseProgressDialog(null);
    CDlgProgress* third = GetProgressDialog();
    EXPECT_EQ(third, none) << "the same object, not released";
    ReleaseProgressDialog(third);
    session.Pump([] { return false; }, 100ms);
}

// The document's progress calls (a long operation such as extracting scan plans) drive the
// shared dialog: its texts, its bar, Cancel read back, the dialog released at the end.
TEST(ProgressDialog, TheDocumentsProgressCallsDriveTheSharedDialog)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    ASSERT_TRUE(session.Start({}));
    IDocumentUi& ui = session.Frame()->GetDocumentUi();
    ui.ProgressOpen("Searching for site maps");
    EXPECT_EQ(GetProgressDialog(), nullptr) << "held by the document's operation";
    wxWindow* line = wxWindow::FindWindowById(CDlgProgress::IDC_FIRST_LINE);
    ASSERT_NE(line, nullptr);
    auto* dialog = dynamic_cast<CDlgProgress*>(wxGetTopLevelParent(line));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->FirstLine().utf8_string(), "Searching for site maps");
    ui.ProgressDetail("/sites/a.vts");
    EXPECT_EQ(dialog->SecondLine().utf8_string(), "/sites/a.vts");

    ui.ProgressRange(4, "Extracting startup parameters");
    ui.ProgressStep("/sites/a.vts");
    ui.ProgressStep("/sites/b.vts");
    EXPECT_EQ(dialog->FirstLine().utf8_string(), "Extracting startup parameters");
    EXPECT_EQ(dialog->SecondLine().utf8_string(), "/sites/b.vts");
    EXPECT_EQ(dialog->Bar().GetRange(), 4);
    EXPECT_EQ(dialog->Bar().GetValue(), 2);
    EXPECT_FALSE(ui.ProgressCancelled());
    Press(dialog->CancelButton(), wxID_CANCEL);
    EXPECT_TRUE(ui.ProgressCancelled());

    ui.ProgressClose();
    CDlgProgress* again = GetProgressDialog();
    EXPECT_NE(again, nullptr) << "released";
    ReleaseProgressDialog(again);
}
