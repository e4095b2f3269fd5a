/*
 * Moves files between two list boxes that mirror the model's two lists. A button press goes
 * through Press to the model, then Refill rebuilds both boxes from it and UpdateButtons sets what
 * can be pressed next. The boxes hold no state of their own apart from the selection. Moves reach
 * the model at once, not at OK.
 */
#include "CDlgOrphans.h"

namespace {

// Row numbers serve as indexes into the model's lists. This holds because Refill appends the texts
// in the model's order and the boxes are not sorted; a sorting style would move the wrong files.
std::set<std::size_t> SelectedRowsOf(const wxListBox& list)
{
    wxArrayInt rows;
    list.GetSelections(rows);
    std::set<std::size_t> selected;
    for (const int row : rows)
        selected.insert(static_cast<std::size_t>(row));
    return selected;
}

}  // namespace

CDlgOrphans::CDlgOrphans(wxWindow* parent, COrphansModel& model)
    : wxDialog(parent, kTemplateId, "Manage Orphans", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_model(model)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxStaticBoxSizer(wxVERTICAL, this, "Displayed orphans");
    m_displayed = new wxListBox(left->GetStaticBox(), ID_DISPLAYED, wxDefaultPosition, wxSize(300, 240), 0, nullptr,
                                wxLB_EXTENDED | wxLB_HSCROLL);
    left->Add(m_displayed, 1, wxEXPAND | wxALL, 4);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const struct {
        int id;
        const char* label;
    } moves[] = {{ID_ADOPT, "Adopt >"}, {ID_GIVE_BACK, "< Give back"}, {ID_ADOPT_ALL, "Adopt all >>"},
                 {ID_GIVE_BACK_ALL, "<< Give back all"}};
    for (const auto& move : moves) {
        buttons->Add(new wxButton(this, move.id, move.label), 0, wxEXPAND | wxALL, 4);
        // The id is captured by value, since the moves table is gone once the constructor returns.
        Bind(wxEVT_BUTTON, [this, id = move.id](wxCommandEvent&) { Press(id); }, move.id);
    }
    auto* right = new wxStaticBoxSizer(wxVERTICAL, this, "Adopted orphans");
    m_adopted = new wxListBox(right->GetStaticBox(), ID_ADOPTED, wxDefaultPosition, wxSize(300, 240), 0, nullptr,
                              wxLB_EXTENDED | wxLB_HSCROLL);
    right->Add(m_adopted, 1, wxEXPAND | wxALL, 4);
    lists->Add(left, 1, wxEXPAND | wxALL, 6);
    lists->Add(buttons, 0, wxALIGN_CENTER_VERTICAL);
    lists->Add(right, 1, wxEXPAND | wxALL, 6);
    sizer->Add(lists, 1, wxEXPAND);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    // Selecting in one list clears the other, so Adopt and Give back are not enabled together. The
    // buttons are updated last, when both selections are settled.
    m_displayed->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
        m_adopted->DeselectAll();
        UpdateButtons();
    });
    m_adopted->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
        m_displayed->DeselectAll();
        UpdateButtons();
    });
    SetSizerAndFit(sizer);
    // Must follow the making of all buttons: UpdateButtons looks them up by id and uses the result
    // unchecked.
    Refill();
    CentreOnParent();
}

void CDlgOrphans::Press(int id)
{
    switch (id) {
    case ID_ADOPT:
        m_model.Adopt(SelectedRowsOf(*m_displayed));
        break;
    case ID_GIVE_BACK:
        m_model.GiveBack(SelectedRowsOf(*m_adopted));
        break;
    case ID_ADOPT_ALL:
        m_model.AdoptAll();
        break;
    case ID_GIVE_BACK_ALL:
        m_model.GiveBackAll();
        break;
    default:
        return;
    }
    Refill();
}

// Rebuilding drops the selection, so after each move Adopt and Give back are disabled until rows
// are selected again.
void CDlgOrphans::Refill()
{
    for (auto [list, texts] : {std::pair{m_displayed, &m_model.Displayed()}, std::pair{m_adopted, &m_model.Adopted()}}) {
        list->Clear();
        for (const std::string& text : *texts)
            list->Append(wxString::FromUTF8(text));
    }
    UpdateButtons();
}

void CDlgOrphans::UpdateButtons()
{
    wxArrayInt rows;
    FindWindow(ID_ADOPT)->Enable(m_displayed->GetSelections(rows) > 0);
    FindWindow(ID_GIVE_BACK)->Enable(m_adopted->GetSelections(rows) > 0);
    FindWindow(wxID_OK)->Enable(m_model.CanConfirm());
}
