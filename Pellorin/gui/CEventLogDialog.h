#pragma once

// The event log of all events (hidden lines included), newest first, in four columns whose
// widths and positions are kept by name. Close keeps the layout; Clear ends the dialog so
// that its caller deletes the log.

#include "ColumnLayout.h"

#include <wx/dialog.h>

class CEventListCtrl;
class wxButton;

class CEventLogDialog : public wxDialog {
public:
    static constexpr int kClear = 5431;

    explicit CEventLogDialog(wxWindow* parent);

    CEventListCtrl* List() const { return m_list; }
    wxButton* ClearButton() const { return m_clearButton; }
    const ColumnLayout& Layout() const { return m_columns; }
    void SaveColumnLayout();

private:
    CEventListCtrl* m_list = nullptr;
    wxButton* m_clearButton = nullptr;
    ColumnLayout m_columns;
};
