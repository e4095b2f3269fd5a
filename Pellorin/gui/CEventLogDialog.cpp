/*
 * Shows the event log rows in a list whose columns can stand in another order than the fields of a
 * row. The constructor reads the saved widths and order into m_columns, fills the list through
 * that order and binds the two buttons. Close stores the layout before it ends the dialog, while
 * Clear only returns kClear to the caller.
 */
#include "CEventLogDialog.h"

#include "CEventListCtrl.h"
#include "EventLogRows.h"
#include "MonitorSettings.h"

#include <wx/button.h>
#include <wx/sizer.h>

CEventLogDialog::CEventLogDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Event History", wxDefaultPosition, wxSize(820, 420),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_columns(EventLogColumns())
{
    m_columns.ReadWidths(MonitorProfileString(kMonitorSettingsSection, "LogColumnWidth", "150,220,140,250"));
    m_columns.ReadOrder(MonitorProfileString(kMonitorSettingsSection, "LogColumnOrder", "0,1,2,3"));
    m_list = new CEventListCtrl(this, wxID_ANY, false);
    // Columns stand in their display order; each shows its own field wherever it stands.
    const std::vector<int> order = m_columns.DisplayOrder();
    // With the order 2,0,1,3, list column 0 gets the heading and width of field 2, and the rows
    // below must use the same mapping.
    for (std::size_t position = 0; position < order.size(); ++position) {
        const auto column = static_cast<std::size_t>(order[position]);
        m_list->AddColumn(static_cast<long>(position), m_columns.Column(column).heading, m_columns.Width(column));
    }
    for (const auto& fields : ReadEventLogRows()) {
        // The row must exist before its other cells can be set, so the first displayed field
        // creates it.
        const long row = m_list->AddRow(fields[static_cast<std::size_t>(order[0])], 0, -1, false);
        for (std::size_t position = 1; position < order.size(); ++position)
            m_list->SetCellText(row, static_cast<long>(position), fields[static_cast<std::size_t>(order[position])]);
    }

    auto* close = new wxButton(this, wxID_OK, "&Close");
    m_clearButton = new wxButton(this, kClear, "C&lear");
    close->SetDefault();
    m_clearButton->Enable(m_list->GetItemCount() > 0);
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        SaveColumnLayout();
        EndModal(wxID_OK);
    });
    m_clearButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kClear); });

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_clearButton, 0, wxRIGHT, 6);
    buttons->AddStretchSpacer();
    buttons->Add(close);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(m_list, 1, wxEXPAND | wxALL, 8);
    all->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(all);
}

// Widths are read by list position but stored by field: with the order 2,0,1,3, the width of list
// column 0 is kept for field 2. The order itself is written as m_columns holds it.
void CEventLogDialog::SaveColumnLayout()
{
    const std::vector<int> order = m_columns.DisplayOrder();
    for (std::size_t position = 0; position < order.size(); ++position)
        m_columns.SetWidth(static_cast<std::size_t>(order[position]), m_list->GetColumnWidth(static_cast<int>(position)));
    WriteMonitorProfileString(kMonitorSettingsSection, "LogColumnWidth", m_columns.WidthsText());
    WriteMonitorProfileString(kMonitorSettingsSection, "LogColumnOrder", m_columns.OrderText());
}
