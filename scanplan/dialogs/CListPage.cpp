/*
 * Drives several list pages from one description: SListPageSpec supplies the fields, the ids and
 * the functions that give the lines, add one and remove one. The window keeps no data of its own.
 * Adding and removing first write the fields to the bound texts, then call the function, and
 * refill the window only when it reports a change.
 */
#include "CListPage.h"

#include "ListAndRulePageIds.h"
#include "PageWxText.h"

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// The spec is moved into the page, but its value pointers and functions refer to outside data that
// must outlive the window.
CListPage::CListPage(wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host, SListPageSpec spec)
    : CScanplanWxPage(parent, logic, host), m_spec(std::move(spec))
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(3, wxSize(8, 6));
    grid->AddGrowableCol(1);
    for (std::size_t n = 0; n < m_spec.fields.size(); ++n) {
        const SListPageField& field = m_spec.fields[n];
        grid->Add(new wxStaticText(this, wxID_ANY, field.label), wxSizerFlags().CentreVertical());
        auto* text = new wxTextCtrl(this, field.id, wxEmptyString, wxDefaultPosition, wxSize(field.width, -1), field.style);
        // Kept in the same order as the spec's fields, because FillControls and TakeControls pair
        // the two by index.
        m_fields.push_back(text);
        grid->Add(text, wxSizerFlags().Expand());
        if (n == 0 && m_spec.browseTitle)
            grid->Add(new wxButton(this, m_spec.browseId, "&Browse..."));
        else if (n + 1 == m_spec.fields.size())
            grid->Add(new wxButton(this, IDC_ADD, "&Add"));
        else
            grid->AddSpacer(0);
    }
    if (m_spec.browseTitle) {
        grid->AddSpacer(0);
        grid->AddSpacer(0);
        grid->Add(new wxButton(this, IDC_ADD, "&Add"));
    }
    column->Add(grid, wxSizerFlags().Expand().Border());

    m_list = new wxListBox(this, m_spec.listId, wxDefaultPosition, wxSize(-1, 150), 0, nullptr,
                           wxLB_SINGLE | wxLB_HSCROLL);
    column->Add(m_list, wxSizerFlags(1).Expand().Border(wxLEFT | wxRIGHT));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IDC_REMOVE, "Remo&ve"));
    buttons->AddStretchSpacer();
    buttons->Add(MakeHelpButton());
    column->Add(buttons, wxSizerFlags().Expand().Border());
    SetSizer(column);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, IDC_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); }, IDC_REMOVE);
    if (m_spec.browseTitle)
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, m_spec.browseId);
}

void CListPage::FillControls()
{
    for (std::size_t n = 0; n < m_fields.size(); ++n)
        m_fields[n]->ChangeValue(FromUtf8Text(*m_spec.fields[n].value));
    // The list is rebuilt from scratch in the order lines() gives. The box has no sort style, so a
    // row's position equals its line index, which OnRemove relies on.
    m_list->Clear();
    for (const std::string& line : m_spec.lines())
        m_list->Append(FromUtf8Text(line));
}

void CListPage::TakeControls()
{
    for (std::size_t n = 0; n < m_fields.size(); ++n)
        *m_spec.fields[n].value = m_fields[n]->GetValue().utf8_string();
}

void CListPage::OnAdd()
{
    TakeControls();
    // When add returns false nothing is refilled, so the user's entry stays in the fields.
    if (m_spec.add())
        FillControls();
}

void CListPage::OnRemove()
{
    const int line = m_list->GetSelection();
    if (line == wxNOT_FOUND)
        return;
    TakeControls();
    if (m_spec.remove(line))
        FillControls();
}

void CListPage::OnBrowse()
{
    wxDirDialog browser(this, m_spec.browseTitle, m_fields.front()->GetValue(), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (browser.ShowModal() == wxID_OK) {
        // ChangeValue raises no event, so the chosen folder is written to the bound text by the
        // TakeControls that follows.
        m_fields.front()->ChangeValue(browser.GetPath());
        TakeControls();
    }
}
