#pragma once

// The tip of the day: one line of the tip file at a time, the next one at each showing,
// with the switch that shows the dialog when the program starts.

#include "TessarinePch.h"

#include <string>

class CDlgTips : public wxDialog {
public:
    // The tip comes from the tip file (by default the one beside the program).
    explicit CDlgTips(wxWindow* parent, const std::string& tipFile = {});
    wxString TipText() const { return m_tip->GetLabel(); }
    wxCheckBox* StartupBox() const { return m_showAtStartup; }
    // OK: the start-up switch is stored. Cancel leaves it.
    void Accept();

private:
    wxStaticText* m_tip = nullptr;
    wxCheckBox* m_showAtStartup = nullptr;
};
