#include "CEventListCtrl.h"

#include "CommandStates.h"
#include "MonitorMenuIds.h"

#include <wx/menu.h>

CEventListCtrl::CEventListCtrl(wxWindow* parent, wxWindowID id, bool contextMenu)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL)
{
    if (contextMenu)
        Bind(wxEVT_RIGHT_DOWN, &CEventListCtrl::OnRightDown, this);
    Bind(wxEVT_KEY_DOWN, &CEventListCtrl::OnKeyDown, this);
}

long CEventListCtrl::AddColumn(long column, const std::string& heading, int width)
{
    return InsertColumn(column, wxString::FromUTF8(heading), wxLIST_FORMAT_LEFT, width);
}

bool CEventListCtrl::SetCellText(long row, long column, const std::string& text)
{
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount())
        return false;
    return SetItem(row, static_cast<int>(column), wxString::FromUTF8(text));
}

long CEventListCtrl::AddRow(const std::string& text, wxUIntPtr data, int image, bool atTop)
{
    const long row = InsertItem(atTop ? 0 : GetItemCount(), wxString::FromUTF8(text), image);
    if (row >= 0)
        SetItemPtrData(row, data);
    return row;
}

void CEventListCtrl::SetRowSelected(bool select, long row)
{
    const long states = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    SetItemState(row, select ? states : 0, states);
}

void CEventListCtrl::OnRightDown(wxMouseEvent& event)
{
    event.Skip();
    int flags = 0;
    const long row = HitTest(event.GetPosition(), flags);
    if (row < 0 || !(flags & wxLIST_HITTEST_ONITEM))
        return;
    // The clicked row becomes the selected one, so the menu's commands act on it.
    SetRowSelected(true, row);
    using namespace monitorcmd;
    wxMenu menu;
    menu.Append(ItemId(kAdd), "&Add...");
    menu.Append(ItemId(kEdit), "&Edit...");
    menu.Append(ItemId(kDelete), "&Delete");
    menu.Append(ItemId(kReport), "&Report...");
    menu.AppendSeparator();
    menu.Append(ItemId(kEnable), "Enable");
    menu.AppendSeparator();
    menu.Append(ItemId(kStartNow), "Start &Now");
    menu.AppendSeparator();
    menu.Append(ItemId(kResumeScan), "&Resume Scan");
    // The owner's update handlers rename and enable the items as the menu opens; its
    // commands reach the owner through the usual event chain.
    PopupMenu(&menu, event.GetPosition());
}

void CEventListCtrl::SendCommand(int id)
{
    wxCommandEvent command(wxEVT_MENU, ItemId(id));
    command.SetEventObject(this);
    GetParent()->ProcessWindowEvent(command);
}

void CEventListCtrl::OnKeyDown(wxKeyEvent& event)
{
    // Forwarded keys are not handled again, so the menu's accelerators do not repeat them.
    if (event.GetKeyCode() == WXK_DELETE && !event.HasAnyModifiers())
        SendCommand(monitorcmd::kDelete);
    else if (event.GetKeyCode() == 'A' && event.GetModifiers() == wxMOD_ALT)
        SendCommand(monitorcmd::kAdd);
    else if (event.GetKeyCode() != WXK_ESCAPE)  // Escape must not close the window
        event.Skip();
}
