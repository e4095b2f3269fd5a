// Scans driven from the desktop's Scan menu under the private display, as a user drives them:
// each command is chosen from the menu bar only while its enabling allows it, and the modal
// status window is watched from a timer that runs inside its loop. A scan of a slow loopback
// site passes its states in order, the window shows growing numbers and closes at the end;
// Stop, Continue and Stop again pause, resume and end it.

#include "DesktopSession.h"

#include "CDlgScanStatus.h"
#include "CMainFrame.h"
#include "CWxDocumentUi.h"
#include "ScanCommands.h"
#include "TSLDoc.h"

#include "CrandleClient.h"
#include "SlowSite.h"

#include <gtest/gtest.h>

#include <wx/eventfilter.h>

#include <regex>

using namespace std::chrono_literals;
using desktoptest::DesktopSession;
using Clock = std::chrono::steady_clock;

namespace {

// Chooses a command of the main window's menu bar as a click does: the menu's enabling is
// brought up to date as when it opens, and a disabled item does nothing. False when the item
// was disabled.
bool ChooseMenuCommand(CMainFrame& frame, int id)
{
    wxMenu* menu = nullptr;
    wxMenuItem* item = frame.GetMenuBar()->FindItem(id, &menu);
    if (!item || !menu) {
        ADD_FAILURE() << "no menu item " << id;
        return false;
    }
    menu->UpdateUI();
    if (!item->IsEnabled())
        return false;
    menu->SendEvent(id);
    return true;
}

bool MenuCommandEnabled(CMainFrame& frame, int id)
{
    wxMenu* menu = nullptr;
    wxMenuItem* item = frame.GetMenuBar()->FindItem(id, &menu);
    if (!item || !menu)
        return false;
    menu->UpdateUI();
    return item->IsEnabled();
}

// The "Done" number of a status line, or -1.
int DoneOf(const wxString& line)
{
    static const std::regex done("Done: ([0-9]+) ");
    const std::string text = line.utf8_string();
    std::smatch match;
    return std::regex_search(text, match, done) ? std::stoi(match[1]) : -1;
}

// Notes the document's scan status before every event the program handles, repeats folded:
// the states in the order the program went through them.
class StateRecorder : public wxEventFilter {
public:
    explicit StateRecorder(CTSLDoc& doc) : m_doc(doc)
    {
        note();
        wxEvtHandler::AddFilter(this);
    }
    ~StateRecorder() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent&) override
    {
        note();
        return Event_Skip;
    }
    void note()
    {
        const int status = m_doc.GetScanStatus();
        if (states.empty() || states.back() != status)
            states.push_back(status);
    }
    std::vector<int> states;

private:
    CTSLDoc& m_doc;
};

// What a test saw of the status window while a scan ran from the menu.
struct Watch {
    std::vector<int> done;  // the "Done" numbers, each change once
    int openings = 0;       // the windows that opened
    bool windowOpen = false;
    bool timedOut = false;
};

class ScanMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(session.Start({}));
        frame = session.Frame();
        doc = session.Doc();
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(doc->GetCrandle(), nullptr);
    }

    // The document's scan parameters name the site, scanned with two threads.
    void ScanParametersFor(enginetest::SlowSite& site)
    {
        TStartupParameters& params = doc->GetScanParameters();
        params.start_URI = site.nginx().url("/index.html");
        params.site_root = site.nginx().baseUrl() + "/";
        params.home_page_type = TStartupParameters::kHttpSite;
        params.num_scanning_threads = 2;
    }

    // Runs the program until done holds. Every 100 ms, inside the status window's modal loop
    // as well, the window's numbers are noted and step runs (it may choose menu commands). A
    // run that passes its limit fails, ends the window and stops the engine instead of hanging.
    void Run(const std::function<bool()>& done, const std::function<void(CDlgScanStatus*)>& step,
             std::chrono::seconds limit = 120s)
    {
        const Clock::time_point deadline = Clock::now() + limit;
        CWxDocumentUi& ui = frame->GetDocumentUi();
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            CDlgScanStatus* window = ui.ScanStatusWindow();
            if (window && !watch.windowOpen)
                ++watch.openings;
            watch.windowOpen = window != nullptr;
            if (window) {
                const int number = DoneOf(window->StatusText());
                if (number >= 0 && (watch.done.empty() || number != watch.done.back()))
                    watch.done.push_back(number);
            }
            if (Clock::now() > deadline) {
                if (!watch.timedOut) {
                    watch.timedOut = true;
                    doc->GetCrandle()->call([](CCrandleProxy& e) { return e.StopScan(); });
                }
                if (window)
                    window->End();
                return;
            }
            step(window);
        });
        timer.Start(100);
        session.Pump([&] { return done() || (watch.timedOut && !ui.ScanStatusWindow()); }, limit + 30s);
        timer.Stop();
        EXPECT_FALSE(watch.timedOut) << "the scan did not get through its steps in " << limit.count() << " s";
    }

    // Chooses a command whose handler runs the modal status window: from the UI queue, so
    // that the timer that chose it goes on ticking inside the window's loop.
    void ChooseLater(int id)
    {
        wxTheApp->CallAfter([this, id] { EXPECT_TRUE(ChooseMenuCommand(*frame, id)) << "disabled: " << id; });
    }

    // The frame has done the follow-up of the last engine event.
    bool Idle() const { return frame->GetGUIState() == 0 && !doc->IsScanStatusShown(); }

    DesktopSession session;
    CMainFrame* frame = nullptr;
    CTSLDoc* doc = nullptr;
    Watch watch;
};

}  // namespace

TEST_F(ScanMenuTest, AScanStartedFromTheMenuPassesItsStatesAndItsWindowClosesAtTheEnd)
{
    enginetest::SlowSite site(120, "1m");
    ScanParametersFor(site);
    EXPECT_FALSE(MenuCommandEnabled(*frame, ID_SCAN_STOP));
    EXPECT_FALSE(MenuCommandEnabled(*frame, ID_SCAN_CONTINUE));
    StateRecorder recorder(*doc);

    bool chosen = false;
    bool shotDuring = false;
    Run([&] { return chosen && doc->GetScanStatus() == CTSLDoc::kScanComplete && Idle(); },
        [&](CDlgScanStatus* window) {
            if (!chosen) {
                chosen = true;
                ChooseLater(ID_SCAN_START);
            } else if (window && !shotDuring && watch.done.size() >= 3) {
                EXPECT_TRUE(MenuCommandEnabled(*frame, ID_SCAN_STOP));
                EXPECT_FALSE(MenuCommandEnabled(*frame, ID_SCAN_START)) << "a second scan while one runs";
                shotDuring =
                    desktoptest::SaveWindowShot(*window, desktoptest::ArtifactFolder() + "/scan-menu-during.png");
            }
        });

    EXPECT_EQ(recorder.states, (std::vector<int> {CTSLDoc::kReadyToScan, CTSLDoc::kScanStarting, CTSLDoc::kScanning,
                                                   CTSLDoc::kScanComplete}));
    EXPECT_EQ(watch.openings, 1);
    ASSERT_GE(watch.done.size(), 3u) << "the window showed no growing numbers";
    EXPECT_TRUE(std::is_sorted(watch.done.begin(), watch.done.end()));
    EXPECT_GT(watch.done.back(), watch.done.front());
    EXPECT_TRUE(shotDuring);
    for (wxWindow* window : wxTopLevelWindows)
        EXPECT_EQ(dynamic_cast<CDlgScanStatus*>(window), nullptr) << "the status window is still there";
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText().utf8_string(), "Scan complete");
    EXPECT_TRUE(MenuCommandEnabled(*frame, ID_SCAN_START)) << "a new scan of the site map";
    EXPECT_FALSE(MenuCommandEnabled(*frame, ID_SCAN_CONTINUE)) << "nothing left to continue";

    session.Pump([] { return false; }, 300ms);
    EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, desktoptest::ArtifactFolder() + "/scan-menu-after.png"));
    EXPECT_TRUE(session.Prompts().empty()) << session.Prompts().front();
}

TEST_F(ScanMenuTest, StopContinueAndStopFromTheMenuPauseResumeAndEndTheScan)
{
    enginetest::SlowSite site(120, "1m");
    ScanParametersFor(site);
    StateRecorder recorder(*doc);

    enum Step { kStart, kPause, kPausing, kResume, kResuming, kStop, kStopping, kDone } step = kStart;
    std::string stoppingLine;
    int doneAtPause = -1;
    Run([&] { return step == kDone; },
        [&](CDlgScanStatus* window) {
            switch (step) {
            case kStart:
                ChooseLater(ID_SCAN_START);
                step = kPause;
                break;
            case kPause:
                // Stop (the pause of a running scan) once the crawl reports its numbers.
                if (window && watch.done.size() >= 2 && ChooseMenuCommand(*frame, ID_SCAN_STOP)) {
                    EXPECT_EQ(doc->GetScanStatus(), CTSLDoc::kScanStopping);
                    stoppingLine = doc->GetScanStatusWindow().GetStatusLine();
                    doneAtPause = watch.done.back();
                    step = kPausing;
                }
                break;
            case kPausing:
                // The engine reports the stop: the window closes, the scan can go on.
                if (!window && Idle() && doc->GetScanStatus() == CTSLDoc::kScanStopped) {
                    EXPECT_EQ(frame->GetStatusBar()->GetStatusText().utf8_string(), "Scan stopped");
                    EXPECT_FALSE(MenuCommandEnabled(*frame, ID_SCAN_STOP));
                    desktoptest::SaveWindowShot(*frame, desktoptest::ArtifactFolder() + "/scan-menu-paused.png");
                    step = kResume;
                }
                break;
            case kResume:
                ChooseLater(ID_SCAN_CONTINUE);
                step = kResuming;
                break;
            case kResuming:
                // Numbers beyond those of the pause: the scan went on where it stopped.
                if (window && !watch.done.empty() && watch.done.back() > doneAtPause + 1) {
                    desktoptest::SaveWindowShot(*window, desktoptest::ArtifactFolder() + "/scan-menu-resumed.png");
                    step = kStop;
                }
                break;
            case kStop:
                if (window && ChooseMenuCommand(*frame, ID_SCAN_STOP))
                    step = kStopping;
                break;
            case kStopping:
                if (!window && Idle() && doc->GetScanStatus() == CTSLDoc::kScanStopped)
                    step = kDone;
                break;
            case kDone: break;
            }
        });

    EXPECT_EQ(step, kDone);
    EXPECT_EQ(stoppingLine, "Stopping scan.");
    EXPECT_EQ(watch.openings, 2) << "one window for the start, one for the continue";
    EXPECT_EQ(recorder.states,
              (std::vector<int> {CTSLDoc::kReadyToScan, CTSLDoc::kScanStarting, CTSLDoc::kScanning,
                                 CTSLDoc::kScanStopping, CTSLDoc::kScanStopped, CTSLDoc::kScanning,
                                 CTSLDoc::kScanStopping, CTSLDoc::kScanStopped}));
    EXPECT_TRUE(MenuCommandEnabled(*frame, ID_SCAN_CONTINUE)) << "stopped before the end: links are left";
    EXPECT_TRUE(session.Prompts().empty()) << session.Prompts().front();
}
