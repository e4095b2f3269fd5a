#pragma once

// The monitor's main window: the event list, menu bar, tool bar, status bar and tray icon.
// It is a view of the controller: every command goes to the controller's thread, and the
// rows, row images and tray picture come from a snapshot taken there at each status tick.
// Closing the window hides it in the tray; only the stop command (or a stop signal) ends
// the program.

#include "ColumnLayout.h"
#include "CommandStates.h"
#include "MonitorRow.h"

#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CDialupDialog;
class CEventListCtrl;
class CMonitorController;
class CMonitorTrayIcon;
class CPellorSheet;
class wxImageList;
class wxToolBar;

class CPellorinDialog : public wxFrame {
public:
    // stopRequested: polled at each status tick (a stop signal ends the program as the stop
    // command does, without asking).
    CPellorinDialog(CMonitorController& controller, bool startHidden, std::function<bool()> stopRequested = {});
    ~CPellorinDialog() override;

    // A second start's request: the window is shown and raised.
    void OnSecondStart(std::uint32_t request);
    // The command line's request to set up the log-analysis event: carried out on the first
    // status tick, once the list is loaded.
    void RequestSetupLogEvent() { m_bSetupLogEvent = true; }
    // The status tick: takes a snapshot and shows it.
    void RefreshFromController();

    const MonitorSnapshot& Snapshot() const { return m_snapshot; }
    CEventListCtrl* List() const { return m_list; }
    wxToolBar* Tools() const { return m_tools; }
    CMonitorTrayIcon* Tray() const { return m_tray; }
    int TrayPictureShown() const { return m_trayPicture; }
    const MonitorRow* SelectedRow() const;
    // The state of a command as its menu item shows it now.
    CommandState StateOf(int id) const;
    // The stop command's question; a test replaces it (answer true to go on).
    std::function<bool(const std::string& text, const std::string& caption)> m_ask;
    // Ends the program without asking.
    // Called with the event sheet before its modal run (a test drives it from here).
    std::function<void(CPellorSheet&)> m_showSheet;
    // Called with the dial-up dialog before its modal run.
    std::function<void(CDialupDialog&)> m_showDialup;

    void ExitNoWarning();
    bool Exiting() const { return m_bExiting; }

private:
    void BuildMenus();
    void BuildToolBar();
    void PlaceWindow();
    void ShowRows();
    void SetVisibleForController(bool visible);
    void RunCommand(int id);
    // warning: the warning icon with No as the default answer.
    bool Ask(const std::string& text, const std::string& caption, bool warning = false);
    void ShowRefusal(const std::string& message);
    // Runs the event sheet on a copy of the row's event (a new event without a row) and
    // adds or replaces the event when the sheet finishes.
    void EditInSheet(const MonitorRow* row, bool logFileMode = false);
    // Creates the log-analysis event, or offers to edit the one there is.
    void SetupLogEvent();

    void OnClose(wxCloseEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);
    void OnSelectionChanged(wxListEvent& event);
    void OnRowActivated(wxListEvent& event);
    void OnTimer(wxTimerEvent& event);
    // Asks whether the older product's events are to be copied, and copies them on Yes.
    void OfferOldEvents();
    void SaveLayout();

    CMonitorController& m_controller;
    std::function<bool()> m_stopRequested;
    CEventListCtrl* m_list = nullptr;
    wxToolBar* m_tools = nullptr;
    std::unique_ptr<wxImageList> m_rowImages;
    // Destroyed late (Destroy), as the toolkit may still hold its pending events.
    CMonitorTrayIcon* m_tray = nullptr;
    wxTimer m_statusTimer;
    wxTimer m_migrationTimer;
    ColumnLayout m_columns;
    MonitorSnapshot m_snapshot;
    int m_trayPicture = -1;
    bool m_bExiting = false;
    bool m_bSetupLogEvent = false;
    bool m_sheetOpen = false;
    bool m_visibleForController = false;
    bool m_desktopProgramExists = false;
};
