#pragma once

// The send-mail dialog: the mail templates of the template folder by name, the chosen one's
// hint below them; OK (or a double click) sends the chosen template's mail through the
// document.

#include "MailTemplates.h"
#include "TessarinePch.h"

class CTSLDoc;

class CDlgSendMail : public wxDialog {
public:
    enum : int { kTemplateId = 295, ID_TEMPLATES = 1399, ID_TIPS = 1400 };

    CDlgSendMail(wxWindow* parent, const std::string& templateFolder, CTSLDoc* doc);

    wxListBox* Templates() const { return m_list; }
    const std::vector<MailTemplate>& Records() const { return m_templates; }

private:
    void ShowTips();
    void OnOK(wxCommandEvent& event);

    std::vector<MailTemplate> m_templates;
    CTSLDoc* m_doc;
    wxListBox* m_list = nullptr;
    wxStaticText* m_tips = nullptr;
};
