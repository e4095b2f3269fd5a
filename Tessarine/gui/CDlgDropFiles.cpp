/*
 * Asks how far a link change should reach once files have been dropped on a link, and returns the
 * answer as the dialog's result. The model supplies the texts and says whether the third choice is
 * open; it is held by reference and must outlive the dialog. Checked turns the radio buttons into
 * the model's choice values, for both the explanation and the result.
 */
#include "CDlgDropFiles.h"

CDlgDropFiles::CDlgDropFiles(wxWindow* parent, const CDropFilesChoice& model)
    : wxDialog(parent, kTemplateId, "Dropped Files"), m_model(model)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* headline = new wxStaticText(this, ID_HEADLINE, wxString::FromUTF8(model.Headline()));
    headline->Wrap(440);
    sizer->Add(headline, 0, wxALL, 10);
    const struct {
        int id;
        const char* text;
    } choices[] {{ID_FIRST, "&Change only this link"},
                 {ID_SECOND, "Change every link to it in this &page"},
                 {ID_THIRD, "Change every link to it in the &site"}};
    for (const auto& choice : choices) {
        // wxRB_GROUP on the first button starts a group that the next two join, so checking one
        // clears the others.
        auto* button = new wxRadioButton(this, choice.id, choice.text, wxDefaultPosition, wxDefaultSize,
                                         choice.id == ID_FIRST ? wxRB_GROUP : 0);
        sizer->Add(button, 0, wxLEFT | wxRIGHT | wxTOP, 10);
        button->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
            m_explanation->SetLabel(wxString::FromUTF8(m_model.Explanation(Checked())));
        });
    }
    // Setting the value from code sends no event, so the explanation created below starts with the
    // matching text.
    dynamic_cast<wxRadioButton*>(FindWindow(ID_FIRST))->SetValue(true);
    FindWindow(ID_THIRD)->Enable(!model.thirdDisabled);
    m_explanation = new wxStaticText(this, ID_EXPLANATION, wxString::FromUTF8(model.Explanation(CDropFilesChoice::kFirst)));
    sizer->Add(m_explanation, 0, wxALL, 10);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    // Ends with the choice value instead of the usual wxID_OK, so the caller must compare the
    // result with the model's choices.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(Checked()); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(CDropFilesChoice::kNone); }, wxID_CANCEL);
    SetSizerAndFit(sizer);
    CentreOnParent();
}

int CDlgDropFiles::Checked() const
{
    const std::pair<int, int> choices[] {{ID_FIRST, CDropFilesChoice::kFirst},
                                         {ID_SECOND, CDropFilesChoice::kSecond},
                                         {ID_THIRD, CDropFilesChoice::kThird}};
    for (const auto& [id, choice] : choices)
        if (auto* button = dynamic_cast<wxRadioButton*>(FindWindow(id)); button && button->GetValue())
            return choice;
    return CDropFilesChoice::kNone;
}
