#pragma once

// The "URL" page's window: scheme buttons, the address box with its recent list and
// "&Browse...", the user agent and the level limit, bound to CUrlPageLogic.

#include "ScanplanWxPage.h"
#include "UrlPageLogic.h"

class wxChoice;
class wxComboBox;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

class CURLPage : public CScanplanWxPage {
public:
    enum ControlId : int {
        IDC_HTTP = 271,
        IDC_HTTPS = 272,
        IDC_LOCAL = 273,
        IDC_PREFIX = 274,
        IDC_ADDRESS = 203,
        IDC_BROWSE = 280,
        IDC_USER_AGENT = 301,
        IDC_ENTIRE_SITE = 206,
        IDC_TO_LEVEL = 207,
        IDC_LEVEL = 205,
    };

    CURLPage(wxWindow* parent, CUrlPageLogic& logic, IScanplanSheetHost& host);

protected:
    void FillControls() override;
    void TakeControls() override;
    void UpdateControls() override;
    void OnFirstShow() override;

private:
    void OnScheme(int scheme);
    void OnBrowse();
    void ApplyStartRule();
    void FillList();

    CUrlPageLogic& m_url;
    wxRadioButton* m_scheme[3] = {};
    wxStaticText* m_prefix = nullptr;
    wxComboBox* m_address = nullptr;
    wxButton* m_browse = nullptr;
    wxChoice* m_agent = nullptr;
    wxRadioButton* m_entireSite = nullptr;
    wxRadioButton* m_toLevel = nullptr;
    wxTextCtrl* m_level = nullptr;
};
