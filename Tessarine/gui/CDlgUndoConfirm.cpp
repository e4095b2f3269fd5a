#include "CDlgUndoConfirm.h"

CDlgUndoConfirm::CDlgUndoConfirm(wxWindow* parent, const std::string& text)
    : wxDialog(parent, kTemplateId, "Undo")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxTextCtrl(this, ID_UNDO_TEXT, wxString::FromUTF8(text), wxDefaultPosition, wxSize(480, 160),
                              wxTE_MULTILINE | wxTE_READONLY),
               1, wxEXPAND | wxALL, 10);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    CentreOnParent();
}
