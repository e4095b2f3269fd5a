#pragma once

// The monitor's tray icon: its picture follows the status tick (idle, failure, the running
// animation); a double click shows the window, its menu opens or closes the window and stops
// the monitor.

#include <wx/taskbar.h>

class CPellorinDialog;

class CMonitorTrayIcon : public wxTaskBarIcon {
public:
    explicit CMonitorTrayIcon(CPellorinDialog& window);
    void ShowPicture(int picture);
    // What the tray menu would hold now (for the window's commands and the tests).
    wxMenu* CreatePopupMenu() override;

private:
    CPellorinDialog& m_window;
};
