#pragma once

// The question after an SMTP server did not answer: OK to enter another server or choose
// another sending method, Ignore (also the close box) to keep the server.

#include <wx/dialog.h>

#include <string>

class CSmtpServerDialog : public wxDialog {
public:
    enum : int { kId = 5078, kMessageId = 5537 };

    CSmtpServerDialog(wxWindow* parent, const std::string& server);

    // The message about the server.
    static std::string MessageOf(const std::string& server);
};
