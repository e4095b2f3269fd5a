#pragma once

// The "Reports" page's window: the problem checks, the slow-download threshold, the problems
// per page and the HTML report folder, bound to CReportsPageLogic.

#include "ReportsPageLogic.h"
#include "ScanplanWxPage.h"

class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

class CReportsPage : public CScanplanWxPage {
public:
    CReportsPage(wxWindow* parent, CReportsPageLogic& logic, IScanplanSheetHost& host);

protected:
    void FillControls() override;
    void TakeControls() override;
    void UpdateControls() override;

private:
    void OnBrowse(wxCommandEvent& event);

    CReportsPageLogic& m_logic;
    wxCheckBox* m_brokenInternal = nullptr;
    wxCheckBox* m_brokenExternal = nullptr;
    wxCheckBox* m_pagesWithBroken = nullptr;
    wxCheckBox* m_orphans = nullptr;
    wxCheckBox* m_movedPages = nullptr;
    wxCheckBox* m_slowPages = nullptr;
    wxCheckBox* m_failedVettics = nullptr;
    wxTextCtrl* m_threshold = nullptr;
    wxTextCtrl* m_problemsPerPage = nullptr;
    wxCheckBox* m_generateReport = nullptr;
    wxStaticText* m_folderLabel = nullptr;
    wxTextCtrl* m_folder = nullptr;
    wxButton* m_browse = nullptr;
};
