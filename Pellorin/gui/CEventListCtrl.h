#pragma once

// The report-style list of the monitor's events, also used by the history page and the event
// log dialog. Its row operations act only through wxListCtrl calls. A right click on a row
// shows the events' context menu, whose commands go to the owner; Delete and Alt+A are passed
// to the owner as the Delete and Add commands before the list handles the key.

#include <wx/listctrl.h>

#include <string>

class CEventListCtrl : public wxListCtrl {
public:
    CEventListCtrl(wxWindow* parent, wxWindowID id, bool contextMenu);

    // The index of the new column, -1 when none was added; the column is left-aligned.
    long AddColumn(long column, const std::string& heading, int width);
    bool SetCellText(long row, long column, const std::string& text);
    // At the top (row 0) or after the last row; image -1 for none. The new row's index or -1.
    long AddRow(const std::string& text, wxUIntPtr data, int image, bool atTop);
    // Sets or clears both the selected and the focused state.
    void SetRowSelected(bool select, long row);
    long SelectedRow() const { return GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }

private:
    void OnRightDown(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void SendCommand(int id);
};
