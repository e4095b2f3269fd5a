#pragma once

// The About box: the program's icon, name, version and build date, and links to the maker's
// web site and mail address.

#include <wx/dialog.h>

class CHyperlinkStatic;

class CMonitorAboutDialog : public wxDialog {
public:
    explicit CMonitorAboutDialog(wxWindow* parent);

    CHyperlinkStatic* WebLink() const { return m_web; }
    CHyperlinkStatic* MailLink() const { return m_mail; }

private:
    CHyperlinkStatic* m_web = nullptr;
    CHyperlinkStatic* m_mail = nullptr;
};
