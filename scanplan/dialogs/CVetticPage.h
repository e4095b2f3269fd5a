#pragma once

// The window of the "Vettics" page: scope, rule and type radio groups, "&Case sensitive",
// name, path and value fields, the list of rules and "Edit", "&Add", "&Remove", "Find DLL".
// CVetticPageLogic does the work.

#include "ScanplanWxPage.h"
#include "VetticPageLogic.h"

#include <array>

class wxListBox;
class wxRadioButton;
class wxCheckBox;
class wxTextCtrl;
class wxButton;

class CVetticPage : public CScanplanWxPage {
public:
    CVetticPage(wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host, CVetticPageLogic& rules);

    // The sheet's openings on this page (flags 0x10 and 0x20).
    void SetScopeRelative(const std::string& path);
    void SetScopeGlobal();

protected:
    void FillControls() override;
    void TakeControls() override;
    void UpdateControls() override;

private:
    void OnAdd();
    void OnRemove();
    void OnEdit();
    void OnFindModule();

    CVetticPageLogic& m_rules;
    std::array<wxRadioButton*, 3> m_scope{};  // Global, Relative, none (hidden)
    std::array<wxRadioButton*, 3> m_rule{};   // Presence, Absence, none (hidden)
    std::array<wxRadioButton*, CVetticPageLogic::kTypeCount + 1> m_type{};  // the last is none (hidden)
    wxCheckBox* m_case = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_path = nullptr;
    wxTextCtrl* m_value = nullptr;
    wxListBox* m_list = nullptr;
    wxButton* m_findModule = nullptr;
};
