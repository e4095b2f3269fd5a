#pragma once

// The replacement address of a broken link: an edit with the address (a file chosen with
// Browse replaces it); OK takes it unless it is empty or blanks only.

#include "TessarinePch.h"

#include <string>

class CDlgFixLink : public wxDialog {
public:
    enum : int { kTemplateId = 335, ID_BROWSE = 1457, ID_URL = 1458 };
    static constexpr const char* kEmptyUrlText =
        "You cannot enter an empty URL. If you do not wish to fix this link, click 'Cancel'";

    CDlgFixLink(wxWindow* parent, const std::string& url);
    // The address after OK, without surrounding blanks.
    const std::string& Url() const { return m_url; }

private:
    void OnOK(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);

    wxTextCtrl* m_edit = nullptr;
    std::string m_url;
};
