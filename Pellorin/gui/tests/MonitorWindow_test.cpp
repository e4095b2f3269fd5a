// The monitor's window under a private Xvfb with a tray: the rows of a store with events of
// every type and result (one running), the menu and tool-bar states that follow the
// selection, closing that only hides, a failure while hidden turning the tray picture, a
// second start's request, and the stop command's question. Screenshots go to the test
// artifacts.

#include "ActiveTask.h"
#include "ActiveTaskArray.h"
#include "CDialupDialog.h"
#include "CEventListCtrl.h"
#include "CMonitorAboutDialog.h"
#include "CMonitorTrayIcon.h"
#include "CPellorSheet.h"
#include "CPellorinDialog.h"
#include "Dialup.h"
#include "SheetTestSupport.h"
#include "SmtpSink.h"
#include "ModalDialogScript.h"
#include "EventFolders.h"
#include "EventStore.h"
#include "EventText.h"
#include "OldScheduleInfo.h"
#include "registry/Registry.h"
#include "EventLog.h"
#include "MonitorApp.h"
#include "MonitorController.h"
#include "MonitorMenuIds.h"
#include "MonitorSettings.h"
#include "MonitorTimers.h"
#include "MonitorWindow.h"
#include "Patience.h"
#include "ScreenCapture.h"
#include "TestEnvironment.h"
#include "XvfbDisplay.h"
#include "process/ChildProgram.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>
#include <wx/datectrl.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/spinctrl.h>
#include <wx/timectrl.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/modalhook.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>
#include <wx/utils.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace monitorcmd;

// One display, tray and toolkit for the whole program: the toolkit opens its display once.
class WindowEnvironment : public ::testing::Environment {
public:
    // The order matters here: the isolated environment comes first, then the display, then the
    // tray host that draws on it, and the toolkit last. Whatever is missing leaves its reason in
    // why. A missing display returns early, while a missing tray host still lets the toolkit
    // start, yet the text it leaves in why keeps ready false.
    void SetUp() override
    {
        m_isolated = std::make_unique<testsupport::IsolatedEnvironment>();
        m_display = std::make_unique<testsupport::XvfbDisplay>();
        // Returning here leaves ready at its initial false, so the fixture skips its tests and
        // prints the reason instead of failing where no X server can be started.
        if (!m_display->available()) {
            why = "no Xvfb: " + m_display->whyNot();
            return;
        }
        // The tray host gives the tray icon its place on the screen.
        if (m_tray.start({"trayer", "--edge", "bottom", "--align", "right", "--width", "10", "--height", "24",
                          "--SetDockType", "true"}) != 0)
            why = "no tray host (trayer)";
        if (!MonitorWindow::StartToolkit(why))
            return;
        ready = why.empty();
    }
    void TearDown() override
    {
        // The tray host is a client of the private display, so it is ended here, while the display
        // is still up. It gets up to five seconds.
        m_tray.terminate(5s);
    }

    // Stays false until SetUp has run to its end with no reason recorded. The fixture reads it
    // before touching the toolkit, and passes why on as the text of the skip.
    bool ready = false;
    std::string why;

private:
    // Members are destroyed in reverse order: the tray program, then the display, then the
    // isolated environment. Moving these declarations would take the display away from under a
    // client.
    std::unique_ptr<testsupport::IsolatedEnvironment> m_isolated;
    std::unique_ptr<testsupport::XvfbDisplay> m_display;
    platform::process::ChildProgram m_tray;
};

// Registration happens during static initialization, before the tests run. Google Test takes
// ownership of the object and deletes it, so this pointer is for reading its state and must not be
// deleted.
WindowEnvironment* const g_window =
    static_cast<WindowEnvironment*>(::testing::AddGlobalTestEnvironment(new WindowEnvironment));

}  // namespace

// Defined outside the unnamed namespace, unlike the environment it reads, so that it has external
// linkage. The reason is copied out in either case and is empty when the answer is true. Before
// the environment's SetUp has run, the answer is false.
bool MonitorDisplayReady(std::string& why)
{
    why = g_window->why;
    return g_window->ready;
}

// Takes the pixels from the screen and not from a window, so whatever covers the area is in the
// picture too. A failed capture is reported as a test failure here, while a failed save is just
// returned as false for the caller to judge.
bool SaveAreaShot(const wxRect& rect, const std::string& name)
{
    testsupport::ScreenPicture picture;
    std::string why;
    if (!testsupport::CaptureScreenArea(wxGetDisplay(), rect.x, rect.y, rect.width, rect.height, picture, why)) {
        ADD_FAILURE() << "no screenshot " << name << ": " << why;
        return false;
    }
    // The handler list is shared by the whole program and the function is called many times, so
    // the PNG handler is added when it is not there yet.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const fs::path path = fs::path(VARLO_TEST_ARTIFACT_DIR) / "monitor" / name;
    fs::create_directories(path.parent_path());
    // The last constructor argument, true, tells wxImage that the pixel data is not its own.
    // Without it the image would free memory that belongs to picture.rgb. The picture must
    // therefore outlive the temporary image, which it does.
    return wxImage(picture.width, picture.height, picture.rgb.data(), true).SaveFile(path.string(), wxBITMAP_TYPE_PNG);
}

// Clicks one of the sheet's buttons as the user would.
void Click(CPellorSheet& sheet, int id)
{
    // No pointer is involved: the button's event is built by hand and handled before the function
    // returns, so a caller can look at the sheet's new page on the next line. The assertion ends
    // just this helper when the id has no window, and the calling test goes on.
    wxWindow* button = sheet.FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

void Choose(wxChoice* choice, int selection)
{
    // SetSelection changes the control without sending an event, so the sheet would not notice.
    // The event sent afterwards makes it react. Its own index is left at the default, so a handler
    // has to ask the control for the selection.
    choice->SetSelection(selection);
    wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
    chosen.SetEventObject(choice);
    choice->GetEventHandler()->ProcessEvent(chosen);
}

namespace {

// Runs the toolkit's events until done answers true or the limit passes.
bool Pump(const std::function<bool()>& done, std::chrono::seconds limit = 30s)
{
    // The limit is multiplied by the patience factor, so a slow machine can be given more time
    // without touching each call. The steady clock keeps a change of the system time from
    // shortening or stretching the wait.
    const auto end = std::chrono::steady_clock::now() + limit * testsupport::kPatienceFactor;
    while (std::chrono::steady_clock::now() < end) {
        // Two kinds of work are let through in each round: events queued inside the program, such
        // as those from CallAfter, and then the toolkit's own input and drawing. The condition is
        // asked afterwards, so it sees their effects.
        wxTheApp->ProcessPendingEvents();
        wxYield();
        if (done())
            return true;
        // The pause gives the controller's thread room to work and keeps the wait from using a
        // whole processor.
        std::this_thread::sleep_for(20ms);
    }
    // Asked once more after the deadline, so a condition that came true during the last pause
    // still counts. When the caller waits for nothing but time to pass, this answer is false and
    // is ignored.
    return done();
}



// The user's keyboard and mouse: clicks and keys go through the X server's test extension,
// so the window gets them as it gets a user's, with the toolkit's own hit testing and focus.
class Hands {
public:
    // Moves the pointer to the screen point and clicks the left button.
    void ClickAt(const wxPoint& screen)
    {
        // The press that follows carries no position of its own. It lands wherever the pointer is,
        // so the pointer has to be moved first.
        m_sim.MouseMove(screen);
        Pump([] { return false; }, 0s);
        m_sim.MouseClick();
    }
    // Clicks the middle of the window.
    void Click(wxWindow& window)
    {
        // Screen coordinates are needed because the pointer is moved on the screen and not inside
        // the window. For a window at (100, 50) that is 80 wide and 30 high, the click goes to
        // (140, 65).
        const wxRect rect = window.GetScreenRect();
        ClickAt(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    }
    void Key(int key, int modifiers = wxMOD_NONE) { m_sim.Char(key, modifiers); }
    void Type(const std::string& text) { m_sim.Text(text.c_str()); }
    // Clicks into the field, selects what it holds and types the text over it.
    void TypeInto(wxWindow& field, const std::string& text)
    {
        Click(field);
        // The keys go to whichever window has the focus, so Ctrl+A sent too early would select in
        // another field. The result of the wait is not looked at here: TypeStep compares the
        // field's text afterwards and so notices a field that was not reached.
        Pump([&] { return field.HasFocus(); }, 5s);
        // Selecting the old contents first makes the typed text replace them. Without it a default
        // that the sheet put into the field would stay in front of or behind the new text.
        Key('A', wxMOD_CONTROL);
        Type(text);
    }

private:
    wxUIActionSimulator m_sim;
};

// A point on the tool bar's first button (Add): the toolkit gives its buttons one width, at
// least that of their image, from the bar's left edge.
wxPoint FirstToolPoint(wxToolBar& tools)
{
    // One image width from the left edge falls inside the first button as long as the button has
    // some border around its image. With an image 24 wide and a bar 40 high the point is (24, 20)
    // in the bar, before it is turned into screen coordinates.
    return tools.ClientToScreen(wxPoint(tools.GetToolBitmapSize().x, tools.GetClientSize().y / 2));
}

// Runs the toolkit's idle handling, as its loop does when no input waits.
void IdleCycles(int count)
{
    // The toolkit sends its update-UI events from idle handling, and these enable or disable menus
    // and tools. Running several cycles brings out a state that is right when the window opens but
    // changes once the program comes to rest.
    for (int i = 0; i < count; ++i) {
        wxTheApp->ProcessIdle();
        Pump([] { return false; }, 0s);
    }
}

// Repainting is asked for and carried out before the picture, because the capture reads the screen
// and would otherwise show old contents. The result is that of SaveAreaShot. Some scripts use it
// as the answer of a step, so a failed picture makes them try again.
bool SaveWindowShot(wxWindow& window, const std::string& name)
{
    window.Refresh();
    window.Update();
    // A moment for the toolkit to draw what changed; the picture is only looked at.
    Pump([] { return false; }, 1s);
    return SaveAreaShot(window.GetScreenRect(), name);
}

// A run that goes on until it is stopped.
class HeldRunTask : public CActiveTask {
public:
    // Stands in for the engine's own task when Open is told to hold runs. Nothing in this class
    // ends the run, so a test can look at the animated row for as long as it likes and then end it
    // with the stop command.
    HeldRunTask(CActiveTaskArray& set, CScheduleInfo& event) : CActiveTask(set, &event, kTaskRun, 0) {}
    bool IsRunning() override { return true; }
};

// Runs the dialog modally with the steps run inside its loop; the dialog's result.
int RunModal(wxDialog& dialog, std::function<void()> steps)
{
    // The steps are queued before the dialog runs, and the dialog's modal loop then takes them
    // from the queue. Capturing the dialog by reference works because ShowModal does not return
    // until the loop has ended.
    dialog.CallAfter([&dialog, steps = std::move(steps)] {
        steps();
        // A step may have ended the dialog itself, as the Analyze action does, and its result must
        // be kept. The dialog is cancelled just when the steps left it open, which also keeps the
        // test from waiting forever.
        if (dialog.IsModal())
            dialog.EndModal(wxID_CANCEL);
    });
    return dialog.ShowModal();
}

std::unique_ptr<CScheduleInfo> Event(const std::string& name, int type, int result, bool finished)
{
    auto event = std::make_unique<CScheduleInfo>();
    event->m_strName = name;
    event->m_nEventType = type;
    event->m_strSite = "http://www.example.com/" + name;
    event->m_nResult = result;
    event->m_nScheduleKind = kScheduleInterval;
    event->m_nInterval = 2;
    event->m_nIntervalUnit = 2;  // days
    // The start lies well after the recorded run set below, 1893456000 against 1765800000.
    event->m_tStart = 1893456000;
    if (finished) {
        event->m_tLastStarted = 1765800000;
        event->m_tLastFinished = 1765800600;
        // The comparisons give 0 or 1, so a finished event has exactly one run counted. A warning
        // gives 0 successes, 1 warning and 0 failures. Any other result besides success, such as
        // unreachable or stopped, ends up as 1 failure.
        event->m_nSuccesses = result == kResultSuccess;
        event->m_nWarnings = result == kResultWarning;
        event->m_nFailures = !event->m_nSuccesses && !event->m_nWarnings;
    }
    return event;
}

class MonitorWindowTest : public ::testing::Test {
protected:
    // Skipping here keeps the test body from running, but TearDown still runs. That is why
    // TearDown checks the window and the controller before it uses them.
    void SetUp() override
    {
        if (!g_window->ready)
            GTEST_SKIP() << g_window->why;
        ASSERT_TRUE(InitEventsFolder());
        // The log and the mail defaults outlast a single test, so both are emptied here. Otherwise
        // the history counts and the sheet's first values would depend on which tests ran before.
        DeleteEventLog();
        // A finished sheet makes its mail settings the defaults of new events.
        SetEventMailDefaults({});
        // The controller works on the task set by reference, so the set is made first and, in
        // TearDown, released after it.
        m_tasks = std::make_unique<CActiveTaskArray>();
        m_controller = std::make_unique<CMonitorController>(m_clock, *m_tasks);
    }
    void TearDown() override
    {
        // A window that a test has seen destroyed is set to null by that test, and one that is
        // already on its way out is left alone. The others are closed without the question, so no
        // test has to answer one at the end.
        if (m_window && !m_window->Exiting())
            m_window->ExitNoWarning();
        Pump([] { return false; }, 0s);
        if (m_controller) {
            // The controller is told to quit and its thread is joined before anything it uses is
            // released. The dial-up test has made these same calls already, so they must bear
            // being repeated.
            m_controller->Quit();
            m_controller->Join();
            m_controller->Commands().StopAll();
        }
        // The controller goes before the task set it refers to. The event list is global and is
        // emptied last, once no thread is left that could read it, so the next test begins with no
        // events.
        m_controller.reset();
        m_tasks.reset();
        g_eventList.clear();
    }

    // Starts the controller on the events and opens the window on it.
    void Open(std::vector<std::unique_ptr<CScheduleInfo>> events, bool hidden = false, bool heldRuns = false)
    {
        // Hands the events over, opens the window and waits until the list shows them. The
        // function given to Start refers to the local events, so it must have run before Open
        // returns.
        std::string message;
        ASSERT_TRUE(m_controller->Start(
            [&] {
                // The factory is set before the events are added and before the next one is
                // scheduled. A run that began at once would otherwise be an ordinary one and not a
                // held one.
                if (heldRuns)
                    m_tasks->SetEngineTaskFactory([](CActiveTaskArray& set, CScheduleInfo& event) {
                        return std::make_unique<HeldRunTask>(set, event);
                    });
                for (auto& event : events)
                    g_eventList.push_back(std::move(event));
                // Scheduling comes after the whole list is filled, so the choice of the next event
                // takes all of them into account.
                m_controller->Timers().ScheduleNextEvent();
            },
            message))
            << message;
        // The window is made with plain new because the toolkit deletes its top-level windows
        // itself. The last argument lets it ask whether it should stop, and the flag behind it
        // stays false in the tests here.
        m_window = new CPellorinDialog(*m_controller, hidden, [this] { return m_stop; });
        // Makes the window known to the class, so that the static ShowRequest can reach it later
        // as a second start of the program would.
        MonitorWindow::SetWindow(m_window);
        // Replaces the message box. The text is kept as "caption: text" for comparison and the
        // answer comes from m_answer, so a test sets that field before it causes the question. A
        // real box would wait for a user.
        m_window->m_ask = [this](const std::string& text, const std::string& caption) {
            m_asked.push_back(caption + ": " + text);
            return m_answer;
        };
        // The rows are filled in from the controller's side after the window opens, so the list is
        // not complete when the constructor returns. With no events the first check already
        // succeeds.
        ASSERT_TRUE(Pump([&] { return m_window->List()->GetItemCount() == static_cast<int>(g_eventList.size()); }));
    }

    int ImageOf(long row)
    {
        // The list returns just the parts named in the mask. Without the image bit the item would
        // keep its initial image value and the answer would mean nothing.
        wxListItem item;
        item.SetId(row);
        item.SetMask(wxLIST_MASK_IMAGE);
        m_window->List()->GetItem(item);
        return item.GetImage();
    }

    void Select(long row)
    {
        // The condition is true at once, so this is a single round of events, enough for the
        // window to take note of the new selection before the test asks for command states.
        m_window->List()->SetRowSelected(true, row);
        Pump([] { return true; });
    }

    bool ToolEnabled(int id)
    {
        // Tool states are normally brought up to date in idle time, so reading one straight after
        // a change would give the old answer. The recursive flag carries the update down to the
        // tool bar, which is a child of the window.
        m_window->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return m_window->Tools()->GetToolEnabled(ItemId(id));
    }

    SystemClock m_clock;
    std::unique_ptr<CActiveTaskArray> m_tasks;
    std::unique_ptr<CMonitorController> m_controller;
    // Not owned: the toolkit deletes the window. A test that waits for its destruction has to
    // clear this pointer, or TearDown would use a window that is gone.
    CPellorinDialog* m_window = nullptr;
    // Questions and notices that went through m_ask, oldest first. An empty list is itself used as
    // proof that nothing was asked.
    std::vector<std::string> m_asked;
    bool m_answer = false;
    bool m_stop = false;
};

TEST_F(MonitorWindowTest, RowsImagesAndCommandStatesFollowTheStore)
{
    std::vector<std::unique_ptr<CScheduleInfo>> events;
    events.push_back(Event("Home check", kEventCheckServer, kResultSuccess, true));
    events.push_back(Event("Site analysis", kEventAnalyzeSite, kResultWarning, true));
    events.push_back(Event("Comparison", kEventCompareSites, kResultUnreachable, true));
    events.push_back(Event("Log analysis", kEventAnalyzeLogs, kResultNotCompleted, false));
    auto stopped = Event("Stopped scan", kEventAnalyzeSite, kResultStopped, true);
    // A negated kind marks an event that is switched off while it remembers its schedule. Further
    // down this row is expected to offer "Ena&ble" where the others offer "Disa&ble".
    stopped->m_nScheduleKind = -kScheduleInterval;
    events.push_back(std::move(stopped));
    auto running = Event("Long scan", kEventAnalyzeSite, kResultNotCompleted, false);
    // With no schedule of its own, this event starts through the menu command below.
    running->m_nScheduleKind = kScheduleNone;
    events.push_back(std::move(running));
    // The third argument asks for held runs, so the scan started below keeps going until the stop
    // command.
    Open(std::move(events), false, true);

    CEventListCtrl& list = *m_window->List();
    EXPECT_EQ(list.GetColumnCount(), 6);
    EXPECT_EQ(list.GetItemText(0, 0), "Home check");
    EXPECT_EQ(list.GetItemText(1, 1), "http://www.example.com/Site analysis");
    EXPECT_EQ(list.GetItemText(5, 1), "http://www.example.com/Long scan");
    // The expected text is taken from the window's own snapshot: what counts here is that the list
    // shows what the snapshot holds, not how the schedule is worded.
    EXPECT_EQ(list.GetItemText(5, 3).utf8_string(), m_window->Snapshot().rows[5].cells[3]);
    EXPECT_EQ(list.GetItemText(3, 4), "Never");
    // Formatting the expected time with the same function keeps the test independent of the
    // machine's time zone.
    EXPECT_EQ(list.GetItemText(0, 4).utf8_string(), FormatEventTime(1765800000));
    EXPECT_EQ(list.GetItemText(4, 3).utf8_string(), m_window->Snapshot().rows[4].cells[3]);
    EXPECT_EQ(ImageOf(0), ResultImage(kResultSuccess));
    EXPECT_EQ(ImageOf(1), ResultImage(kResultWarning));
    EXPECT_EQ(ImageOf(2), ResultImage(kResultUnreachable));
    EXPECT_EQ(ImageOf(3), 0);

    // Start the launch event: its row animates and Stop takes Start's place.
    Select(5);
    // The event is selected but not running yet, so there is nothing to stop. The same checks are
    // repeated after the start with the opposite answers.
    EXPECT_FALSE(ToolEnabled(kStopNow));
    EXPECT_EQ(m_window->StateOf(kStartNow).text, "Start &Now");
    wxCommandEvent start(wxEVT_MENU, ItemId(kStartNow));
    m_window->ProcessWindowEvent(start);
    // Images 4 to 8 are the frames of the running animation, and which of them is showing depends
    // on the moment, so any of the five counts. The wait is needed because the run does not begin
    // within the command itself.
    ASSERT_TRUE(Pump([&] { return ImageOf(5) >= 4 && ImageOf(5) <= 8; }));
    EXPECT_TRUE(ToolEnabled(kStopNow));
    // While the selected event runs, asking for the state of the start command gives that of the
    // stop command, id included. One menu place and one text serve both.
    EXPECT_EQ(m_window->StateOf(kStartNow).id, kStopNow);
    EXPECT_EQ(m_window->StateOf(kStartNow).text, "Stop &Now");
    EXPECT_EQ(m_window->GetStatusBar()->GetStatusText(), "Checking links...");
    EXPECT_TRUE(Pump([&] { return m_window->TrayPictureShown() != kTrayIdle; }));
    SaveWindowShot(*m_window, "main-window.png");

    // The other rows' states.
    Select(4);
    EXPECT_EQ(m_window->StateOf(kEnable).text, "Ena&ble");
    EXPECT_TRUE(m_window->StateOf(kReport).enabled);
    // The long scan is still running, but the selected row is not the one that runs. Stop must
    // follow the selection and not the mere fact that some run is going on.
    EXPECT_FALSE(ToolEnabled(kStopNow));
    Select(3);
    EXPECT_EQ(m_window->StateOf(kEnable).text, "Disa&ble");
    // This event has no finished run, so there is nothing to report, although it can be deleted.
    // The row before it was stopped after it had run, and its report is offered.
    EXPECT_FALSE(m_window->StateOf(kReport).enabled);
    EXPECT_FALSE(ToolEnabled(kReport));
    EXPECT_TRUE(ToolEnabled(kDelete));

    // Stop ends the run.
    Select(5);
    wxCommandEvent stop(wxEVT_MENU, ItemId(kStopNow));
    m_window->ProcessWindowEvent(stop);
    // The images of results lie below 4, so leaving the range of the animation shows that the row
    // no longer counts as running.
    EXPECT_TRUE(Pump([&] { return ImageOf(5) < 4; }));
    EXPECT_EQ(m_window->StateOf(kStartNow).text, "Start &Now");
}

// The window as a user meets it: after the toolkit's idle cycles the frame, its menu bar,
// tool bar and list stay enabled, Alt+E opens the Event menu and a click on Add opens the
// event sheet.
TEST_F(MonitorWindowTest, TheWindowTakesKeysAndClicksAfterItsIdleCycles)
{
    std::vector<std::unique_ptr<CScheduleInfo>> events;
    events.push_back(Event("Home check", kEventCheckServer, kResultSuccess, true));
    Open(std::move(events));
    // Keys go to the window that has the focus, so the frame is brought to the front before any
    // are sent.
    m_window->Raise();
    IdleCycles(5);
    EXPECT_TRUE(m_window->IsEnabled());
    EXPECT_TRUE(m_window->GetMenuBar()->IsEnabled());
    for (std::size_t menu = 0; menu < m_window->GetMenuBar()->GetMenuCount(); ++menu)
        EXPECT_TRUE(m_window->GetMenuBar()->IsEnabledTop(menu)) << menu;
    EXPECT_TRUE(m_window->Tools()->IsEnabled());
    EXPECT_TRUE(m_window->List()->IsEnabled());
    EXPECT_TRUE(m_window->Tools()->GetToolEnabled(ItemId(kAdd)));

    Hands hands;
    // Alt+E with the pointer over the window opens the Event menu.
    wxMenu* opened = nullptr;
    bool closed = false;
    m_window->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        // Skip passes the event on to the window's own handlers. Without it the test would change
        // the behaviour it is watching.
        event.Skip();
        if (!opened)
            opened = event.GetMenu();
    });
    m_window->Bind(wxEVT_MENU_CLOSE, [&](wxMenuEvent& event) {
        event.Skip();
        // A closing menu counts just after one has opened, so an earlier close event cannot
        // satisfy the wait below.
        closed = opened != nullptr;
    });
    // Puts the focus into the window and leaves the pointer over it, which is the situation the
    // test is about.
    hands.Click(*m_window->List());
    IdleCycles(2);
    hands.Key('E', wxMOD_ALT);
    ASSERT_TRUE(Pump([&] { return opened != nullptr; }, 10s)) << "Alt+E opened no menu";
    // The Event menu stands first in the bar, so its index is 0. Comparing menu pointers shows
    // that Alt+E opened this one and not some other.
    EXPECT_EQ(opened, m_window->GetMenuBar()->GetMenu(0));
    Pump([] { return false; }, 1s);
    const wxRect area = m_window->GetScreenRect();
    // An open menu is a window of its own and may reach below the frame, so the picture takes in
    // 200 more pixels at the bottom.
    SaveAreaShot(wxRect(area.x, area.y, area.width, area.height + 200), "event-menu-open.png");
    hands.Key(WXK_ESCAPE);
    // The menu is closed before the tool bar is used, because a click made while a menu is open
    // goes to the menu and would merely dismiss it.
    EXPECT_TRUE(Pump([&] { return closed; }, 10s));

    // A click on Add opens the sheet.
    bool sheetShown = false;
    std::unique_ptr<dialogtest::ModalScript> script;
    // The hook is called with the sheet that is about to run. It does not end the sheet itself but
    // sets up a script whose steps act while the sheet is open. The script lives outside the hook,
    // since the hook returns before the steps run.
    m_window->m_showSheet = [&](CPellorSheet& sheet) {
        sheetShown = true;
        auto rounds = std::make_shared<int>(0);
        // The first step answers false for ten rounds so that the sheet can be drawn, and is then
        // done once the picture is saved. The second step cancels the sheet, so no event is added.
        script = std::make_unique<dialogtest::ModalScript>(std::vector<dialogtest::ModalScript::Step>{
            [&sheet, rounds] { return ++*rounds > 10 && SaveWindowShot(sheet, "sheet-by-add.png"); },
            [&sheet] {
                sheet.EndModal(wxID_CANCEL);
                return true;
            }});
    };
    // The click point below is worked out for the first button, so Add has to be in that place for
    // the click to mean anything.
    ASSERT_EQ(m_window->Tools()->GetToolPos(ItemId(kAdd)), 0);
    hands.ClickAt(FirstToolPoint(*m_window->Tools()));
    ASSERT_TRUE(Pump([&] { return sheetShown; }, 10s)) << "the click on Add opened no sheet";
    EXPECT_TRUE(Pump([&] { return script->finished(); }, 30s));
}

TEST_F(MonitorWindowTest, ClosingHidesAndAFailureWhileHiddenTurnsTheTray)
{
    std::vector<std::unique_ptr<CScheduleInfo>> events;
    auto failing = Event("Missing tool", kEventLaunch, kResultSuccess, false);
    // A program that does not exist makes the run fail quickly and without depending on anything
    // installed.
    failing->m_launch.m_strProgramPath = "/nonexistent/tool";
    events.push_back(std::move(failing));
    Open(std::move(events));
    EXPECT_EQ(m_window->StateOf(kOpenWindow).text, "&Close Window");

    // Close is expected to hide the window and keep the program going, which is why the next lines
    // check both that it is not shown and that it is not exiting. The menu text has to change with
    // it.
    m_window->Close();
    ASSERT_TRUE(Pump([&] { return !m_window->IsShown(); }));
    EXPECT_FALSE(m_window->Exiting());
    EXPECT_EQ(m_window->StateOf(kOpenWindow).text, "&Open Window");
    // The caller owns the menu that is returned. A tray icon would normally show and delete it,
    // and here the unique pointer does the deleting.
    std::unique_ptr<wxMenu> trayMenu(m_window->Tray()->CreatePopupMenu());
    EXPECT_EQ(trayMenu->GetLabel(ItemId(kOpenWindow)), "&Open Window");

    Select(0);
    wxCommandEvent start(wxEVT_MENU, ItemId(kStartNow));
    m_window->ProcessWindowEvent(start);
    // The commands still work on a hidden window. The failure picture is expected because nobody
    // can have seen the result in the list.
    ASSERT_TRUE(Pump([&] { return m_window->TrayPictureShown() == kTrayIdleFailure; }));
    EXPECT_TRUE(m_window->Tray()->IsIconInstalled());
    // The tray host stands at the bottom right of the screen.
    const wxSize screen = wxGetDisplaySize();
    // The area is measured back from the lower right corner. On a screen of 1024 by 768 it would
    // begin at (824, 708).
    SaveAreaShot(wxRect(screen.x - 200, screen.y - 60, 200, 60), "tray-failure.png");

    // A second start shows the window; seeing it clears the failure picture.
    MonitorWindow::ShowRequest(kShowRequest);
    ASSERT_TRUE(Pump([&] { return m_window->IsShown(); }));
    EXPECT_TRUE(Pump([&] { return m_window->TrayPictureShown() == kTrayIdle; }));
}

TEST_F(MonitorWindowTest, StopAsksWithTheScheduledCountAndEndsOnlyOnYes)
{
    std::vector<std::unique_ptr<CScheduleInfo>> events;
    events.push_back(Event("Daily", kEventCheckServer, kResultSuccess, true));
    events.push_back(Event("Other", kEventCheckServer, kResultSuccess, true));
    Open(std::move(events));
    bool destroyed = false;
    m_window->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        event.Skip();
        // A destroy event can travel up from a child window to its parent, so the sender is
        // compared. Otherwise the end of the dialog shown below could be taken for the end of the
        // window.
        if (event.GetEventObject() == m_window)
            destroyed = true;
    });

    wxCommandEvent shutdown(wxEVT_MENU, ItemId(kShutdown));
    m_window->ProcessWindowEvent(shutdown);
    // The answer is still false here, its initial value. One question is asked, naming both
    // scheduled events, and the window stays.
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0], "Exit VARLO Pellorin?: You have 2 scheduled event(s)\nVARLO Pellorin will not be able to "
                          "run these events if you exit the program.\nAre you sure you want to exit anyway?");
    EXPECT_FALSE(m_window->Exiting());

    {
        // Gone before its parent window is.
        CMonitorAboutDialog about(m_window);
        RunModal(about, [&] { SaveWindowShot(about, "about.png"); });
    }

    m_answer = true;
    // The same command with the answer changed to yes. Destruction does not finish within the
    // call, so it is waited for before the stored settings are read.
    m_window->ProcessWindowEvent(shutdown);
    ASSERT_TRUE(Pump([&] { return destroyed; }));
    // The window's position and the column widths are written on the way out, so they are looked
    // for once the window is gone.
    EXPECT_FALSE(MonitorProfileString("Settings", "MonitorWindowPos", "").empty());
    EXPECT_EQ(MonitorProfileString(kMonitorSettingsSection, "MonitorColumnWidth", "").size() > 0, true);
    // The window no longer exists. Clearing the pointer keeps TearDown from asking it to exit a
    // second time.
    m_window = nullptr;
}

// Stores one event of the older product under its key, and no events of this one.
void StoreOlderProductsEvent()
{
    using namespace platform::registry;
    // Works on whichever environment is in force, so the caller sets up a fresh one first. The
    // failed assertions in here end just this helper and not the test that called it.
    std::unique_ptr<Key> old;
    ASSERT_EQ(Key::create(Root::CurrentUser, kOldEventsKey, Access::ReadWrite, old), Status::Ok);
    COldScheduleInfo record;
    record.m_nEventType = kEventCheckServer;
    record.m_strName = "Old home check";
    record.m_strSite = "http://old.example/";
    std::string text;
    // The record is written as text through its own field formatter, under the value name
    // "Task0000", so that the copying code has to read it back as it would read a real one.
    EventTextWriter writer(text, EventTextForm::Plain);
    record.FormatFields(writer, EventPasswordKey());
    ASSERT_EQ(old->writeString("Task0000", text), Status::Ok);
}

const char* const kOlderEventsOffer =
    "VARLO Pellorin: To copy your existing Pellorin events into the new version of Pellorin, click Yes.";

// The older product's events, never brought over, are offered once the window runs.
TEST_F(MonitorWindowTest, TheOlderProductsEventsAreOfferedAtStartAndCopiedOnYes)
{
    // The fixture prepared its events folder in the shared environment. This test puts a fresh one
    // in its place, so the folder has to be set up again before anything is stored.
    testsupport::IsolatedEnvironment store;
    ASSERT_TRUE(InitEventsFolder());
    StoreOlderProductsEvent();
    // Set before the window opens, because the offer comes by itself as soon as the window runs
    // and there is no later moment to choose the answer.
    m_answer = true;
    Open({});
    ASSERT_TRUE(Pump([&] { return !m_asked.empty(); })) << "the offer";
    EXPECT_EQ(m_asked, std::vector<std::string>{kOlderEventsOffer});
    // Copying follows the answer with a delay. The list began empty, so a single row can come from
    // nowhere but the older product's event.
    ASSERT_TRUE(Pump([&] { return m_window->List()->GetItemCount() == 1; }));
    EXPECT_EQ(m_window->List()->GetItemText(0, 0), "Old home check");
    SaveWindowShot(*m_window, "old-events-copied.png");
}

TEST_F(MonitorWindowTest, DecliningTheOlderProductsEventsAndClosingEndsTheOffer)
{
    testsupport::IsolatedEnvironment store;
    ASSERT_TRUE(InitEventsFolder());
    StoreOlderProductsEvent();
    m_answer = false;
    Open({});
    ASSERT_TRUE(Pump([&] { return !m_asked.empty(); })) << "the offer";
    EXPECT_EQ(m_asked, std::vector<std::string>{kOlderEventsOffer});
    // Nothing is supposed to happen after a No, and that can be shown just by letting some time
    // pass and finding the list still empty.
    Pump([] { return false; }, 1s);
    EXPECT_EQ(m_window->List()->GetItemCount(), 0);
    // Closing saves the (empty) list: the offer does not come again.
    m_window->Close();
    ASSERT_TRUE(Pump([&] { return !m_window->IsShown(); }));
    // The older key is gone although its event was declined. Its absence is what ends the offer
    // for later starts.
    EXPECT_FALSE(IsOldScheduleKeyPresent());
}

// An event that waits for the dial-up connection shows the connection's state in the
// status bar and cannot be started again or deleted meanwhile.
TEST_F(MonitorWindowTest, AnEventWaitingForTheConnectionShowsTheDialState)
{
    // The dial-up settings stay with this test.
    testsupport::IsolatedEnvironment store;
    ASSERT_TRUE(InitEventsFolder());
    testsupport::TempDir record;
    testsupport::writeFile(record / "up.do", "hang");
    testsupport::ScopedEnv recordVariable("FAKE_LINK_DIR", record.path().string());
    const std::string command = (fs::path(VARLO_TEST_SOURCE_DIR) / ".." / ".." / "tests" / "fixtures" / "dialup" / "link-command").string();
    // The connect command is stored as a list, program first and its argument after it. Both
    // settings are written before the start command, so that the run has to go through the dial-up
    // connection.
    ASSERT_TRUE(WriteMonitorProfileStrings(kMonitorSettingsSection, "DialupConnectCommand", {command, "up"}));
    ASSERT_TRUE(WriteMonitorProfileInt(kMonitorSettingsSection, "UseDialup", 1));
    CDialupConnection connection;
    // The task set keeps a plain pointer to this local object. It has to be taken back before the
    // test returns.
    m_tasks->SetConnectionStarter(&connection);
    std::vector<std::unique_ptr<CScheduleInfo>> events;
    events.push_back(Event("Behind the modem", kEventCheckServer, kResultSuccess, true));
    Open(std::move(events));
    Select(0);
    wxCommandEvent start(wxEVT_MENU, ItemId(kStartNow));
    m_window->ProcessWindowEvent(start);
    // The failure message prints the text that was there instead, which tells whether the start
    // was refused or the connection went further than expected.
    ASSERT_TRUE(Pump([&] { return m_window->GetStatusBar()->GetStatusText() == "Dialing..."; }))
        << m_window->GetStatusBar()->GetStatusText();
    // The event is neither idle nor running yet, but it already counts as busy: a second start or
    // a delete would pull it away from the waiting task.
    EXPECT_FALSE(m_window->StateOf(kStartNow).enabled);
    EXPECT_FALSE(m_window->StateOf(kDelete).enabled);
    SaveWindowShot(*m_window, "dialup-waiting.png");
    // The tasks end before the connection goes.
    m_controller->Quit();
    m_controller->Join();
    m_controller->Commands().StopAll();
    m_tasks->SetConnectionStarter(nullptr);
}

// The dial-up dialog through Tools > Dial-Up Connection, with the nmcli of the dial-up
// fixtures listing three connections.
TEST_F(MonitorWindowTest, TheDialupDialogListsTheConnectionsAndStoresTheSettings)
{
    // The dial-up settings stay with this test.
    testsupport::IsolatedEnvironment store;
    ASSERT_TRUE(InitEventsFolder());
    testsupport::TempDir record;
    // The first name holds a colon, written with a backslash before it. The dialog is expected to
    // show it as "Office: VPN", without the backslash, so the reading of the list has to undo the
    // escape.
    testsupport::writeFile(record / "connections", "Office\\: VPN\nHome DSL\nMobile\n");
    testsupport::ScopedEnv recordVariable("FAKE_LINK_DIR", record.path().string());
    DialupSettings stored;
    stored.useDialup = 1;
    stored.connectionName = "Office: VPN";
    stored.userName = "jane";
    stored.password = "old pw";
    ASSERT_TRUE(stored.Write());
    // The settings are stored with dial-up switched on, and then just the switch is turned off.
    // The dialog therefore opens with a known name and password but with its fields disabled.
    ASSERT_TRUE(WriteMonitorProfileInt(kMonitorSettingsSection, "UseDialup", 0));
    Open({});
    {
        // With a PATH that leads nowhere there is nothing to dial with, and the menu entry is off.
        // The old PATH is back at the closing brace, and the state is asked anew afterwards, so it
        // must not be remembered from here.
        testsupport::ScopedEnv noNmcli("PATH", "/nonexistent");
        EXPECT_FALSE(m_window->StateOf(kDialup).enabled) << "no connect command to run";
    }
    const fs::path fixtures = fs::path(VARLO_TEST_SOURCE_DIR) / ".." / ".." / "tests" / "fixtures" / "dialup" / "bin";
    testsupport::ScopedEnv path("PATH", fixtures.string() + ":" + std::getenv("PATH"));
    EXPECT_TRUE(m_window->StateOf(kDialup).enabled);

    std::vector<std::string> listed;
    bool shown = false;
    m_window->m_showDialup = [&](CDialupDialog& dialog) {
        // The checks are queued and run once the dialog's own loop is going. They may use the
        // test's locals by reference because the menu command below does not return before the
        // dialog has ended.
        dialog.CallAfter([&] {
            shown = true;
            for (unsigned i = 0; i < dialog.ConnectionBox()->GetCount(); ++i)
                listed.push_back(dialog.ConnectionBox()->GetString(i).utf8_string());
            EXPECT_EQ(dialog.ConnectionBox()->GetValue(), "Office: VPN");
            EXPECT_EQ(dialog.PasswordField()->GetValue(), "old pw");
            EXPECT_FALSE(dialog.UseBox()->GetValue());
            EXPECT_FALSE(dialog.ConnectionBox()->IsEnabled());
            dialog.UseBox()->SetValue(true);
            // Setting a check box from code sends no event, so the rule that enables the fields is
            // applied by hand. The same holds for the choice of a connection, which is why
            // OnConnectionChosen is called after each SetStringSelection.
            dialog.ApplyCheckRule();
            EXPECT_TRUE(dialog.PasswordField()->IsEnabled());
            // Another connection: its password is not known; back again shows the stored one.
            dialog.ConnectionBox()->SetStringSelection("Mobile");
            dialog.OnConnectionChosen();
            // A password belongs to one connection, so it is blank for "Mobile" and returns with
            // "Office: VPN". The user name is not tied in this way and stays "jane".
            EXPECT_EQ(dialog.PasswordField()->GetValue(), "");
            EXPECT_EQ(dialog.UserField()->GetValue(), "jane");
            dialog.ConnectionBox()->SetStringSelection("Office: VPN");
            dialog.OnConnectionChosen();
            EXPECT_EQ(dialog.PasswordField()->GetValue(), "old pw");
            dialog.ConnectionBox()->SetStringSelection("Mobile");
            dialog.OnConnectionChosen();
            dialog.PasswordField()->SetValue("new secret");
            dialog.DomainField()->SetValue("CORP");
            SaveWindowShot(dialog, "dialup-dialog.png");
            // Confirming through the button's event runs the dialog's own storing code. Ending the
            // dialog directly would leave the settings unwritten and prove nothing.
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            ok.SetEventObject(dialog.FindWindow(wxID_OK));
            dialog.ProcessWindowEvent(ok);
        });
    };
    wxCommandEvent command(wxEVT_MENU, ItemId(kDialup));
    m_window->ProcessWindowEvent(command);
    ASSERT_TRUE(shown);
    // The file gives Office, Home and Mobile in that order, while the box shows them sorted.
    EXPECT_EQ(listed, (std::vector<std::string>{"Home DSL", "Mobile", "Office: VPN"}));
    const DialupSettings written = DialupSettings::Read();
    EXPECT_EQ(written.useDialup, 1);
    EXPECT_EQ(written.connectionName, "Mobile");
    EXPECT_EQ(written.userName, "jane");
    EXPECT_EQ(written.domain, "CORP");
    EXPECT_EQ(written.password, "new secret");
    // The settings read back above contain the password in clear, but the stored string must not.
    // Looking for "new", a part of the typed password, is enough to notice plain storage.
    EXPECT_EQ(MonitorProfileString(kMonitorSettingsSection, "DialupPassword", "").find("new"), std::string::npos);
}

} // namespace

#include "CDetailsDialog.h"
#include "CEventLogDialog.h"
#include "CPreferencesDialog.h"
#include "MonitorSettings.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace {

// Fake varlo-desktop and xdg-open first on PATH: each writes its arguments, one a line, to
// its record file.
class RecordingPrograms {
public:
    // Each script writes to a file named after itself with ".args" added, in the same folder. A
    // second run replaces the record of the first, so a test that starts a program twice reads the
    // result in between.
    RecordingPrograms()
    {
        for (const char* name : {"varlo-desktop", "xdg-open"}) {
            const fs::path script = m_bin / name;
            testsupport::writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                               (m_bin / name).string() + ".args\"\n");
            fs::permissions(script, fs::perms::owner_all);
        }
        // The folder goes in front of the existing PATH, so the two fakes are found first while
        // the shell and other tools can still be reached.
        m_path = std::make_unique<testsupport::ScopedEnv>("PATH", m_bin.path().string() + ":" + std::getenv("PATH"));
    }
    // The arguments the program got, once it has run.
    std::string Arguments(const char* name)
    {
        const fs::path record = m_bin / (std::string(name) + ".args");
        // The shell creates the record before it writes to it, so the file's existence alone would
        // be too early a sign. The program runs on its own, hence the wait. A program that never
        // ran gives an empty string after the limit.
        Pump([&] { return fs::exists(record) && fs::file_size(record) > 0; }, 10s);
        return fs::exists(record) ? testsupport::readFile(record) : std::string();
    }
    std::string Program(const char* name) const { return (m_bin / name).string(); }

private:
    testsupport::TempDir m_bin;
    // Declared after the folder and so destroyed before it: PATH is restored first, and the folder
    // it pointed to is removed afterwards.
    std::unique_ptr<testsupport::ScopedEnv> m_path;
};

class MonitorDialogsTest : public MonitorWindowTest {
protected:
    // A copy of the first event, taken on the controller's thread as the window takes it.
    std::unique_ptr<CScheduleInfo> CopyFirst()
    {
        // The list belongs to the controller's thread while the controller runs, so the copying is
        // done there. The list must hold an event, because front on an empty list is undefined.
        // The caller owns the copy and can pass it to a dialog.
        return m_controller->Call([] {
            auto copy = std::make_unique<CScheduleInfo>();
            *copy = *g_eventList.front();
            return copy;
        });
    }
    template <class Read>
    auto OnFirst(Read read)
    {
        // The inner function returns by value, so the test gets a copy made on the controller's
        // thread and not a reference into the list. As with CopyFirst, there must be a first
        // event.
        return m_controller->Call([read] { return read(*g_eventList.front()); });
    }
};

TEST_F(MonitorDialogsTest, DetailsOfAnAnalysisShowItsFileAndStartTheDesktopWithArguments)
{
    RecordingPrograms programs;
    testsupport::TempDir reports;
    auto analysis = Event("Site analysis", kEventAnalyzeSite, kResultWarning, true);
    analysis->m_bReportToFolder = 1;
    analysis->m_strConfirmedReportFolder = reports.path().string();
    analysis->m_bUnseenFailure = 1;
    const std::uint32_t id = analysis->m_dwEventId;
    testsupport::writeFile(reports / "summary.htm", "<html/>");
    // The paths come from the event itself, so the files lie exactly where the dialog will look
    // for them. They are written before the event is handed over.
    testsupport::writeFile(analysis->SiteMapPath(), "map");
    testsupport::writeFile(analysis->ResultTextPath(), "Pages checked:   12\nBroken links:     3\n");
    AppendEventLog(id, "12/14/25 12:00,Starting,Analyze site,Site analysis");
    AppendEventLog(id, "12/14/25 12:10,Warning,Analyze site,Site analysis");
    std::vector<std::unique_ptr<CScheduleInfo>> events;
    events.push_back(std::move(analysis));
    Open(std::move(events));

    auto copy = CopyFirst();
    // The path is read before the copy is moved into the dialog, since the pointer is empty
    // afterwards.
    const std::string siteMap = copy->SiteMapPath();
    CDetailsDialog details(m_window, *m_controller, std::move(copy));
    // Opening the details counts as having seen the failure. The flag is read from the stored
    // event, because clearing it in the dialog's own copy alone would change nothing.
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_bUnseenFailure; }), 0);
    EXPECT_TRUE(details.AnalyzeButton()->IsShown());
    EXPECT_TRUE(details.AnalyzeButton()->IsEnabled());
    EXPECT_TRUE(details.ViewButton()->IsEnabled());
    EXPECT_EQ(details.ResultText()->GetValue(), "Pages checked:   12\nBroken links:     3\n");
    ASSERT_EQ(details.History()->GetItemCount(), 2);
    // The warning was logged ten minutes after the start and yet stands in row 0, so the history
    // shows the newest line first.
    EXPECT_EQ(details.History()->GetItemText(0, 1), "Warning");
    const int result = RunModal(details, [&] {
        SaveWindowShot(details, "details-analysis.png");
        details.Pages()->SetSelection(1);
        SaveWindowShot(details, "details-history.png");
        details.OnAnalyze();
    });
    // The action ended the dialog with its own result. RunModal finds it no longer modal and
    // leaves that result as it is.
    EXPECT_EQ(result, CDetailsDialog::kActionStarted);
    // The three arguments are expected one a line, with the site map last and unsplit.
    EXPECT_EQ(programs.Arguments("varlo-desktop"), "-nodialog\n-showproblems\n" + siteMap + "\n");

    // Each dialog takes over its copy of the event, so a new one is fetched for every dialog. For
    // the same reason this copy shows the event as it is stored now.
    CDetailsDialog view(m_window, *m_controller, CopyFirst());
    RunModal(view, [&] { view.OnViewAsHtml(); });
    EXPECT_EQ(programs.Arguments("xdg-open"), (reports / "summary.htm").string() + "\n");

    // Clear Report: counts and history start over; the log dialog still lists the lines.
    CDetailsDialog clear(m_window, *m_controller, CopyFirst());
    EXPECT_EQ(RunModal(clear, [&] { clear.OnClearReport(); }), CDetailsDialog::kClosed);
    // The clearing has to reach the stored event and not just the dialog's copy, so the fields are
    // read on the controller's thread.
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_nResult; }), kResultNotCompleted);
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_nWarnings; }), 0);
    ASSERT_TRUE(Pump([&] { return m_window->List()->GetItemText(0, 0) == "Site analysis" && !m_window->StateOf(kReport).enabled; }));
    CEventLogDialog log(m_window);
    EXPECT_EQ(log.List()->GetItemCount(), 2);
    EXPECT_TRUE(log.ClearButton()->IsEnabled());
    RunModal(log, [&] { SaveWindowShot(log, "event-log.png"); });
}

TEST_F(MonitorDialogsTest, ComparisonDetailsOfferTheComparisonPageOnly)
{
    testsupport::TempDir reports;
    auto comparison = Event("Comparison", kEventCompareSites, kResultSuccess, true);
    comparison->m_strConfirmedReportFolder = reports.path().string();
    testsupport::writeFile(reports / "comparison.htm", "<html/>");
    std::vector<std::unique_ptr<CScheduleInfo>> events;
    events.push_back(std::move(comparison));
    Open(std::move(events));
    CDetailsDialog details(m_window, *m_controller, CopyFirst());
    EXPECT_FALSE(details.AnalyzeButton()->IsShown());
    EXPECT_TRUE(details.ViewButton()->IsEnabled());
    // The page offered depends on the type of event: comparison.htm in the report folder here,
    // summary.htm for the analysis above.
    EXPECT_EQ(details.Buttons().reportPage, (reports / "comparison.htm").string());
    RunModal(details, [&] { SaveWindowShot(details, "details-comparison.png"); });
}

// Help Topics, from the menu or the tool bar, opens the help pages at the monitor's section.
TEST_F(MonitorDialogsTest, HelpTopicsOpensTheMonitorsSectionOfTheHelpPages)
{
    Open({});
    RecordingPrograms programs;
    ASSERT_NE(m_window->GetMenuBar()->FindItem(ItemId(kHelpTopics)), nullptr);
    EXPECT_TRUE(ToolEnabled(kHelpTopics));
    wxCommandEvent help(wxEVT_MENU, ItemId(kHelpTopics));
    m_window->ProcessWindowEvent(help);
    const std::string address = programs.Arguments("xdg-open");
    // Searching backwards from position 0 can match only at the very start, so the result 0 means
    // that the address begins with the text. The line break at the end of the next check comes
    // from the recording script.
    EXPECT_EQ(address.rfind("file:///", 0), 0u) << address;
    EXPECT_TRUE(address.ends_with("/help/index.html#monitor\n")) << address;
}

TEST_F(MonitorDialogsTest, PreferencesCancelChangesNothingAndOkChecksFirst)
{
    Open({});
    // The settings are written before the dialog is made, because its controls get their first
    // values from them. The login entry is removed as well, and removing a file that is not there
    // does no harm.
    ASSERT_TRUE(WriteMonitorProfileInt(kMonitorSettingsSection, "PlayDefault", 1));
    ASSERT_TRUE(WriteMonitorProfileInt(kMonitorSettingsSection, "PlaySound", 1));
    fs::remove(AutostartEntryPath());

    {
        CPreferencesDialog preferences(m_window, "/opt/varlo/bin/varlo-monitor");
        EXPECT_FALSE(preferences.SoundPath()->IsEnabled());
        EXPECT_TRUE(preferences.UseDefault()->GetValue());
        EXPECT_TRUE(preferences.PlaySound()->GetValue());
        // The steps change the sound and the login setting and then leave the dialog open, so
        // RunModal cancels it. Nothing that was changed may reach the store.
        RunModal(preferences, [&] {
            preferences.UseThis()->SetValue(true);
            preferences.UpdateEnabling();
            EXPECT_TRUE(preferences.SoundPath()->IsEnabled());
            preferences.StartAtLogin()->SetValue(true);
            SaveWindowShot(preferences, "preferences.png");
        });  // cancelled
    }
    // The default of -1 tells a missing value from a stored 0.
    EXPECT_EQ(MonitorProfileInt(kMonitorSettingsSection, "PlayDefault", -1), 1);
    EXPECT_FALSE(fs::exists(AutostartEntryPath()));

    CPreferencesDialog refused(m_window, "/opt/varlo/bin/varlo-monitor");
    std::vector<std::string> shown;
    refused.m_show = [&](const std::string& text) { shown.push_back(text); };
    refused.UseThis()->SetValue(true);
    refused.StartAtLogin()->SetValue(true);
    refused.SoundPath()->SetValue("/nonexistent/ring.wav");
    // Saving is called directly, without showing the dialog. The missing sound file is found
    // before anything is written, so the login entry is not created either, although its box was
    // ticked and has nothing to do with the sound.
    EXPECT_FALSE(refused.Save());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "The sound file you specified does not exist. Please enter a valid name");
    EXPECT_EQ(MonitorProfileInt(kMonitorSettingsSection, "PlayDefault", -1), 1);
    EXPECT_FALSE(fs::exists(AutostartEntryPath()));

    refused.UseDefault()->SetValue(true);
    // The path field still holds the missing file, but with the default sound chosen it is not
    // checked, and the same dialog can be saved.
    EXPECT_TRUE(refused.Save());
    EXPECT_EQ(MonitorProfileInt(kMonitorSettingsSection, "PlayDefault", -1), 1);
    const std::string entry = testsupport::readFile(AutostartEntryPath());
    // The program's path stands in quotes, which keeps a path with spaces in one piece, and the
    // program is started hidden.
    EXPECT_NE(entry.find("Exec=\"/opt/varlo/bin/varlo-monitor\" -hide\n"), std::string::npos) << entry;
}


// A script of steps for the sheet a real click on Add opens: each step runs from a timer while
// the sheet runs, and answers true when it is done.
class SheetByAdd {
public:
    explicit SheetByAdd(CPellorinDialog& window) : m_window(window)
    {
        // The hook keeps a pointer to this object, so the object must not be moved and has to take
        // the hook back when it goes, which the destructor does. The steps come from Run, so they
        // are set before the click that opens the sheet.
        m_window.m_showSheet = [this](CPellorSheet& sheet) {
            m_sheet = &sheet;
            ++opened;
            m_script = std::make_unique<dialogtest::ModalScript>(m_steps);
        };
    }
    ~SheetByAdd() { m_window.m_showSheet = nullptr; }
    // Clicks Add and runs the steps in the sheet; false when no sheet opened or a step did
    // not complete.
    bool Run(std::vector<std::function<bool(CPellorSheet&)>> steps)
    {
        m_steps.clear();
        // A few rounds first, so that the sheet is on the screen and drawn.
        auto rounds = std::make_shared<int>(0);
        // The count is shared, so it survives the copying of the step when the script is made. The
        // first ten rounds answer false and the eleventh lets the script go on.
        m_steps.push_back([rounds] { return ++*rounds > 10; });
        // The sheet is gone once a step ended it: the step is then done.
        for (auto& step : steps)
            m_steps.push_back([this, step = std::move(step)] { return !m_sheet || step(*m_sheet); });
        // The counter is compared with its value before the click, so the sheet of an earlier run
        // is not taken for a new one.
        const int before = opened;
        Hands().ClickAt(FirstToolPoint(*m_window.Tools()));
        if (!Pump([&] { return opened > before; }, 10s))
            return false;
        // The sheet's modal loop may run inside the wait above, in which case the steps are
        // already over here. The script has to be finished and the sheet ended, because a sheet
        // still open would block the window for the rest of the test.
        return Pump([&] { return m_script->finished() && (!m_sheet || !m_sheet->IsModal()); }, 120s);
    }
    int opened = 0;

private:
    CPellorinDialog& m_window;
    // A weak reference turns null when the sheet is destroyed. The steps and the final wait rely
    // on that to notice that the sheet is gone.
    wxWeakRef<CPellorSheet> m_sheet;
    std::vector<dialogtest::ModalScript::Step> m_steps;
    std::unique_ptr<dialogtest::ModalScript> m_script;
};

// A step that acts once.
std::function<bool(CPellorSheet&)> Once(std::function<void(CPellorSheet&)> act)
{
    // The answer is true in any case, so a check that fails inside the action is reported but does
    // not make the script repeat it.
    return [act = std::move(act)](CPellorSheet& sheet) {
        act(sheet);
        return true;
    };
}

// Types into the field with real keys; done once the field holds the text.
std::function<bool(CPellorSheet&)> TypeStep(std::function<wxTextEntry*(CPellorSheet&)> fieldOf,
                                            std::function<wxWindow*(CPellorSheet&)> windowOf, std::string text)
{
    // The flag is shared because the step is copied into the script. A flag held by value would
    // belong to one copy and not to the others.
    auto typed = std::make_shared<bool>(false);
    return [=](CPellorSheet& sheet) {
        if (!*typed) {
            *typed = true;
            // Typing takes many events and waits for the focus, during which the script's timer
            // could ask this step again. The flag is therefore set before the typing and not after
            // it.
            Hands().TypeInto(*windowOf(sheet), text);
        }
        // The keys arrive after they are sent, so the step is asked again until the field holds
        // exactly the text. A lost or extra character leaves it undone, and the script does not go
        // on with a wrong value.
        return fieldOf(sheet)->GetValue().utf8_string() == text;
    };
}
// The field is looked up twice, once as a text entry and once as a window, because the toolkit
// keeps these as two separate base classes. The lookup is made when the step runs, as there is no
// sheet yet when the steps are listed.
#define TYPE_INTO(Field, text) TypeStep([](CPellorSheet& s) -> wxTextEntry* { return s.Field(); }, \
                                        [](CPellorSheet& s) -> wxWindow* { return s.Field(); }, text)

// Clicks the sheet's button with the real pointer; done once the sheet shows the page (or
// has ended, for Finish).
std::function<bool(CPellorSheet&)> ClickOn(std::function<wxWindow*(CPellorSheet&)> windowOf,
                                           std::function<bool(CPellorSheet&)> done)
{
    auto clicked = std::make_shared<bool>(false);
    return [=](CPellorSheet& sheet) {
        if (!*clicked) {
            *clicked = true;
            // A second click on Next would skip a page, so the click is made once and later rounds
            // just ask whether it has had its effect.
            Hands().Click(*windowOf(sheet));
        }
        return done(sheet);
    };
}
std::function<bool(CPellorSheet&)> ClickStep(int id, std::function<bool(CPellorSheet&)> done)
{
    // The button is found by its id each time and must exist, since ClickOn uses the window
    // without a test for null.
    return ClickOn([id](CPellorSheet& sheet) { return sheet.FindWindow(id); }, std::move(done));
}

// With ten events a click on Add or Alt+A says so at once, and no sheet opens.
TEST_F(MonitorDialogsTest, AddWithTenEventsRefusesBeforeTheSheetOpens)
{
    std::vector<std::unique_ptr<CScheduleInfo>> events;
    for (int i = 0; i < 10; ++i)
        events.push_back(Event("Event " + std::to_string(i), kEventCheckServer, kResultSuccess, true));
    Open(std::move(events));
    IdleCycles(3);
    bool sheetOpened = false;
    // Not expected to be called. Should a sheet open after all, it is cancelled from its own loop,
    // so the test fails on the flag instead of hanging.
    m_window->m_showSheet = [&](CPellorSheet& sheet) {
        sheetOpened = true;
        sheet.CallAfter([&sheet] { sheet.EndModal(wxID_CANCEL); });
    };
    const std::string refusal = "VARLO Pellorin: The number of events is limited to ten.";
    Hands hands;
    hands.ClickAt(FirstToolPoint(*m_window->Tools()));
    ASSERT_TRUE(Pump([&] { return !m_asked.empty(); }, 10s)) << "no message";
    EXPECT_EQ(m_asked, std::vector<std::string>{refusal});
    EXPECT_FALSE(sheetOpened);
    // Brings the focus back into the window after the tool bar was used, so that Alt+A reaches it.
    hands.Click(*m_window->List());
    IdleCycles(2);
    hands.Key('A', wxMOD_ALT);
    ASSERT_TRUE(Pump([&] { return m_asked.size() == 2; }, 10s)) << "no message for Alt+A";
    EXPECT_EQ(m_asked[1], refusal);
    EXPECT_FALSE(sheetOpened);
}

// A server check finished with its site and SMTP notices typed in: the site heads the
// history and the mail settings become the next event's, offered by the next Add and
// written to MailPrefs at the end.
TEST_F(MonitorDialogsTest, AFinishedSheetLeavesItsSiteInTheHistoryAndItsMailAsTheDefaults)
{
    testsupport::IsolatedEnvironment store;
    ASSERT_TRUE(InitEventsFolder());
    testsupport::SmtpSink sink;
    Open({});
    IdleCycles(3);
    SheetByAdd add(*m_window);
    // Makes the condition for a click on Next: the step is done when the sheet has arrived at the
    // given page. If the sheet refuses the input it stays on its page, and the run fails when the
    // limit passes.
    const auto onPage = [](int page) { return [page](CPellorSheet& sheet) { return sheet.CurrentPage() == page; }; };
    ASSERT_TRUE(add.Run({
        Once([](CPellorSheet& sheet) {
            EXPECT_EQ(sheet.GetTitle(), "New Event");
            Choose(sheet.TypeChoice(), 0);
        }),
        TYPE_INTO(NameField, "Home check"),
        TYPE_INTO(SiteField, "www.example.test"),
        ClickStep(CPellorSheet::kNext, onPage(CPellorSheet::kSchedulePage)),
        ClickStep(CPellorSheet::kNext, onPage(CPellorSheet::kMailPage)),
        Once([](CPellorSheet& sheet) { Choose(sheet.MailRuleChoice(), 3); }),
        ClickOn([](CPellorSheet& sheet) -> wxWindow* { return sheet.UseSmtpButton(); },
                [](CPellorSheet& sheet) { return sheet.UseSmtpButton()->GetValue(); }),
        TYPE_INTO(RecipientsField, "ops@example.test"),
        TypeStep([](CPellorSheet& s) -> wxTextEntry* { return s.SmtpServerField(); },
                 [](CPellorSheet& s) -> wxWindow* { return s.SmtpServerField(); }, sink.server()),
        TYPE_INTO(FromField, "monitor@example.test"),
        ClickStep(CPellorSheet::kFinish, [](CPellorSheet& sheet) { return !sheet.IsModal(); }),
    }));
    ASSERT_EQ(m_controller->Call([] { return g_eventList.size(); }), 1u);
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_strSite; }), "http://www.example.test");
    EXPECT_EQ(MonitorProfileString("Settings", "History-0", ""), "http://www.example.test");
    // What the program writes when it ends.
    MonitorPreferences().Write();
    EXPECT_EQ(MonitorProfileInt(kMailPrefsSection, "UseSMTP", -1), 1);
    EXPECT_EQ(MonitorProfileString(kMailPrefsSection, "SMTPServer", ""), sink.server());
    EXPECT_EQ(MonitorProfileString(kMailPrefsSection, "FromAddress", ""), "monitor@example.test");
    // The stored mode is the index chosen in the sheet, 3.
    EXPECT_EQ(MonitorProfileInt(kMailPrefsSection, "Mode", -1), 3);
    EXPECT_EQ(MonitorProfileString(kMailPrefsSection, "Recipient", ""), "ops@example.test");

    // The next Add offers the site and the mail settings.
    ASSERT_TRUE(add.Run({
        Once([](CPellorSheet& sheet) {
            Choose(sheet.TypeChoice(), 0);
            // Reading entry 0 of an empty history would be an error in the toolkit, so the count
            // is checked first and the step is left when it is 0.
            ASSERT_GE(sheet.SiteField()->GetCount(), 1u);
            EXPECT_EQ(sheet.SiteField()->GetString(0), "http://www.example.test");
            EXPECT_EQ(sheet.SiteField()->GetValue(), "http://www.example.test");
            SaveWindowShot(sheet, "sheet-history-offered.png");
        }),
        TYPE_INTO(NameField, "Second check"),
        ClickStep(CPellorSheet::kNext, onPage(CPellorSheet::kSchedulePage)),
        ClickStep(CPellorSheet::kNext, onPage(CPellorSheet::kMailPage)),
        Once([&](CPellorSheet& sheet) {
            // None of these values was entered in the second sheet. They come from the event
            // finished before, which is the point of this run.
            EXPECT_EQ(sheet.MailRuleChoice()->GetSelection(), 3);
            EXPECT_TRUE(sheet.UseSmtpButton()->GetValue());
            EXPECT_EQ(sheet.SmtpServerField()->GetValue(), sink.server());
            EXPECT_EQ(sheet.FromField()->GetValue(), "monitor@example.test");
            EXPECT_EQ(sheet.RecipientsField()->GetValue(), "ops@example.test");
            SaveWindowShot(sheet, "sheet-mail-defaults.png");
            sheet.EndModal(wxID_CANCEL);
        }),
    }));
    // One sheet for each of the two runs, so neither click opened a second one.
    EXPECT_EQ(add.opened, 2);
}

// The log-analysis event set up in the sheet keeps the log location typed into its site
// field, which then heads the log-location history.
TEST_F(MonitorDialogsTest, TheLogEventKeepsTheLocationTypedIntoItsSheet)
{
    testsupport::IsolatedEnvironment store;
    ASSERT_TRUE(InitEventsFolder());
    Open({});
    IdleCycles(3);
    std::unique_ptr<dialogtest::ModalScript> script;
    m_window->m_showSheet = [&](CPellorSheet& sheet) {
        auto rounds = std::make_shared<int>(0);
        // These steps want the sheet as an argument, while the script calls its steps without one.
        // They are made first and wrapped below. Each keeps its own flag, so the two fields are
        // typed once each.
        auto name = TYPE_INTO(NameField, "Logs");
        auto location = TYPE_INTO(SiteField, "/var/log/httpd/");
        script = std::make_unique<dialogtest::ModalScript>(std::vector<dialogtest::ModalScript::Step>{
            [rounds] { return ++*rounds > 10; },
            [&sheet, name] { return name(sheet); },
            [&sheet, location] { return location(sheet); },
            [&sheet] {
                SaveWindowShot(sheet, "sheet-log-location.png");
                Hands().Click(*sheet.FindWindow(CPellorSheet::kFinish));
                return true;
            }});
    };
    // The call runs the sheet and returns after it has ended, so the script can be checked
    // straight away, without another wait.
    m_window->OnSecondStart(kSetupLogEventRequest);
    ASSERT_TRUE(script && script->finished());
    ASSERT_EQ(m_controller->Call([] { return g_eventList.size(); }), 1u);
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_nEventType; }), kEventAnalyzeLogs);
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_ftp.m_strServer; }), "/var/log/httpd/");
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.GetSiteDescription(); }), "/var/log/httpd/");
    // Log locations have a history of their own, apart from the one for sites, so a folder is not
    // offered as the site of a server check.
    EXPECT_EQ(MonitorProfileString("Settings", "StatsHistory-0", ""), "/var/log/httpd/");
}

// Records the file and folder choosers that open, and cancels them.
class Choosers : public wxModalDialogHook {
public:
    // From here until the destructor the toolkit asks this object about each modal dialog before
    // it is shown.
    Choosers() { Register(); }
    ~Choosers() override { Unregister(); }
    std::vector<std::string> opened;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* file = dynamic_cast<wxFileDialog*>(dialog)) {
            // Any answer other than wxID_NONE becomes the dialog's result without it being shown.
            // The code that opened the chooser sees a cancel, and no window is left for someone to
            // close. The wildcard or message is noted to tell the choosers apart.
            opened.push_back("file " + file->GetWildcard().utf8_string());
            return wxID_CANCEL;
        }
        if (auto* folder = dynamic_cast<wxDirDialog*>(dialog)) {
            opened.push_back("folder " + folder->GetMessage().utf8_string());
            return wxID_CANCEL;
        }
        // Lets other dialogs through, above all the event sheet itself, which is modal as well and
        // has to open.
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

// Browse beside the launch page's program and the comparison's site maps and report folder
// opens a file or folder chooser; cancelling it keeps
// everything the user typed.
TEST_F(MonitorDialogsTest, BrowseOpensTheChoosersAndKeepsWhatWasTyped)
{
    Open({});
    IdleCycles(3);
    SheetByAdd add(*m_window);
    Choosers choosers;
    const auto browse = [&](int id) {
        const std::size_t before = choosers.opened.size();
        return ClickOn([id](CPellorSheet& sheet) { return sheet.FindWindow(id); },
                       [&, before](CPellorSheet&) { return choosers.opened.size() > before; });
    };
    ASSERT_TRUE(add.Run({
        Once([](CPellorSheet& sheet) { Choose(sheet.TypeChoice(), 3); }),
        TYPE_INTO(ProgramField, "/usr/bin/true"),
        browse(CPellorSheet::kBrowseProgramId),
        Once([](CPellorSheet& sheet) { Choose(sheet.TypeChoice(), 2); }),
        TYPE_INTO(BaselineField, "/maps/base.vts"),
        TYPE_INTO(ComparisonField, "/maps/typed.vts"),
        browse(CPellorSheet::kBrowseBaselineId),
        browse(CPellorSheet::kBrowseComparisonId),
        TYPE_INTO(ReportFolderField, "/srv/reports"),
        browse(CPellorSheet::kBrowseReportFolderId),
        Once([&](CPellorSheet& sheet) {
            // The program was typed while another type was chosen. Its text has to survive both
            // the cancelled chooser and the change of type.
            EXPECT_EQ(sheet.ProgramField()->GetValue(), "/usr/bin/true");
            EXPECT_EQ(sheet.BaselineField()->GetValue(), "/maps/base.vts");
            EXPECT_EQ(sheet.ComparisonField()->GetValue(), "/maps/typed.vts");
            EXPECT_EQ(sheet.ReportFolderField()->GetValue(), "/srv/reports");
            SaveWindowShot(sheet, "sheet-compare-browse.png");
            sheet.EndModal(wxID_CANCEL);
        }),
    }));
    // The order is that of the clicks: the program, the two site maps and then the folder. One
    // entry for each also shows that no click opened a chooser twice.
    EXPECT_EQ(choosers.opened,
              (std::vector<std::string>{
                  "file All files (*)|*", "file Site maps (*.vts)|*.vts", "file Site maps (*.vts)|*.vts",
                  "folder Please choose the folder where your comparison HTML reports will be placed."}));
}

// Details (Event > Report), Preferences and the event history (Tools) open from the menus
// with the keys a user presses.
TEST_F(MonitorDialogsTest, DetailsPreferencesAndTheEventHistoryOpenFromTheMenusByKeys)
{
    std::vector<std::unique_ptr<CScheduleInfo>> events;
    events.push_back(Event("Site analysis", kEventAnalyzeSite, kResultWarning, true));
    // The id is read through the list before the events are moved into Open, after which this list
    // is empty.
    AppendEventLog(events[0]->m_dwEventId, "12/14/25 12:00,Starting,Analyze site,Site analysis");
    AppendEventLog(events[0]->m_dwEventId, "12/14/25 12:10,Warning,Analyze site,Site analysis");
    Open(std::move(events));
    IdleCycles(3);
    Hands hands;
    wxRect row;
    ASSERT_TRUE(m_window->List()->GetItemRect(0, row));
    // The row's rectangle is relative to the list, so it is turned into screen coordinates. The
    // point lies 40 pixels in and halfway down the row.
    hands.ClickAt(m_window->List()->ClientToScreen(row.GetPosition() + wxPoint(40, row.height / 2)));
    ASSERT_TRUE(Pump([&] { return m_window->SelectedRow() != nullptr; }, 10s)) << "the click selected no row";
    IdleCycles(2);

    // Opens the menu with Alt+menuKey, chooses the item by its key, and keeps a picture of the
    // dialog that opens before closing it.
    const auto open = [&](int menuKey, int itemKey, const std::function<bool(wxWindow*)>& isIt, const std::string& shot) {
        wxDialog* shown = nullptr;
        auto rounds = std::make_shared<int>(0);
        // The step looks for a modal dialog of the wanted class among the open windows. Rounds are
        // counted once it is there, so nine pass for drawing and the tenth takes the picture and
        // closes the dialog.
        dialogtest::ModalScript script({[&, rounds] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal() && isIt(dialog))
                    shown = dialog;
            if (!shown || ++*rounds < 10)
                return false;
            SaveWindowShot(*shown, shot);
            shown->EndModal(wxID_CANCEL);
            return true;
        }});
        // The menu is given a moment to open, because a key sent too soon would go to the window
        // and not to the menu.
        hands.Key(menuKey, wxMOD_ALT);
        Pump([] { return false; }, 1s);
        hands.Key(itemKey);
        EXPECT_TRUE(Pump([&] { return script.finished(); }, 60s)) << shot;
        IdleCycles(2);
    };
    open('E', 'R', [](wxWindow* w) { return dynamic_cast<CDetailsDialog*>(w) != nullptr; }, "details-by-menu.png");
    open('T', 'P', [](wxWindow* w) { return dynamic_cast<CPreferencesDialog*>(w) != nullptr; }, "preferences-by-menu.png");
    open('T', 'H', [](wxWindow* w) { return dynamic_cast<CEventLogDialog*>(w) != nullptr; }, "event-history-by-menu.png");
}

// Clicks Finish, then Cancel if the sheet stayed open, so that a refusal cannot hang the run.
void FinishOrCancel(CPellorSheet& sheet)
{
    Click(sheet, CPellorSheet::kFinish);
    if (sheet.IsModal())
        sheet.EndModal(wxID_CANCEL);
}


// The request to set up the log-analysis event (a second start's or the command line's)
// opens the sheet in log-file mode while there is none, and otherwise asks before editing
// the one there is.
TEST_F(MonitorDialogsTest, SettingUpTheLogEventCreatesItOrOffersToEditIt)
{
    Open({});
    std::vector<std::string> opened;
    m_window->m_showSheet = [&](CPellorSheet& sheet) {
        opened.push_back(sheet.TypeChoice()->GetStringSelection().utf8_string() + "|" +
                         sheet.NameField()->GetValue().utf8_string());
        // The type and the name are noted when the sheet opens, before the fields are filled, so
        // the test can tell a fresh sheet from one that edits an event.
        sheet.CallAfter([&sheet] {
            sheet.NameField()->SetValue("Logs");
            sheet.SiteField()->SetValue("/var/log/httpd");
            FinishOrCancel(sheet);
        });
    };
    m_window->OnSecondStart(kSetupLogEventRequest);
    // Nothing stands after the bar, so the name was empty: a new event with its type already
    // chosen.
    ASSERT_EQ(opened, std::vector<std::string>{"Analyze log files|"});
    ASSERT_EQ(m_controller->Call([] { return g_eventList.size(); }), 1u);
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_nEventType; }), kEventAnalyzeLogs);
    EXPECT_TRUE(m_asked.empty());

    const std::string question =
        "VARLO Pellorin: An 'Analyze Logs' event already exists.  Do you want to edit this event?";
    m_answer = false;
    m_window->OnSecondStart(kSetupLogEventRequest);
    // A No ends the request, and no second sheet has opened. Had it opened, the hook would have
    // noted it.
    EXPECT_EQ(m_asked, std::vector<std::string>{question});
    EXPECT_EQ(opened.size(), 1u);

    // The command line's request waits for the first status tick.
    m_answer = true;
    m_window->RequestSetupLogEvent();
    // Unlike the second start's request, this one returns before the sheet has run, so the sheet
    // is waited for.
    ASSERT_TRUE(Pump([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened[1], "Analyze log files|Logs");
    EXPECT_EQ(m_asked.size(), 2u);
    // The sheet opened with the existing name and changed the event in place, so there is still
    // one and not two.
    EXPECT_EQ(m_controller->Call([] { return g_eventList.size(); }), 1u);
}

TEST_F(MonitorDialogsTest, AddThroughTheSheetCreatesAnEventAndCancelAddsNothing)
{
    Open({});
    auto eventCount = [this] { return m_controller->Call([] { return g_eventList.size(); }); };
    wxCommandEvent add(wxEVT_MENU, ItemId(kAdd));

    // Cancel after filling in the first page adds nothing.
    m_window->m_showSheet = [](CPellorSheet& sheet) {
        sheet.CallAfter([&sheet] {
            Choose(sheet.TypeChoice(), 0);
            sheet.NameField()->SetValue("Dropped");
            sheet.SiteField()->SetValue("www.example.test");
            sheet.EndModal(wxID_CANCEL);
        });
    };
    // The command returns after the sheet has ended, so the count can be read on the next line.
    m_window->ProcessWindowEvent(add);
    EXPECT_EQ(eventCount(), 0u);

    std::vector<std::string> shown;
    std::vector<int> pages;
    m_window->m_showSheet = [&](CPellorSheet& sheet) {
        sheet.m_show = [&](const std::string& text) { shown.push_back(text); };
        sheet.CallAfter([&] {
            // No type chosen: neither Next nor Finish.
            EXPECT_FALSE(sheet.FindWindow(CPellorSheet::kNext)->IsEnabled());
            EXPECT_FALSE(sheet.FindWindow(CPellorSheet::kFinish)->IsEnabled());
            EXPECT_FALSE(sheet.FindWindow(CPellorSheet::kBack)->IsEnabled());
            Choose(sheet.TypeChoice(), 0);
            EXPECT_TRUE(sheet.FindWindow(CPellorSheet::kNext)->IsEnabled());
            // An empty name is refused and the page stays.
            Click(sheet, CPellorSheet::kNext);
            pages.push_back(sheet.CurrentPage());
            // The spaces around the name are there on purpose: the stored name is expected to be
            // "Server check".
            sheet.NameField()->SetValue("  Server check ");
            sheet.SiteField()->SetValue("www.example.test");
            SaveWindowShot(sheet, "sheet-type.png");
            Click(sheet, CPellorSheet::kNext);
            pages.push_back(sheet.CurrentPage());
            EXPECT_FALSE(sheet.IntervalField()->IsEnabled());  // a new event runs once
            Choose(sheet.KindChoice(), 0);
            EXPECT_TRUE(sheet.IntervalField()->IsEnabled());
            // A start beyond the years the store holds puts the picker back to now.
            sheet.StartDateField()->SetValue(wxDateTime(1, wxDateTime::Jan, 2110));
            Click(sheet, CPellorSheet::kNext);
            // The date in 2110 is turned down without a message through m_show, since the list of
            // messages checked after the run holds just the one about the empty name.
            EXPECT_EQ(sheet.CurrentPage(), CPellorSheet::kSchedulePage);
            EXPECT_EQ(sheet.StartDateField()->GetValue().GetYear(), wxDateTime::Now().GetYear());
            sheet.StartDateField()->SetValue(wxDateTime(1, wxDateTime::Jun, 2090));
            sheet.IntervalField()->SetValue(3);
            SaveWindowShot(sheet, "sheet-schedule.png");
            Click(sheet, CPellorSheet::kNext);
            pages.push_back(sheet.CurrentPage());
            // The last page keeps a disabled Next beside Back.
            EXPECT_FALSE(sheet.FindWindow(CPellorSheet::kNext)->IsEnabled());
            EXPECT_TRUE(sheet.FindWindow(CPellorSheet::kBack)->IsEnabled());
            EXPECT_FALSE(sheet.RecipientsField()->IsEnabled());  // no mail by default
            Choose(sheet.MailRuleChoice(), 3);
            sheet.RecipientsField()->SetValue("ops@example.test, web@example.test");
            SaveWindowShot(sheet, "sheet-mail.png");
            FinishOrCancel(sheet);
        });
    };
    m_window->ProcessWindowEvent(add);
    EXPECT_EQ(shown, std::vector<std::string>{"Please enter a name for this event"});
    EXPECT_EQ(pages, (std::vector<int>{CPellorSheet::kTypePage, CPellorSheet::kSchedulePage, CPellorSheet::kMailPage}));

    ASSERT_EQ(eventCount(), 1u);
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_strName; }), "Server check");
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_nEventType; }), kEventCheckServer);
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_strSite; }).rfind("http://www.example.test", 0), 0u);
    // The stored kind is one higher than the index in the choice: index 0 gives 1 here, and index
    // 3 gives 4 in the launch test.
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_nScheduleKind; }), 1);
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_nInterval; }), 3);
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return wxDateTime(static_cast<time_t>(e.m_tStart)).GetYear(); }), 2090);
    // The addresses were typed with a comma between them and are stored with a semicolon.
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_strRecipients; }), "ops@example.test; web@example.test");
    ASSERT_TRUE(Pump([&] { return m_window->List()->GetItemCount() == 1 && m_window->List()->GetItemText(0, 0) == "Server check"; }));
    SaveWindowShot(*m_window, "sheet-added.png");
}

TEST_F(MonitorDialogsTest, AddAComparisonAndALaunchThroughTheSheet)
{
    Open({});
    testsupport::TempDir work;
    const fs::path reports = work / "reports/nightly";
    const fs::path program = work / "tidy.sh";
    testsupport::writeFile(program, "#!/bin/sh\n");
    // The execute permission is added to the ones the file has. Without it the sheet would be
    // right to refuse the program.
    fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);

    std::vector<std::string> shown;
    std::vector<std::string> asked;
    int page = -1;
    m_window->m_showSheet = [&](CPellorSheet& sheet) {
        sheet.m_show = [&](const std::string& text) { shown.push_back(text); };
        // The question about the missing folder is answered with yes and recorded, so the test can
        // check that it named the folder.
        sheet.m_ask = [&](const WizardMessage& question) {
            asked.push_back(question.text);
            return true;
        };
        sheet.CallAfter([&] {
            Choose(sheet.TypeChoice(), 2);
            // Only the comparison's area is shown; its report folder has a default.
            EXPECT_FALSE(sheet.SiteField()->IsShownOnScreen());
            EXPECT_FALSE(sheet.ProgramField()->IsShownOnScreen());
            EXPECT_TRUE(sheet.BaselineField()->IsShownOnScreen());
            EXPECT_TRUE(sheet.ReportFolderField()->GetValue().EndsWith("Compare"));
            sheet.NameField()->SetValue("Nightly compare");
            sheet.BaselineField()->SetValue("/maps/site.map");
            sheet.ComparisonField()->SetValue("/maps/site.map");
            Click(sheet, CPellorSheet::kNext);  // the same map twice is refused
            sheet.ComparisonField()->SetValue("/maps/site-new.map");
            sheet.ReportFolderField()->SetValue(reports.string());
            SaveWindowShot(sheet, "sheet-compare.png");
            Click(sheet, CPellorSheet::kNext);  // the missing folder is offered and made
            // Taken after the second Next. The first one was refused, so arriving at the schedule
            // page shows that the folder question did not hold the sheet back.
            page = sheet.CurrentPage();
            // Weekly at 06:30 on Monday and Friday.
            Choose(sheet.KindChoice(), 1);
            EXPECT_FALSE(sheet.StartDateField()->IsEnabled());
            EXPECT_TRUE(sheet.WeekdayBox(0)->IsEnabled());
            EXPECT_TRUE(sheet.LimitDurationBox()->IsEnabled());
            sheet.WeeklyTimeField()->SetTime(6, 30, 0);
            sheet.WeekdayBox(0)->SetValue(true);
            sheet.WeekdayBox(4)->SetValue(true);
            SaveWindowShot(sheet, "sheet-weekly.png");
            FinishOrCancel(sheet);
        });
    };
    wxCommandEvent add(wxEVT_MENU, ItemId(kAdd));
    m_window->ProcessWindowEvent(add);
    EXPECT_EQ(shown, std::vector<std::string>{"The baseline and comparison sites cannot be the same."});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(reports.string()), std::string::npos);
    EXPECT_EQ(page, CPellorSheet::kSchedulePage);
    // Neither "reports" nor "nightly" existed, so both levels had to be made.
    EXPECT_TRUE(fs::is_directory(reports));
    ASSERT_EQ(m_controller->Call([] { return g_eventList.size(); }), 1u);
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_nEventType; }), kEventCompareSites);
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_strSite + "|" + e.m_strSite2; }),
              "/maps/site.map|/maps/site-new.map");
    // A slash is added to the folder as typed.
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_strConfirmedReportFolder; }), reports.string() + "/");
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_nScheduleKind; }), kScheduleWeekly);
    // A weekly event keeps its time of day encoded in the start field, so it is decoded before the
    // comparison. Half past six is 6 * 3600 + 30 * 60 = 23400 seconds.
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return DecodeWeeklyTimeOfDay(e.m_tStart); }), 6 * 3600 + 30 * 60);
    // Box 0 is Monday and box 4 is Friday, and the flags are stored in the same order.
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return std::vector<int>(e.m_bWeekday, e.m_bWeekday + 7); }),
              (std::vector<int>{1, 0, 0, 0, 1, 0, 0}));
    const std::uint32_t compareId = OnFirst([](const CScheduleInfo& e) { return e.m_dwEventId; });

    // A launch must name a program the user may run; Finish on the first page adds it.
    shown.clear();
    m_window->m_showSheet = [&](CPellorSheet& sheet) {
        sheet.m_show = [&](const std::string& text) { shown.push_back(text); };
        sheet.CallAfter([&] {
            Choose(sheet.TypeChoice(), 3);
            EXPECT_FALSE(sheet.BaselineField()->IsShownOnScreen());
            EXPECT_TRUE(sheet.ParametersField()->IsShownOnScreen());
            sheet.NameField()->SetValue("Tidy up");
            sheet.ProgramField()->SetValue((work / "missing.sh").string());
            Click(sheet, CPellorSheet::kFinish);
            // The program does not exist, so Finish is refused and the sheet is still running. Its
            // fields can be corrected and Finish tried again.
            EXPECT_TRUE(sheet.IsModal());
            sheet.ProgramField()->SetValue(program.string());
            sheet.ParametersField()->SetValue("--all \"two words\"");
            SaveWindowShot(sheet, "sheet-launch.png");
            // It runs after the comparison, the one event it may follow.
            Click(sheet, CPellorSheet::kNext);
            Choose(sheet.KindChoice(), 3);
            EXPECT_TRUE(sheet.PredecessorChoice()->IsEnabled());
            EXPECT_FALSE(sheet.LimitDurationBox()->IsEnabled());
            EXPECT_EQ(sheet.PredecessorChoice()->GetCount(), 1u);
            EXPECT_EQ(sheet.PredecessorChoice()->GetStringSelection(), "Nightly compare");
            FinishOrCancel(sheet);
        });
    };
    m_window->ProcessWindowEvent(add);
    EXPECT_EQ(shown, std::vector<std::string>{"Invalid Application Path"});
    ASSERT_EQ(m_controller->Call([] { return g_eventList.size(); }), 2u);
    const std::string launch = m_controller->Call([] {
        for (const auto& event : g_eventList)
            if (event->m_nEventType == kEventLaunch)
                return event->m_strName + "|" + event->m_launch.m_strProgramPath + "|" + event->m_launch.m_strProgramParams +
                       "|" + std::to_string(event->m_nScheduleKind) + "|" + std::to_string(event->m_tStart);
        return std::string();
    });
    // An event that follows another keeps that event's id in its start field instead of a time, so
    // the last number is the comparison's id. The 4 before it is the kind for index 3.
    EXPECT_EQ(launch, "Tidy up|" + program.string() + "|--all \"two words\"|4|" + std::to_string(compareId));
}

TEST_F(MonitorDialogsTest, FinishOnTheFirstPageOfAnExistingEventKeepsItsScheduleAndMail)
{
    auto check = Event("Old name", kEventCheckServer, kResultSuccess, true);
    check->m_strSite = "http://www.example.test/";
    check->m_nScheduleKind = 1;
    // Interval and unit differ from the 2 and 2 that the helper sets, so values that were kept
    // cannot be mistaken for values that were filled in again.
    check->m_nInterval = 5;
    check->m_nIntervalUnit = 1;
    check->m_nMailRule = 3;
    check->m_strRecipients = "ops@example.test";
    const std::uint32_t id = check->m_dwEventId;
    std::vector<std::unique_ptr<CScheduleInfo>> events;
    events.push_back(std::move(check));
    // Here to own the name that the sheet will be refused.
    events.push_back(Event("Other", kEventCheckServer, kResultSuccess, true));
    Open(std::move(events));
    Select(0);

    std::vector<std::string> shown;
    m_window->m_showSheet = [&](CPellorSheet& sheet) {
        sheet.m_show = [&](const std::string& text) { shown.push_back(text); };
        sheet.CallAfter([&] {
            EXPECT_EQ(sheet.NameField()->GetValue(), "Old name");
            EXPECT_TRUE(sheet.FindWindow(CPellorSheet::kFinish)->IsEnabled());
            // Another event's name is refused; the sheet stays open on its page.
            sheet.NameField()->SetValue("Other");
            Click(sheet, CPellorSheet::kFinish);
            EXPECT_TRUE(sheet.IsModal());
            EXPECT_EQ(sheet.CurrentPage(), CPellorSheet::kTypePage);
            sheet.NameField()->SetValue("New name");
            FinishOrCancel(sheet);
        });
    };
    wxCommandEvent edit(wxEVT_MENU, ItemId(kEdit));
    m_window->ProcessWindowEvent(edit);
    EXPECT_EQ(shown, std::vector<std::string>{"The event with the same name already exists. Please select another name."});
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_strName; }), "New name");
    // Editing keeps the event's id. Events that run after this one refer to it by that id, so a
    // new one would cut the chain.
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_dwEventId; }), id);
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_nInterval; }), 5);
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_nIntervalUnit; }), 1);
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_nMailRule; }), 3);
    EXPECT_EQ(OnFirst([](const CScheduleInfo& e) { return e.m_strRecipients; }), "ops@example.test");
    EXPECT_TRUE(Pump([&] { return m_window->List()->GetItemText(0, 0) == "New name"; }));
}

TEST_F(MonitorDialogsTest, ThePredecessorListLeavesOutTheEventAndItsChainAndTheLimitShowsInMinutes)
{
    std::vector<std::unique_ptr<CScheduleInfo>> events;
    events.push_back(Event("First", kEventCheckServer, kResultSuccess, false));
    events.push_back(Event("Second", kEventCheckServer, kResultSuccess, false));
    events.push_back(Event("Third", kEventCheckServer, kResultSuccess, false));
    events.push_back(Event("Apart", kEventCheckServer, kResultSuccess, false));
    // Second runs after First, Third after Second: First may follow neither.
    events[1]->m_nScheduleKind = kScheduleAfter;
    // For an event that runs after another, the start field holds the id of the one before it. The
    // chain becomes First, Second, Third, with Apart outside it.
    events[1]->m_tStart = events[0]->m_dwEventId;
    events[2]->m_nScheduleKind = kScheduleAfter;
    events[2]->m_tStart = events[1]->m_dwEventId;
    events[0]->m_bLimitDuration = 1;
    // The limit is stored in seconds: 5400 / 60 gives the 90 minutes the sheet is expected to
    // show.
    events[0]->m_dwDurationLimit = 5400;
    Open(std::move(events));
    Select(0);

    std::vector<std::string> offered;
    m_window->m_showSheet = [&](CPellorSheet& sheet) {
        sheet.CallAfter([&] {
            EXPECT_EQ(sheet.NameField()->GetValue(), "First");
            for (unsigned index = 0; index < sheet.PredecessorChoice()->GetCount(); ++index)
                offered.push_back(sheet.PredecessorChoice()->GetString(index).utf8_string());
            EXPECT_TRUE(sheet.LimitDurationBox()->GetValue());
            EXPECT_EQ(sheet.DurationField()->GetValue(), 90);
            EXPECT_EQ(sheet.DurationUnitChoice()->GetStringSelection(), "minutes");
            sheet.EndModal(wxID_CANCEL);
        });
    };
    wxCommandEvent edit(wxEVT_MENU, ItemId(kEdit));
    m_window->ProcessWindowEvent(edit);
    // First itself is left out, and so are Second and Third, because each of them already waits
    // for First, directly or by way of the other. Choosing one would close a circle in which no
    // event could begin.
    EXPECT_EQ(offered, std::vector<std::string>{"Apart"});
}

} // namespace
