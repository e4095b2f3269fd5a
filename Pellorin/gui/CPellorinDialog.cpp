/*
 * Runs the monitor's main window: a list of events, menus, a toolbar, a status line and a tray
 * icon, all fed from a snapshot that is fetched from the controller. A status timer renews the
 * snapshot and shows the differences, so the window never edits its rows directly. Menu, toolbar
 * and row activation meet in RunCommand, which passes work on events to the controller, shows a
 * refusal if there is one, and fetches the snapshot again. Adding and editing work on copies that
 * go back after the sheet has finished. An ordinary close just hides the window; leaving for good
 * goes through ExitNoWarning or a close that cannot be vetoed.
 */
#include "CPellorinDialog.h"

#include "CDetailsDialog.h"
#include "CDialupDialog.h"
#include "CEventListCtrl.h"
#include "CEventLogDialog.h"
#include "CPreferencesDialog.h"
#include "EventLog.h"
#include "CMonitorAboutDialog.h"
#include "CMonitorTrayIcon.h"
#include "CPellorSheet.h"
#include "Dialup.h"
#include "EventStore.h"
#include "HelpPages.h"
#include "MonitorApp.h"
#include "ExternalCommands.h"
#include "MonitorCommands.h"
#include "MonitorController.h"
#include "MonitorMenuIds.h"
#include "MonitorPictures.h"
#include "MonitorSettings.h"
#include "MonitorSnapshot.h"
#include "MonitorTimers.h"
#include "ToolBarButtons.h"
#include "WindowPlacement.h"

#include <wx/artprov.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <ctime>
#include <filesystem>
#include <optional>

using namespace monitorcmd;

namespace {

constexpr const char* kTitle = "VARLO Pellorin";
// Used when no widths are stored: six numbers, one for each of the six cells that ShowRows fills
// per row.
constexpr const char* kDefaultColumnWidths = "160,120,200,150,150,150";
// Both timers report to OnTimer, which tells the migration timer from the status timer by this id.
constexpr int kMigrationTimerId = 2048;
constexpr int kMigrationDelayMs = 500;

} // namespace

CPellorinDialog::CPellorinDialog(CMonitorController& controller, bool startHidden, std::function<bool()> stopRequested)
    : wxFrame(nullptr, wxID_ANY, kTitle, wxDefaultPosition, wxSize(760, 360)),
      m_controller(controller),
      m_stopRequested(std::move(stopRequested)),
      m_statusTimer(this),
      m_migrationTimer(this, kMigrationTimerId),
      m_columns(EventListColumns())
{
    SetIcon(ProgramIcon());
    BuildMenus();
    BuildToolBar();
    CreateStatusBar(1);

    m_list = new CEventListCtrl(this, wxID_ANY, true);
    // SetImageList does not take ownership of the images, so m_rowImages has to hold them for as
    // long as the list uses them.
    m_rowImages = MakeRowImages();
    m_list->SetImageList(m_rowImages.get(), wxIMAGE_LIST_SMALL);
    m_columns.ReadWidths(MonitorProfileString(kMonitorSettingsSection, "MonitorColumnWidth", kDefaultColumnWidths));
    for (std::size_t i = 0; i < m_columns.Count(); ++i)
        m_list->AddColumn(static_cast<long>(i), m_columns.Column(i).heading, m_columns.Width(i));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_list, 1, wxEXPAND);
    SetSizer(sizer);
    PlaceWindow();

    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &CPellorinDialog::OnSelectionChanged, this);
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, &CPellorinDialog::OnSelectionChanged, this);
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CPellorinDialog::OnRowActivated, this);
    Bind(wxEVT_CLOSE_WINDOW, &CPellorinDialog::OnClose, this);
    Bind(wxEVT_MENU, &CPellorinDialog::OnCommand, this);
    Bind(wxEVT_UPDATE_UI, &CPellorinDialog::OnUpdateCommand, this);
    Bind(wxEVT_TIMER, &CPellorinDialog::OnTimer, this);

    // The tray icon, the list and the status bar must all exist before the first refresh, because
    // RefreshFromController writes to each of them without a check.
    m_tray = new CMonitorTrayIcon(*this);
    RefreshFromController();
    m_statusTimer.Start(static_cast<int>(CMonitorController::kStatusTick.count()));
    // The older product's events, never brought over: offered once the window runs.
    try {
        if (m_controller.Call([] { return IsOldScheduleKeyPresent(); }))
            m_migrationTimer.StartOnce(kMigrationDelayMs);
    } catch (const std::exception&) {
        // The controller has ended: the program is closing.
    }
    // A frame stays hidden until Show is called, so a hidden start simply leaves that call out.
    // The controller is told the visibility in both cases, which also gives m_visibleForController
    // its first value for the comparison in OnTimer.
    if (!startHidden)
        Show();
    SetVisibleForController(!startHidden);
}

CPellorinDialog::~CPellorinDialog()
{
    m_statusTimer.Stop();
    m_migrationTimer.Stop();
    // The tray icon was given a reference to this window, so it is taken down here, before the
    // window's members go.
    if (m_tray) {
        m_tray->RemoveIcon();
        m_tray->Destroy();
    }
}

// ItemId turns a command into its menu id, and CommandOf turns it back in OnCommand and
// OnUpdateCommand; an entry appended without ItemId would not find its command. The texts for
// commands such as kEnable, kStartNow and kOpenWindow are starting texts: OnUpdateCommand replaces
// them whenever the command's state carries a text of its own.
void CPellorinDialog::BuildMenus()
{
    auto* events = new wxMenu;
    events->Append(ItemId(kAdd), "&Add...\tAlt+A");
    events->Append(ItemId(kEdit), "&Edit...");
    events->Append(ItemId(kDelete), "&Delete\tDel");
    events->Append(ItemId(kReport), "&Report...");
    events->AppendSeparator();
    events->Append(ItemId(kEnable), "Disa&ble");
    events->AppendSeparator();
    events->Append(ItemId(kStartNow), "Start &Now");
    events->AppendSeparator();
    events->Append(ItemId(kResumeScan), "&Resume Scan");
    events->AppendSeparator();
    events->Append(ItemId(kOpenWindow), "&Close Window");
    events->Append(ItemId(kShutdown), "&Stop Using VARLO Pellorin");

    auto* tools = new wxMenu;
    tools->Append(ItemId(kLaunchDesktop), "&VARLO Tessarine");
    tools->Append(ItemId(kEventHistory), "Event &History...");
    tools->Append(ItemId(kDialup), "&Dial-Up Connection...");
    tools->Append(ItemId(kPreferences), "&Preferences...");

    auto* help = new wxMenu;
    help->Append(ItemId(kHelpTopics), "&Help Topics");
    help->AppendSeparator();
    help->Append(ItemId(kAbout), "&About VARLO Pellorin");

    auto* bar = new wxMenuBar;
    bar->Append(events, "&Event");
    bar->Append(tools, "&Tools");
    bar->Append(help, "&Help");
    SetMenuBar(bar);
}

void CPellorinDialog::BuildToolBar()
{
    m_tools = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TEXT);
    // Indexed by button.image, so the order must match the numbering from NumberToolBarButtons,
    // and an image number has to stay within 0 to 5.
    const wxArtID art[] = {wxART_NEW, wxART_EDIT, wxART_DELETE, wxART_REPORT_VIEW, wxART_CROSS_MARK, wxART_HELP};
    const auto labels = SplitToolBarLabels(kMonitorToolBarLabels);
    for (const ToolBarButton& button : NumberToolBarButtons(MonitorToolBarIds(), true)) {
        if (button.separator) {
            m_tools->AddSeparator();
            continue;
        }
        const std::string label = labels[static_cast<std::size_t>(button.label)];
        m_tools->AddTool(ItemId(button.commandId), wxString::FromUTF8(label),
                         wxArtProvider::GetBitmapBundle(art[button.image], wxART_TOOLBAR, wxSize(24, 24)),
                         wxString::FromUTF8(label));
    }
    // Tools added to a wxToolBar do not appear until Realize has laid them out.
    m_tools->Realize();
}

void CPellorinDialog::PlaceWindow()
{
    const auto placement = WindowPlacement::Parse(MonitorProfileString("Settings", "MonitorWindowPos", ""));
    if (!placement)
        return;
    // The stored placement holds edges, not a size: left 100 and right 860 give a width of 760.
    // The size is set before Maximize so that the window has a normal rectangle to return to. With
    // no readable placement, the constructor's default size stands.
    SetSize(placement->left, placement->top, placement->right - placement->left, placement->bottom - placement->top);
    if (placement->showCommand == WindowPlacement::kShowMaximized)
        Maximize();
}

// Returns a pointer into m_snapshot.rows, which holds only until the next RefreshFromController
// replaces the snapshot. A caller that opens a dialog, during which the status timer goes on
// ticking, must copy what it needs first. The result is nullptr when nothing is selected or the
// list's row number lies beyond the snapshot.
const MonitorRow* CPellorinDialog::SelectedRow() const
{
    const long row = m_list->SelectedRow();
    if (row < 0 || static_cast<std::size_t>(row) >= m_snapshot.rows.size())
        return nullptr;
    return &m_snapshot.rows[static_cast<std::size_t>(row)];
}

CommandState CPellorinDialog::StateOf(int id) const
{
    // The && means that IsRasAvailable is asked for kDialup alone; the other commands get false
    // there without the cost of the query.
    return MenuCommandState(id, SelectedRow(), {IsShown(), m_desktopProgramExists, id == kDialup && IsRasAvailable()});
}

void CPellorinDialog::RefreshFromController()
{
    try {
        // The snapshot is taken inside Call because it reads the controller's timers and commands.
        // If Call throws, the old snapshot and the shown rows stay as they were.
        m_snapshot = m_controller.Call([this] { return TakeMonitorSnapshot(m_controller.Timers(), m_controller.Commands()); });
    } catch (const std::exception&) {
        return;  // the controller has ended: the program is closing
    }
    m_desktopProgramExists = !DesktopProgramPath().empty();
    ShowRows();
    // The tray is touched only when the picture differs from the one last shown, not on every
    // tick.
    if (m_snapshot.trayPicture != m_trayPicture) {
        m_trayPicture = m_snapshot.trayPicture;
        m_tray->ShowPicture(m_trayPicture);
    }
    const MonitorRow* selected = SelectedRow();
    SetStatusText(wxString::FromUTF8(selected ? RowStatusText(*selected) : std::string()));
}

void CPellorinDialog::ShowRows()
{
    const auto& rows = m_snapshot.rows;
    // Rows are rebuilt only if the count or the order of event ids has changed. With ids 4, 7, 9
    // shown, a snapshot of 4, 9 fails on the count and one of 4, 9, 7 fails at the second row; if
    // just a status text changed, the rows stay and the loop below updates single cells.
    bool same = static_cast<std::size_t>(m_list->GetItemCount()) == rows.size();
    for (std::size_t i = 0; same && i < rows.size(); ++i)
        same = m_list->GetItemData(static_cast<long>(i)) == rows[i].eventId;
    if (!same) {
        const MonitorRow* selected = SelectedRow();
        const std::uint32_t selectedId = selected ? selected->eventId : 0;
        m_list->DeleteAllItems();
        for (const MonitorRow& row : rows) {
            const long index = m_list->AddRow(row.cells[0], row.eventId, row.image, false);
            if (row.eventId == selectedId)
                m_list->SetRowSelected(true, index);
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const long index = static_cast<long>(i);
        for (long column = 0; column < 6; ++column) {
            const wxString text = wxString::FromUTF8(rows[i].cells[static_cast<std::size_t>(column)]);
            // Comparing first avoids rewriting unchanged cells on each status tick. The image is
            // treated the same way below.
            if (m_list->GetItemText(index, static_cast<int>(column)) != text)
                m_list->SetCellText(index, column, rows[i].cells[static_cast<std::size_t>(column)]);
        }
        wxListItem item;
        item.SetId(index);
        item.SetMask(wxLIST_MASK_IMAGE);
        if (m_list->GetItem(item) && item.GetImage() != rows[i].image)
            m_list->SetItemImage(index, rows[i].image);
    }
}

void CPellorinDialog::SetVisibleForController(bool visible)
{
    // Remembers what the controller was last told. OnTimer compares it with IsShown, so a change
    // of visibility made without this call, as in OnSecondStart, is passed on at the next tick.
    m_visibleForController = visible;
    m_controller.Post([this, visible] { m_controller.Timers().SetWindowVisible(visible); });
}

void CPellorinDialog::OnTimer(wxTimerEvent& event)
{
    if (event.GetId() == kMigrationTimerId) {
        OfferOldEvents();
        return;
    }
    // Checked before anything else on a status tick: once a stop is requested, the window closes
    // without a question and no further refresh is started.
    if (m_stopRequested && m_stopRequested()) {
        ExitNoWarning();
        return;
    }
    if (IsShown() != m_visibleForController)
        SetVisibleForController(IsShown());
    RefreshFromController();
    if (m_bSetupLogEvent) {
        // The flag is cleared before the call because SetupLogEvent can open a question or the
        // sheet, and the timer ticks on meanwhile; a flag still set would start the setup a second
        // time.
        m_bSetupLogEvent = false;
        SetupLogEvent();
    }
}

void CPellorinDialog::OfferOldEvents()
{
    if (!Ask("To copy your existing Pellorin events into the new version of Pellorin, click Yes.", kTitle))
        return;  // the list saved at the next close makes the new key: the offer does not come again
    wxBusyCursor wait;
    SetStatusText("Copying the events");
    try {
        // Importing and scheduling share one Call, so the next event is worked out with the
        // imported events already in the list.
        m_controller.Call([this] {
            ImportOldEvents();
            m_controller.Timers().ScheduleNextEvent();
        });
    } catch (const std::exception&) {
        return;  // the controller has ended: the program is closing
    }
    SetStatusText(wxString());
    RefreshFromController();
}

// Brings the window to the front from any state: minimised, hidden or covered. The kOpenWindow
// command uses it too, with request 0, to show a hidden window.
void CPellorinDialog::OnSecondStart(std::uint32_t request)
{
    if (IsIconized())
        Iconize(false);
    Show();
    Raise();
    if (request == kSetupLogEventRequest)
        SetupLogEvent();
}

void CPellorinDialog::SetupLogEvent()
{
    if (m_sheetOpen)
        return;  // the sheet that is open is finished first
    // The id is returned rather than a pointer, since the event belongs to the controller's list
    // and may be gone by the time the user has answered the question below.
    const std::optional<std::uint32_t> existing = m_controller.Call([]() -> std::optional<std::uint32_t> {
        for (const auto& event : g_eventList)
            if (event->m_nEventType == kEventAnalyzeLogs)
                return event->m_dwEventId;
        return std::nullopt;
    });
    if (!existing) {
        EditInSheet(nullptr, true);
        return;
    }
    if (!Ask("An 'Analyze Logs' event already exists.  Do you want to edit this event?", kTitle, true))
        return;
    // The event may be newer than the last snapshot, so the rows are renewed before the search. If
    // the event has disappeared in the meantime, no row matches and no sheet opens.
    RefreshFromController();
    for (std::size_t row = 0; row < m_snapshot.rows.size(); ++row)
        if (m_snapshot.rows[row].eventId == *existing) {
            m_list->SetRowSelected(true, static_cast<long>(row));
            const MonitorRow chosen = m_snapshot.rows[row];  // the status tick renews the snapshot
            EditInSheet(&chosen);
            return;
        }
}

void CPellorinDialog::OnSelectionChanged(wxListEvent& event)
{
    // Skip lets the list's own handling of the selection go on after this handler.
    event.Skip();
    const MonitorRow* selected = SelectedRow();
    SetStatusText(wxString::FromUTF8(selected ? RowStatusText(*selected) : std::string()));
}

void CPellorinDialog::OnRowActivated(wxListEvent&)
{
    // Double-click or Enter on a row opens its report, under the same condition as the menu entry,
    // so activating a row whose report is disabled does nothing.
    if (StateOf(kReport).enabled)
        RunCommand(kReport);
}

void CPellorinDialog::OnUpdateCommand(wxUpdateUIEvent& event)
{
    const int id = CommandOf(event.GetId());
    // The frame, its bars and the list ask too, under ids that are no command: they stay
    // as they are.
    if (!IsMonitorCommand(id)) {
        event.Skip();
        return;
    }
    // Menu and toolbar share command ids, so the sender decides which rule applies. Toolbar
    // buttons are just enabled or disabled; a menu entry can also get a new text, and an empty
    // text keeps the one it has.
    if (event.GetEventObject() == m_tools) {
        event.Enable(ToolBarCommandEnabled(id, SelectedRow(), {IsShown(), m_desktopProgramExists}));
        return;
    }
    const CommandState state = StateOf(id);
    event.Enable(state.enabled);
    if (!state.text.empty())
        event.SetText(wxString::FromUTF8(state.text));
}

// When m_ask is set it answers in place of the message box, and the warning flag is not passed to
// it. With warning set, No is the default button, so pressing Enter does not agree by accident.
bool CPellorinDialog::Ask(const std::string& text, const std::string& caption, bool warning)
{
    if (m_ask)
        return m_ask(text, caption);
    const long style = warning ? wxYES_NO | wxNO_DEFAULT | wxICON_WARNING : wxYES_NO | wxICON_QUESTION;
    return wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), style, this) == wxYES;
}

void CPellorinDialog::ShowRefusal(const std::string& message)
{
    // An empty message means there is nothing to report, which lets callers pass an empty string
    // on success instead of testing first. If m_ask is set it receives the message, and its answer
    // is ignored.
    if (message.empty())
        return;
    if (m_ask)
        m_ask(message, kTitle);
    else
        wxMessageBox(wxString::FromUTF8(message), kTitle, wxOK | wxICON_EXCLAMATION, this);
}

void CPellorinDialog::OnCommand(wxCommandEvent& event)
{
    RunCommand(CommandOf(event.GetId()));
}

void CPellorinDialog::RunCommand(int id)
{
    const MonitorRow* selected = SelectedRow();
    const std::size_t index = selected ? selected->index : 0;
    // The common path for work on one event: run it in the controller, show the message if it was
    // not done, then refresh so that the rows show the outcome without waiting for the next tick.
    auto onController = [this](auto work) {
        wxBusyCursor wait;
        const CommandResult result = m_controller.Call(std::move(work));
        ShowRefusal(result.done ? std::string() : result.message);
        RefreshFromController();
    };
    switch (id) {
    case kDelete:
        if (StateOf(kDelete).enabled && Ask("Are you sure you want to delete this event?", kTitle))
            onController([this, index] { return m_controller.Commands().DeleteEvent(index); });
        break;
    case kEnable:
        if (StateOf(kEnable).enabled)
            onController([this, index] { return m_controller.Commands().ToggleEnabled(index); });
        break;
    // Both commands stop a running event, because the one menu entry serves for starting and
    // stopping. For an event that is not running, kStartNow starts it and kStopNow does nothing,
    // so a stop that comes too late cannot start the event again.
    case kStartNow:
    case kStopNow:
        if (!selected)
            break;
        if (selected->running)
            onController([this, index] { return m_controller.Commands().StopNow(index); });
        else if (id == kStartNow)
            onController([this, index] { return m_controller.Commands().StartNow(index); });
        break;
    case kResumeScan:
        if (StateOf(kResumeScan).enabled) {
            SetStatusText("Loading SiteMap");
            onController([this, index] { return m_controller.Commands().ResumeScan(index); });
            SetStatusText("Resuming Scan");
        }
        break;
    case kOpenWindow:
        if (IsShown())
            Hide();
        else
            OnSecondStart(0);
        // Tells the controller at once, where OnTimer would do so only at its next tick.
        SetVisibleForController(IsShown());
        break;
    case kShutdown: {
        // The question appears only if events are still scheduled: with 3 it begins "You have 3
        // scheduled event(s)", with 0 the program exits straight away. Answering No leaves
        // everything running.
        const std::size_t scheduled = m_controller.Call([this] { return m_controller.Commands().ScheduledEventCount(); });
        if (scheduled > 0 &&
            !Ask("You have " + std::to_string(scheduled) +
                     " scheduled event(s)\nVARLO Pellorin will not be able to run these events if you exit the "
                     "program.\nAre you sure you want to exit anyway?",
                 std::string("Exit ") + kTitle + "?"))
            break;
        ExitNoWarning();
        break;
    }
    case kExitNoWarning:
        ExitNoWarning();
        break;
    case kLaunchDesktop: {
        // The path is looked up again here instead of relying on m_desktopProgramExists, which
        // dates from the last refresh. An empty path or a non-zero result from StartDetached
        // counts as a failure; the message then names the path, or varlo-desktop if there is none.
        const std::string program = DesktopProgramPath();
        if (program.empty() || StartDetached({program}) != 0)
            ShowRefusal("Unable to run \"" + (program.empty() ? std::string("varlo-desktop") : program) + "\"");
        break;
    }
    case kHelpTopics:
        OpenHelpPages("monitor", kTitle);
        break;
    case kAbout: {
        CMonitorAboutDialog about(this);
        about.ShowModal();
        break;
    }
    case kReport: {
        // MenuCommandState has to answer disabled for kReport when no row is selected, because
        // selected is read right after this without a null check.
        if (!StateOf(kReport).enabled)
            break;
        const std::uint32_t id = selected->eventId;
        // The dialog gets its own copy, made under the event's lock, so it can stay open while the
        // stored event changes or is deleted. The lookup goes by id; if the event is already gone,
        // copy is null and no dialog opens.
        std::unique_ptr<CScheduleInfo> copy = m_controller.Call([id]() -> std::unique_ptr<CScheduleInfo> {
            const CScheduleInfo* event = FindEvent(id);
            if (!event)
                return nullptr;
            auto copy = std::make_unique<CScheduleInfo>();
            std::lock_guard lock(event->m_csLock);
            *copy = *event;
            return copy;
        });
        if (copy) {
            CDetailsDialog details(this, m_controller, std::move(copy));
            details.ShowModal();
            RefreshFromController();
        }
        break;
    }
    case kEventHistory: {
        CEventLogDialog log(this);
        // The log is deleted through the controller, and only if the dialog ended with kClear.
        if (log.ShowModal() == CEventLogDialog::kClear)
            m_controller.Call([] { DeleteEventLog(); });
        break;
    }
    case kDialup: {
        if (!StateOf(kDialup).enabled)
            break;
        std::string problem;
        std::vector<std::string> connections;
        {
            // The inner block ends the busy cursor once the connections are listed, before the
            // dialog appears.
            wxBusyCursor wait;
            connections = ListDialupConnections(problem);
        }
        CDialupDialog dialup(this, DialupSettings::Read(), std::move(connections), problem);
        if (m_showDialup)
            m_showDialup(dialup);
        dialup.ShowModal();
        break;
    }
    case kPreferences: {
        std::error_code error;
        // On Linux this link leads to the running program's own file. With the error code passed
        // in, a failed read gives an empty path instead of an exception.
        CPreferencesDialog preferences(this, std::filesystem::read_symlink("/proc/self/exe", error).string());
        preferences.ShowModal();
        break;
    }
    case kAdd:
        EditInSheet(nullptr);
        break;
    case kEdit:
        if (selected && StateOf(kEdit).enabled)
            EditInSheet(selected);
        break;
    default:
        break;
    }
}

// A null row means a new event. Nothing reaches the stored events until the sheet ends with
// kFinished; Cancel merely drops the copies.
void CPellorinDialog::EditInSheet(const MonitorRow* row, bool logFileMode)
{
    // The sheet works on a copy; the other events are copied too, for the name check.
    // The row belongs to the snapshot, which the status timer renews during the modal run.
    const bool editing = row != nullptr;
    const std::uint32_t id = editing ? row->eventId : 0;
    const std::size_t index = editing ? row->index : 0;
    // A full list is told before the user fills in the sheet, not after.
    if (!editing) {
        const CommandResult room = m_controller.Call([this] { return m_controller.Commands().CanAddEvent(); });
        if (!room.done) {
            ShowRefusal(room.message);
            return;
        }
    }
    auto event = std::make_unique<CScheduleInfo>();
    CScheduleList others;
    std::vector<SchedulePageLogic::Predecessor> predecessors;
    const bool found = m_controller.Call([&] {
        for (const auto& stored : g_eventList) {
            // Each event is locked while it is copied, so that the copy does not mix old and new
            // values. The edited event goes into event and not into others; otherwise its own
            // unchanged name would count as taken.
            std::lock_guard lock(stored->m_csLock);
            if (editing && stored->m_dwEventId == id) {
                *event = *stored;
                continue;
            }
            auto copy = std::make_unique<CScheduleInfo>();
            *copy = *stored;
            others.push_back(std::move(copy));
        }
        // The loop did not meet the id, so the event was deleted after the row was read; the sheet
        // is then not opened. For a new event this test is skipped.
        if (editing && event->m_dwEventId != id)
            return false;
        predecessors = SchedulePageLogic::Predecessors(*event, static_cast<std::int64_t>(std::time(nullptr)));
        return true;
    });
    if (!found)
        return;
    // The log-file type belongs to one event only.
    CPellorSheet::Options options;
    options.logFileMode = logFileMode;
    // One log-analysis event among the others is enough to turn this false. The edited event is
    // not among them, so the sole log-analysis event can still be opened and keep its type.
    for (const auto& other : others)
        options.logFileTypeAllowed &= other->m_nEventType != kEventAnalyzeLogs;
    CPellorSheet sheet(this, *event, others, std::move(predecessors), options);
    if (m_showSheet)
        m_showSheet(sheet);
    // SetupLogEvent checks this flag, so a request that arrives while the sheet is up does not
    // open a second one.
    m_sheetOpen = true;
    const int ended = sheet.ShowModal();
    m_sheetOpen = false;
    if (ended != CPellorSheet::kFinished)
        return;
    wxBusyCursor wait;
    const CommandResult result = m_controller.Call([&] {
        // This must come before AddEvent, which takes the event over by move and leaves the
        // pointer empty. EditEvent gets a reference instead, so the copy remains owned here.
        RememberFinishedEvent(*event);
        return editing ? m_controller.Commands().EditEvent(index, *event) : m_controller.Commands().AddEvent(std::move(event));
    });
    ShowRefusal(result.done ? std::string() : result.message);
    RefreshFromController();
}

void CPellorinDialog::ExitNoWarning()
{
    // Set before Close, since OnClose would otherwise be free to treat this as an ordinary close
    // and hide the window. Close(true) also makes the close impossible to veto.
    m_bExiting = true;
    m_statusTimer.Stop();
    if (m_tray)
        m_tray->RemoveIcon();
    Close(true);
}

void CPellorinDialog::OnClose(wxCloseEvent& event)
{
    try {
        // The list is saved on every close, including one that merely hides the window. An
        // exception here does not stop the close.
        m_controller.Call([] { return SaveTasks(); });
    } catch (const std::exception&) {
        // The controller has ended and saved the list itself.
    }
    // An ordinary close is vetoed and the window hidden, so the events go on running with the tray
    // icon still there. A close that cannot be vetoed falls through to the real exit.
    if (!m_bExiting && event.CanVeto()) {
        event.Veto();
        Hide();
        SetVisibleForController(false);
        return;
    }
    m_bExiting = true;
    // The layout is read from the list and the frame, so it is saved before Destroy. It is not
    // written when the window is only hidden.
    SaveLayout();
    Destroy();
}

void CPellorinDialog::SaveLayout()
{
    const wxRect normal = IsMaximized() || IsIconized() ? wxRect(GetPosition(), GetSize()) : GetRect();
    WriteMonitorProfileString(
        "Settings", "MonitorWindowPos",
        WindowPlacement::Of(normal.x, normal.y, normal.width, normal.height, IsMaximized(), IsIconized()).Format());
    // The user may have dragged the column borders, so the widths are taken back from the list
    // before they are stored as text for ReadWidths to load at the next start.
    for (std::size_t i = 0; i < m_columns.Count(); ++i) {
        const int width = m_list->GetColumnWidth(static_cast<int>(i));
        m_columns.SetWidth(i, width);
    }
    WriteMonitorProfileString(kMonitorSettingsSection, "MonitorColumnWidth", m_columns.WidthsText());
}
