/*
 * Lets the user build AND/OR expressions out of page rules, and passes each button press on to a
 * model that the window refers to but does not own. A click reaches Press, which reads the
 * selections and the typed name, calls the model, and has Refill show the result. Rows are handed
 * to the model as plain indices, so the lists have to keep the model's order. Refilling loses the
 * selections in the rebuilt lists, so Press works out which expression line to select again.
 */
#include "CDlgAssertionEditor.h"

#include <wx/msgdlg.h>

CDlgAssertionEditor::CDlgAssertionEditor(wxWindow* parent, CAssertionEditorModel& model)
    : wxDialog(parent, kTemplateId, "Compound Page Rules"), m_model(model)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    const auto column = [this, top](const char* title, int id, wxSize size) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, title);
        auto* list = new wxListBox(box->GetStaticBox(), id, wxDefaultPosition, size);
        box->Add(list, 1, wxEXPAND | wxALL, 4);
        top->Add(box, 1, wxEXPAND | wxALL, 4);
        return list;
    };
    m_rules = column("Page rules", ID_RULES, wxSize(180, 200));
    m_operators = column("Operators", ID_OPERATORS, wxSize(80, 200));
    m_expression = column("Expression", ID_EXPRESSION, wxSize(180, 200));
    m_compounds = column("Compound rules", ID_COMPOUNDS, wxSize(200, 200));
    sizer->Add(top, 1, wxEXPAND);
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(new wxStaticText(this, wxID_ANY, "Expression name:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_name = new wxTextCtrl(this, ID_NAME);
    nameRow->Add(m_name, 1);
    sizer->Add(nameRow, 0, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const struct {
        int id;
        const char* label;
    } commands[] = {{ID_ADD, "Add"},   {ID_REMOVE, "Remove"}, {ID_UP, "Up"},     {ID_DOWN, "Down"},
                    {ID_CLEAR, "Clear"}, {ID_SAVE, "Save"},   {ID_EDIT, "Edit"}, {ID_DELETE, "Delete"}};
    for (const auto& command : commands) {
        buttons->Add(new wxButton(this, command.id, command.label), 0, wxRIGHT, 4);
        // Button events travel up from the button to the dialog, so binding here by id is enough.
        // The id is copied into the handler because the loop variable is gone by the time a click
        // arrives.
        Bind(wxEVT_BUTTON, [this, id = command.id](wxCommandEvent&) { Press(id); }, command.id);
    }
    sizer->Add(buttons, 0, wxLEFT | wxRIGHT, 8);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    // Press hands the row number to AddOperator, so the order matters: AND is 0 and OR is 1.
    // Refill leaves this list alone, which is why it is filled here once.
    m_operators->Append("AND");
    m_operators->Append("OR");
    // A pick in the rules or in the operators clears the other list, so Add finds one source at a
    // time. SetSelection called from code sends no event, so the two handlers do not set each
    // other off.
    m_rules->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
        m_operators->SetSelection(wxNOT_FOUND);
        m_expression->SetSelection(wxNOT_FOUND);
    });
    m_operators->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
        m_rules->SetSelection(wxNOT_FOUND);
        m_expression->SetSelection(wxNOT_FOUND);
    });
    SetSizerAndFit(sizer);
    Refill();
    CentreOnParent();
}

// Runs one command against the model and shows the model again. The header's control ids double as
// command ids here.
void CDlgAssertionEditor::Press(int id)
{
    using Result = CAssertionEditorModel::SaveResult;
    // Has to be read before Refill, which empties the list and the selection with it.
    const int line = m_expression->GetSelection();
    int keep = wxNOT_FOUND;
    // The typed name goes into the model before any command, because Refill writes the model's
    // name back into the box. Without this, pressing Add would wipe a name still being typed.
    m_model.name = m_name->GetValue().utf8_string();
    switch (id) {
    case ID_ADD:
        // The row counts within the available rules that Refill listed, not within Rules().
        if (m_rules->GetSelection() != wxNOT_FOUND)
            m_model.AddRule(static_cast<std::size_t>(m_rules->GetSelection()));
        else if (m_operators->GetSelection() != wxNOT_FOUND)
            m_model.AddOperator(m_operators->GetSelection());
        break;
    case ID_REMOVE:
        if (line != wxNOT_FOUND)
            m_model.Remove(static_cast<std::size_t>(line));
        break;
    case ID_UP:
        if (line != wxNOT_FOUND && m_model.MoveUp(static_cast<std::size_t>(line)))
            keep = line - 1;
        else
            keep = line;
        break;
    case ID_DOWN:
        if (line != wxNOT_FOUND && m_model.MoveDown(static_cast<std::size_t>(line)))
            keep = line + 1;
        else
            keep = line;
        break;
    case ID_CLEAR:
        m_model.Clear();
        break;
    case ID_EDIT:
        if (m_compounds->GetSelection() != wxNOT_FOUND &&
            !m_model.Edit(static_cast<std::size_t>(m_compounds->GetSelection())))
            wxMessageBox("This compound rule cannot be read; it is kept as it is and can only be deleted.",
                         "Compound Page Rules", wxOK | wxICON_INFORMATION, this);
        break;
    case ID_DELETE:
        if (m_compounds->GetSelection() != wxNOT_FOUND)
            m_model.Delete(static_cast<std::size_t>(m_compounds->GetSelection()));
        break;
    case ID_SAVE: {
        // The first attempt does not permit replacing, and only a Yes repeats it with permission.
        // After a No the result stays kAskReplace, which matches none of the messages below, so
        // nothing more is said.
        Result result = m_model.Save();
        if (result == Result::kAskReplace &&
            wxMessageBox("A compound rule of this name exists. Replace it?", "Compound Page Rules",
                         wxYES_NO | wxICON_QUESTION, this) == wxYES)
            result = m_model.Save(true);
        const char* text = result == Result::kNameRequired     ? "An expression name is required."
                           : result == Result::kNameRefused    ? "The name may not hold line breaks or form feeds."
                           : result == Result::kBadAlternation ? "Rules and operators must alternate, starting and "
                                                                 "ending with a rule."
                                                               : nullptr;
        if (text)
            wxMessageBox(text, "Compound Page Rules", wxOK | wxICON_WARNING, this);
        if (result == Result::kDuplicate)
            wxMessageBox(wxString::FromUTF8("The same expression is saved as \"" + m_model.DuplicateName() + "\"."),
                         "Compound Page Rules", wxOK | wxICON_WARNING, this);
        // Refill clears the list first, so the line at fault is only noted here and selected at
        // the end.
        if (result == Result::kBadAlternation)
            keep = static_cast<int>(m_model.BadLine());
        if (result == Result::kNameRequired || result == Result::kNameRefused)
            m_name->SetFocus();
        break;
    }
    // An unknown id leaves before the refill, though the typed name has already been stored.
    default:
        return;
    }
    Refill();
    // The list may be shorter than before, or BadLine may lie past its end, so the line is checked
    // against the new count.
    if (keep != wxNOT_FOUND && keep < static_cast<int>(m_expression->GetCount()))
        m_expression->SetSelection(keep);
}

// Rebuilds the three model-driven lists and the name from scratch. Available() yields indices into
// Rules(), so row 0 may well stand for rule 3.
void CDlgAssertionEditor::Refill()
{
    m_rules->Clear();
    for (const std::size_t rule : m_model.Available())
        m_rules->Append(wxString::FromUTF8(m_model.Rules()[rule].name));
    m_expression->Clear();
    for (const auto& element : m_model.Expression())
        m_expression->Append(wxString::FromUTF8(m_model.LineText(element)));
    m_compounds->Clear();
    for (std::size_t i = 0; i < m_model.Compounds().size(); ++i)
        m_compounds->Append(wxString::FromUTF8(m_model.CompoundLabel(i)));
    // ChangeValue sets the text without sending a text event, which SetValue would do.
    m_name->ChangeValue(wxString::FromUTF8(m_model.name));
}
