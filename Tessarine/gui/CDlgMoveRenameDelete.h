#pragma once

// The confirmation of a rename, move, copy or deletion the engine has prepared: what is
// changed, how many links in how many pages point into it, whether to fix those links or
// leave them (with the engine's details on demand), and whether to leave placeholder pages
// at the old places. OK answers the model's result bits.

#include "MoveRenameDeleteModel.h"
#include "TessarinePch.h"

class CDlgMoveRenameDelete : public wxDialog {
public:
    enum : int {
        kTemplateId = 327,
        ID_FIX_LINKS = 1427,
        ID_LEAVE_LINKS = 1428,
        ID_PLACEHOLDER = 1429,
        ID_DETAILS = 1430,
        ID_SUMMARY = 1431,
        ID_DETAILS_TEXT = 1432,
    };

    CDlgMoveRenameDelete(wxWindow* parent, CMoveRenameDeleteModel& model);

private:
    void OnOK(wxCommandEvent& event);

    CMoveRenameDeleteModel& m_model;
    wxRadioButton* m_fix = nullptr;
    wxRadioButton* m_leave = nullptr;
    wxCheckBox* m_placeholder = nullptr;
    wxTextCtrl* m_details = nullptr;
};
