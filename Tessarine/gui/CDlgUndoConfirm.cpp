/*
 * Asks for confirmation of an undo and writes the user's choice into the caller's question. The
 * question is held by reference and written only in the OK handler, so it must outlive the dialog
 * and stays untouched on Cancel.
 */
#include "CDlgUndoConfirm.h"

CDlgUndoConfirm::CDlgUndoConfirm(wxWindow* parent, CUndoQuestion& question)
    : wxDialog(parent, kTemplateId, "Undo"), m_question(question)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxTextCtrl(this, ID_UNDO_TEXT, wxString::FromUTF8(question.text), wxDefaultPosition,
                              wxSize(480, 160), wxTE_MULTILINE | wxTE_READONLY),
               1, wxEXPAND | wxALL, 10);
    // Stays null when no file was changed later, as there are no radio buttons then; the OK
    // handler reads that as false.
    wxRadioButton* undoChanged = nullptr;
    if (!question.changed.empty()) {
        sizer->Add(new wxStaticText(this, wxID_ANY, "These files were changed after the operation:"), 0,
                   wxLEFT | wxRIGHT, 10);
        wxString files;
        for (const std::string& file : question.changed)
            files += wxString::FromUTF8(file) + "\n";
        // Every name was added with a line break after it; BeforeLast drops the final one, so
        // "a\nb\n" shows as two lines without a blank third.
        sizer->Add(new wxTextCtrl(this, ID_CHANGED_FILES, files.BeforeLast('\n'), wxDefaultPosition, wxSize(480, 80),
                                  wxTE_MULTILINE | wxTE_READONLY),
                   0, wxEXPAND | wxALL, 10);
        // wxRB_GROUP starts the group, and the button created next joins it, so choosing one
        // clears the other.
        auto* keep = new wxRadioButton(this, ID_KEEP_CHANGED, "Keep them as they are now", wxDefaultPosition,
                                       wxDefaultSize, wxRB_GROUP);
        undoChanged = new wxRadioButton(this, ID_UNDO_CHANGED, "Undo them too (their later changes are lost)");
        keep->SetValue(true);
        sizer->Add(keep, 0, wxLEFT | wxRIGHT, 10);
        sizer->Add(undoChanged, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    }
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    CentreOnParent();
    Bind(wxEVT_BUTTON, [this, undoChanged](wxCommandEvent& event) {
        m_question.undoChanged = undoChanged && undoChanged->GetValue();
        // Skip passes the press on to the dialog's own OK handling, which ends it; without it the
        // dialog would stay open.
        event.Skip();
    }, wxID_OK);
}
