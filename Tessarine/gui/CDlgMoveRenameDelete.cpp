/*
 * Shows a prepared file operation and lets the user choose what becomes of the links and the old
 * places. The constructor turns the model's state into text and preset controls, and OK writes the
 * two choices back into the same model. Cancel leaves the model as it was. The model is held by
 * reference, so it must outlive the dialog.
 */
#include "CDlgMoveRenameDelete.h"

namespace {

const char* titleOf(int mode)
{
    switch (mode) {
    case CMoveRenameDeleteModel::kDelete: return "Delete Files";
    case CMoveRenameDeleteModel::kCopy: return "Copy Files";
    default: return "Rename or Move Files";
    }
}

// A mode other than delete or copy reads as a move, as in titleOf. Seven files to move, with 3
// links in 1 page, give "7 files are moved:", the first five names, a line of dots and "3 links in
// 1 page point to them."
std::string summaryOf(const CMoveRenameDeleteModel& model)
{
    std::string text;
    const char* verb = model.mode == CMoveRenameDeleteModel::kDelete ? "deleted"
                       : model.mode == CMoveRenameDeleteModel::kCopy ? "copied"
                                                                     : "moved";
    text += std::to_string(model.files.size()) + (model.files.size() == 1 ? " file is " : " files are ") + verb + ":\n";
    for (std::size_t i = 0; i < model.files.size() && i < 5; ++i)
        text += "    " + model.files[i] + "\n";
    if (model.files.size() > 5)
        text += "    ...\n";
    text += std::to_string(model.links) + (model.links == 1 ? " link" : " links") + " in " +
            std::to_string(model.pages.size()) + (model.pages.size() == 1 ? " page" : " pages") + " point to them.";
    return text;
}

}  // namespace

CDlgMoveRenameDelete::CDlgMoveRenameDelete(wxWindow* parent, CMoveRenameDeleteModel& model)
    : wxDialog(parent, kTemplateId, titleOf(model.mode)), m_model(model)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, ID_SUMMARY, wxString::FromUTF8(summaryOf(model))), 0, wxALL, 10);
    auto* links = new wxStaticBoxSizer(wxVERTICAL, this, "Links to the files");
    m_fix = new wxRadioButton(links->GetStaticBox(), ID_FIX_LINKS, "&Fix the links in the pages", wxDefaultPosition,
                              wxDefaultSize, wxRB_GROUP);
    m_leave = new wxRadioButton(links->GetStaticBox(), ID_LEAVE_LINKS, "&Leave the links as they are");
    links->Add(m_fix, 0, wxALL, 4);
    links->Add(m_leave, 0, wxALL, 4);
    sizer->Add(links, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    m_placeholder = new wxCheckBox(this, ID_PLACEHOLDER, "Leave a &placeholder page at each old place");
    sizer->Add(m_placeholder, 0, wxALL, 10);
    auto* detailsButton = new wxButton(this, ID_DETAILS, "&Details >>");
    sizer->Add(detailsButton, 0, wxLEFT | wxRIGHT, 10);
    m_details = new wxTextCtrl(this, ID_DETAILS_TEXT, wxString::FromUTF8(model.details), wxDefaultPosition,
                               wxSize(520, 140), wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    sizer->Add(m_details, 1, wxEXPAND | wxALL, 10);
    // Hidden before the window is fitted, so the details take no room until they are asked for.
    m_details->Hide();
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);

    // When the links cannot be fixed, "Leave" is chosen and both buttons are locked, whatever
    // model.fixLinks says. The placeholder box follows the same rule with its own condition.
    const bool canFix = model.CanFixLinks();
    m_fix->SetValue(canFix && model.fixLinks);
    m_leave->SetValue(!(canFix && model.fixLinks));
    m_fix->Enable(canFix);
    m_leave->Enable(canFix);
    detailsButton->Enable(model.links > 0);
    m_placeholder->SetValue(model.CanLeavePlaceholder() && model.leavePlaceholder);
    m_placeholder->Enable(model.CanLeavePlaceholder());

    // Fit makes the window grow or shrink with the details. The raw sizer pointer stays valid
    // because the dialog owns the sizer after SetSizerAndFit.
    detailsButton->Bind(wxEVT_BUTTON, [this, sizer](wxCommandEvent&) {
        m_details->Show(!m_details->IsShown());
        sizer->Fit(this);
    });
    Bind(wxEVT_BUTTON, &CDlgMoveRenameDelete::OnOK, this, wxID_OK);
    SetSizerAndFit(sizer);
    CentreOnParent();
}

// Disabled controls are read too, so a preset the model did not allow comes back as false. Skip
// passes the event on to wxDialog, which closes the window with OK.
void CDlgMoveRenameDelete::OnOK(wxCommandEvent& event)
{
    m_model.fixLinks = m_fix->GetValue();
    m_model.leavePlaceholder = m_placeholder->GetValue();
    event.Skip();
}
