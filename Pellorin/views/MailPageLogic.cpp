/*
 * Moves the mail settings between an event and the page's fields, and brings recipients and
 * addresses into one form on the way back. Load fills the fields, EnablingOf derives the usable
 * controls from them, and Save validates and stores them. Save reaches the SMTP server through the
 * two hooks it is given, so the window decides how the test and the question look.
 */
#include "MailPageLogic.h"

#include "ScheduleInfo.h"
#include "UrlText.h"

MailPageLogic::Fields MailPageLogic::Load(CScheduleInfo& event)
{
    // The default is written into the event itself, not just into the returned fields.
    if (event.m_strFromAddress.empty())
        event.m_strFromAddress = "VARLO Pellorin";
    return {event.m_nMailRule,    event.m_strRecipients,   event.m_bUseSmtp != 0,
            event.m_strSmtpServer, event.m_strFromAddress, event.m_strReportUrl};
}

MailPageLogic::Enabling MailPageLogic::EnablingOf(const Fields& fields, int eventType, bool reportToFolder)
{
    Enabling enabling;
    if (fields.mailRule == 0)
        return enabling;
    enabling.recipients = true;
    enabling.reportUrl = (eventType == kEventAnalyzeSite && reportToFolder) || eventType == kEventCompareSites;
    enabling.smtpFields = fields.useSmtp;
    return enabling;
}

std::string MailPageLogic::NormalizeRecipients(std::string_view source)
{
    std::string out;
    bool pendingSeparator = false;
    for (const char c : source) {
        if (IsRecipientSeparator(c)) {
            // A separator is only remembered here and written before the next address character.
            // Runs therefore shrink to one, and leading or trailing ones vanish: ", a@x , b@y;"
            // becomes "a@x; b@y".
            pendingSeparator = !out.empty();
            continue;
        }
        if (pendingSeparator)
            out += "; ";
        pendingSeparator = false;
        out += c;
    }
    return out;
}

std::string MailPageLogic::NormalizeReportUrl(std::string url)
{
    if (url.empty())
        return url;
    ToForwardSlashes(url);
    if (!IsHttpUrl(url) && !StartsWithNoCase(url, "file://"))
        url.insert(0, "http://");
    if (url.back() != '/')
        url += '/';
    return url;
}

WizardRefusal MailPageLogic::Save(CScheduleInfo& event, const Fields& fields, const SmtpHooks& hooks)
{
    // Addresses and the server go into mail headers and SMTP commands: a line break in one
    // would add lines of the user's making.
    if (HasLineBreakOrNul(fields.recipients) || HasLineBreakOrNul(fields.fromAddress))
        return Refuse("E-mail addresses cannot contain line breaks.");
    if (HasLineBreakOrNul(fields.smtpServer))
        return Refuse("The SMTP server address cannot contain line breaks.");
    if (HasLineBreakOrNul(fields.reportUrl))
        return Refuse("The report address cannot contain line breaks.");

    event.m_strRecipients = fields.recipients;
    // A rule outside 0 to 2 is stored as 3, so an unexpected value means always notifying.
    event.m_nMailRule = fields.mailRule >= 0 && fields.mailRule <= 2 ? fields.mailRule : 3;
    const bool sends = event.m_nMailRule != 0;
    if (sends) {
        event.m_strRecipients = NormalizeRecipients(event.m_strRecipients);
        if (event.m_strRecipients.empty())
            return Refuse("Please enter a value for a recipient's e-mail address.\nE-mail addresses usually have a form "
                          "\"username@hostname\".");
    }
    event.m_bUseSmtp = fields.useSmtp ? 1 : 0;
    if (fields.useSmtp) {
        std::string server = TrimBlanks(fields.smtpServer);
        if (!server.empty()) {
            // An unchanged server is not tested again. If a new one does not answer, an event that
            // sends no mail stores an empty server without asking. One that sends mail asks the
            // user, and kIgnore stores the server anyway.
            if (server != event.m_strSmtpServer) {
                if (!hooks.verify(server)) {
                    if (!sends)
                        server.clear();
                    else if (hooks.askServer(server) == kChooseAnother)
                        return WizardMessage{};
                }
                event.m_strSmtpServer = server;
            }
        } else if (sends) {
            return Refuse("Please enter SMTP server address. ");
        }
        event.m_strFromAddress = fields.fromAddress;
    }
    event.m_strReportUrl = NormalizeReportUrl(fields.reportUrl);
    return std::nullopt;
}
