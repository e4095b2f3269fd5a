#pragma once

// The "Recovery" page's window: the crash-recovery interval and file and the site map saved
// at the end of the scan, bound to CSitemapPageLogic.

#include "ScanplanWxPage.h"
#include "SitemapPageLogic.h"

class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

class CSitemapPage : public CScanplanWxPage {
public:
    CSitemapPage(wxWindow* parent, CSitemapPageLogic& logic, IScanplanSheetHost& host);

protected:
    void FillControls() override;
    void TakeControls() override;
    void UpdateControls() override;

private:
    // "Browse" of a file field: the chosen site-map file goes into the field.
    void BrowseInto(wxTextCtrl* field);

    CSitemapPageLogic& m_logic;
    wxTextCtrl* m_links = nullptr;
    wxStaticText* m_recoveryLabel = nullptr;
    wxTextCtrl* m_recoveryFile = nullptr;
    wxButton* m_recoveryBrowse = nullptr;
    wxCheckBox* m_saveSiteMap = nullptr;
    wxTextCtrl* m_siteMapFile = nullptr;
    wxButton* m_siteMapBrowse = nullptr;
};
