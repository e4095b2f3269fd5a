#pragma once

// The manage-orphans dialog over COrphansModel: the displayed and the adopted orphans, the
// buttons that move the selected or all files between them; OK once something was moved.

#include "OrphansModel.h"
#include "TessarinePch.h"

class CDlgOrphans : public wxDialog {
public:
    enum : int {
        kTemplateId = 289,
        ID_DISPLAYED = 9171,
        ID_ADOPTED = 9172,
        ID_ADOPT = 9173,
        ID_GIVE_BACK = 9174,
        ID_ADOPT_ALL = 9176,
        ID_GIVE_BACK_ALL = 9177,
    };

    CDlgOrphans(wxWindow* parent, COrphansModel& model);

    wxListBox* Displayed() const { return m_displayed; }
    wxListBox* Adopted() const { return m_adopted; }
    // Runs a button's command as a click would.
    void Press(int id);

private:
    void Refill();
    void UpdateButtons();

    COrphansModel& m_model;
    wxListBox* m_displayed = nullptr;
    wxListBox* m_adopted = nullptr;
};
