/*
 * Passes double clicks and menu commands on the tray icon to the main window, which also supplies
 * the menu texts. Only a reference to the window is held, so the window must outlive the icon.
 */
#include "CMonitorTrayIcon.h"

#include "CPellorinDialog.h"
#include "MonitorMenuIds.h"
#include "MonitorPictures.h"

#include <wx/menu.h>

CMonitorTrayIcon::CMonitorTrayIcon(CPellorinDialog& window) : m_window(window)
{
    Bind(wxEVT_TASKBAR_LEFT_DCLICK, [this](wxTaskBarIconEvent&) {
        if (m_window.IsIconized())
            m_window.Iconize(false);
        m_window.Show();
        m_window.Raise();
    });
    // The menu's commands go to the window, as its own menus' do.
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { m_window.GetEventHandler()->ProcessEvent(event); });
}

void CMonitorTrayIcon::ShowPicture(int picture)
{
    wxIcon icon;
    icon.CopyFromBitmap(TrayPicture(picture));
    SetIcon(wxBitmapBundle(icon), "VARLO Pellorin");
}

// wxTaskBarIcon deletes the menu after showing it, so each call returns a new one with the current
// texts.
wxMenu* CMonitorTrayIcon::CreatePopupMenu()
{
    auto* menu = new wxMenu;
    const CommandState open = m_window.StateOf(monitorcmd::kOpenWindow);
    menu->Append(ItemId(monitorcmd::kOpenWindow), wxString::FromUTF8(open.text));
    menu->Append(ItemId(monitorcmd::kShutdown), wxString::FromUTF8(m_window.StateOf(monitorcmd::kShutdown).text));
    return menu;
}
