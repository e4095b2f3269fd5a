#pragma once

// The mail notification page without its window: the fields it shows, which controls are
// enabled, the recipient list's normal form, and the save with its SMTP server test.

#include "WizardMessage.h"

#include <functional>
#include <string>
#include <string_view>

class CScheduleInfo;

class MailPageLogic {
public:
    struct Fields {
        int mailRule = 0;  // 0 never, 1 after a failure, 2 when the result changes, 3 always
        std::string recipients;
        bool useSmtp = false;
        std::string smtpServer;
        std::string fromAddress;
        std::string reportUrl;
    };
    struct Enabling {
        bool recipients = false;  // the recipients, the method choice and both group boxes
        bool reportUrl = false;
        bool smtpFields = false;  // server and sender address
    };
    // What the SMTP server dialog answered about a server that did not answer.
    enum ServerAnswer { kChooseAnother, kIgnore };
    struct SmtpHooks {
        // Tests the server (the window shows its band meanwhile); true when it answered.
        std::function<bool(const std::string& server)> verify;
        std::function<ServerAnswer(const std::string& server)> askServer;
    };

    // The event's fields; a new event's sender is the application's title.
    static Fields Load(CScheduleInfo& event);
    static Enabling EnablingOf(const Fields& fields, int eventType, bool reportToFolder);

    // Recipients separated by blanks, commas or semicolons, joined by "; "; separators at
    // either end dropped. The list is never cut.
    static std::string NormalizeRecipients(std::string_view source);
    static bool IsRecipientSeparator(char c) { return c == ' ' || c == ',' || c == ';'; }
    // A report address with '/' for '\', "http://" before an address of no known scheme,
    // and a final '/'.
    static std::string NormalizeReportUrl(std::string url);

    static WizardRefusal Save(CScheduleInfo& event, const Fields& fields, const SmtpHooks& hooks);
};
