// Mail from the desktop: the template's text with the selected addresses, handed on by the
// user's settings.

#include "TSLDoc.h"

#include "MailSending.h"
#include "MailTemplates.h"
#include "PreferenceValues.h"
#include "VarloRunTime.h"

namespace {

constexpr int kExternalProgramsPage = 2;

}  // namespace

// The preferences are read again for each mail, so a changed setting counts from the next mail on.
// One route is chosen from them, and its outcome is both the result and, on failure, the message
// the user sees.
bool CTSLDoc::SendEmail(const std::string& subject, const std::string& text)
{
    ProgramPreferences preferences;
    preferences.Read();
    MailRouteSettings settings;
    settings.useComposeWindow = preferences.useMapi;
    settings.mailProgram = preferences.mailReader;
    settings.smtpServer = preferences.smtpServer;
    settings.sender = preferences.mailSender;
    settings.recipient = preferences.mailRecipient;
    settings.useSmtp = preferences.useSmtp;
    settings.smtpUser = preferences.smtpUser;
    settings.smtpPassword = preferences.smtpPassword;
    MailOutcome outcome;
    switch (ChooseMailRoute(settings)) {
    case MailRoute::kSmtp:
        outcome = SendMailBySmtp(settings, subject, text);
        break;
    case MailRoute::kComposeWindow:
        outcome = OpenComposeWindow(subject, text);
        break;
    case MailRoute::kMailProgram:
        // The mail program is started without the text, which waits on the clipboard. The
        // clipboard therefore comes first, and if it fails the program is not started.
        if (!m_ui.SetClipboardText(text)) {
            RuntimeError("CTSLDoc::SendEmail() - failed to open clipboard.\n");
            outcome.message = "The mail text cannot be put on the clipboard.";
            break;
        }
        outcome = StartMailProgram(settings.mailProgram);
        break;
    case MailRoute::kNone:
        // The user may choose a program or a server at once; this mail is not sent.
        RuntimeError("CTSLDoc::SendEmail() - no mail program is set.\n");
        if (m_ui.AskYesNo("No mail program is set. Do you want to choose one, or a mail server, in the "
                          "Preferences now?"))
            m_ui.ShowPreferencesPage(kExternalProgramsPage);
        // Leaves before the common error message, since the question above has already told the
        // user.
        return false;
    }
    if (!outcome.sent) {
        RuntimeError("CTSLDoc::SendEmail() - %s\n", outcome.message.c_str());
        m_ui.MessageBox(outcome.message);
    }
    return outcome.sent;
}

// Fills the template's placeholder from the selected addresses and the current page's address,
// which is empty when no page is selected. The subject goes out as the template has it. SendEmail
// has told the user of a failure, so here it is only logged.
bool CTSLDoc::SendTemplateMail(const MailTemplate& mail, const std::vector<std::string>& selectedUrls)
{
    const std::string text = FillMailPlaceholder(mail.text, MailPlaceholderText(selectedUrls, GetCurrentNodeUrl()));
    RuntimeTrace(crG23, "Email Created\nSubject: %s\nMessage: %s\n", mail.subject.c_str(), text.c_str());
    if (!SendEmail(mail.subject, text)) {
        RuntimeError("Failed to send email.\n");
        return false;
    }
    return true;
}
