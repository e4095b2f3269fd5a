/*
 * Turns an event's result into a mail and delivers it. ComposeAndSendNotice composes the text
 * once, then either opens an SMTP session per recipient or hands one message to the local mail
 * program. Both ways go through BuildNoticeMessage, whose empty result means refusal, and both
 * report a failure through logUndelivered. g_strLocalAddress is shared by the fallback sender and
 * the SMTP greeting name, so it has to be set before the first send; while it is empty,
 * "localhost" takes its place.
 */
#include "MailNotice.h"

#include "DateMacros.h"
#include "EventLog.h"
#include "MonitorSettings.h"
#include "ShownText.h"
#include "VarloRunTime.h"
#include "mail/SmtpMail.h"

#include <arpa/inet.h>
#include <cstdio>
#include <ctime>
#include <netdb.h>
#include <unistd.h>
#include <vector>

std::string g_strLocalAddress;

namespace {

constexpr const char* kAppTitle = "VARLO Pellorin";

// Values are copied in and not scanned again, so a "%s" or '%' inside an event name stays as it
// is. A "%s" beyond the last value disappears from the output and surplus values are ignored, so a
// wrong count at a call shows up only in the text.
std::string formatted(const char* format, std::initializer_list<std::string> values)
{
    // The texts' "%s" are filled in order; no other conversion appears in them.
    std::string out;
    auto next = values.begin();
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            if (next != values.end())
                out += *next++;
            // Steps onto the 's'; the loop's own increment then passes it.
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Only the listed characters change; slashes, colons and non-ASCII bytes pass, so a whole URL or
// path keeps its structure. Because '%' is escaped too, text must arrive unescaped: "a%20b" would
// become "a%2520b".
std::string escapeUrlChars(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case ' ': out += "%20"; break;
        case '"': out += "%22"; break;
        case '#': out += "%23"; break;
        case '%': out += "%25"; break;
        case '&': out += "%26"; break;
        case '\'': out += "%27"; break;
        case '+': out += "%2B"; break;
        default: out += c;
        }
    }
    return out;
}

// The page name is appended directly, so the report URL or folder has to end with its own
// separator. A report URL takes precedence over the folder.
std::string reportLink(const CScheduleInfo& event, const char* page)
{
    if (!event.m_strReportUrl.empty())
        return escapeUrlChars(event.m_strReportUrl + page);
    return "file:///" + escapeUrlChars(event.m_strConfirmedReportFolder + page);
}

// Every line end as CR LF.
std::string withCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "\r\n";
            // A CR LF pair is one line end: without this skip the LF would add a second, and each
            // line would be followed by an empty one.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

// Accepts text that can stand between '<' and '>' in a header: the characters refused here would
// close the brackets, start another address or split the entry. An '@' is not demanded here.
bool IsMailAddress(const std::string& address)
{
    return !address.empty() && platform::mail::isSafeHeaderText(address) &&
           address.find_first_of("<>,; \t\"") == std::string::npos;
}

// The list is taken by value because SplitRecipient consumes it; the caller's list stays whole.
// Order and duplicates are kept.
std::vector<std::string> recipientsOf(std::string list)
{
    std::vector<std::string> addresses;
    std::string address;
    while (SplitRecipient(list, address))
        addresses.push_back(address);
    return addresses;
}

// The reason may carry the mail server's reply: its control characters are shown escaped, so
// that it drives neither the terminal that shows the event log nor the log's lines.
void logUndelivered(const CScheduleInfo& event, const std::string& to, const std::string& reason)
{
    const std::string shown = ShownText(reason);
    RuntimeTrace(crGeneral1, "Notice to %s not sent: %s\n", to.c_str(), shown.c_str());
    AppendEventLog(event.m_dwEventId,
                   JoinEventLogFields({FormatEventTime(std::time(nullptr)),
                                       "The notice to " + ShownText(to) + " was not sent: " + shown,
                                       event.GetTypeName(), event.m_strName}));
}

}  // namespace

// Consumes the list from the front, so calling it until it returns false visits each address once.
// Empty parts are passed over: "a; ;b" gives "a", then "b", then false with both strings empty.
bool SplitRecipient(std::string& list, std::string& address)
{
    const auto trimmed = [](std::string text) {
        const std::size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos)
            return std::string();
        return text.substr(first, text.find_last_not_of(" \t") - first + 1);
    };
    while (true) {
        const std::size_t semicolon = list.find(';');
        address = trimmed(list.substr(0, semicolon));
        list = semicolon == std::string::npos ? std::string() : list.substr(semicolon + 1);
        // Tested before the empty list, because the last address has already left the list empty
        // when it is returned.
        if (!address.empty())
            return true;
        if (list.empty())
            return false;
    }
}

// The event is only read, so its result must be set beforehand. An event type without a case gives
// an empty text.
std::string ComposeNoticeText(const CScheduleInfo& event, std::int64_t now)
{
    const std::string time = FormatEventTime(now);
    const std::string result = event.GetShortResultText();
    std::string text;
    switch (event.m_nEventType) {
    case kEventCheckServer:
        text = formatted("Server response check at site \"%s\" completed at %s.\r\n\r\n\t\t\tResult: %s\r\n\r\n",
                         {event.m_strSite, time, result});
        break;
    case kEventAnalyzeSite:
        // A timed-out analysis gets a wording without a completion time, and below neither a
        // report link.
        if (event.m_nResult == kResultTimeout)
            text = formatted("The event \"%s\" (site analysis of \"%s\") was not completed.\r\n\r\nResult: %s\r\n\r\n\n",
                             {event.m_strName, event.m_strSite, result});
        else
            text = formatted("The event \"%s\" (site analysis of \"%s\") completed at %s.\r\n\r\nResult: %s\r\n\r\n",
                             {event.m_strName, event.m_strSite, time, result});
        if (event.m_bReportToFolder && event.m_nResult != kResultTimeout && event.m_nResult != kResultUnreachable)
            text += formatted("\r\nHTML report is available at %s\r\n\r\n", {reportLink(event, "summary.htm")});
        // The first two lines of the details are dropped: "A\nB\nC" leaves "C". With fewer than
        // two line ends only the heading "Details:" is added.
        if (std::string details; event.m_nResult != kResultUnreachable && event.ReadResultDetails(details)) {
            std::size_t cut = details.find('\n');
            cut = cut == std::string::npos ? std::string::npos : details.find('\n', cut + 1);
            text += "Details:\r\n" + (cut == std::string::npos ? std::string() : details.substr(cut + 1));
        }
        break;
    case kEventCompareSites: {
        std::string baseline = event.m_strSite, comparison = event.m_strSite2;
        // Works on copies, so the event keeps its macros for the next run. The size test must come
        // first, since size() - 4 would wrap for a shorter name. The ending is compared exactly,
        // so ".VTS" is not expanded.
        for (std::string* site : {&baseline, &comparison}) {
            if (site->size() >= 4 && site->compare(site->size() - 4, 4, ".vts") == 0)
                ExpandMacroText(*site, now);
        }
        text = formatted(
            "The event \"%s\" (comparison of sites \"%s\" and \"%s\") completed at %s.\r\n\r\nResult: %s\r\n\r\n",
            {event.m_strName, baseline, comparison, time, result});
        // Without a baseline or comparison site the notice gives the result alone, with no report
        // link.
        if (!event.m_strReportFolder.empty() && event.m_nResult != kResultNoBaseline &&
            event.m_nResult != kResultNoComparison)
            text += formatted("\r\nHTML report is available at %s\r\n\r\n", {reportLink(event, "Comparison.htm")});
        break;
    }
    case kEventAnalyzeLogs:
        text = formatted("Get Web site logs from \"%s\" and analyze completed at %s.\r\n\r\n\t\t\tResult: %s\r\n\r\n",
                         {event.m_ftp.m_strServer, time, result});
        break;
    case kEventLaunch: {
        std::string program;
        event.GetProgramPath(program);
        text = formatted("The event \"%s\" (launch application \"%s\") completed at %s.\r\n\r\n\t\t\tResult: %s\r\n\r\n",
                         {event.m_strName, program, time, result});
        break;
    }
    default:
        break;
    }
    return text;
}

// Used both for the From header and as the sender given to the SMTP session, so the two agree. An
// address without '@' counts as not given.
std::string NoticeSender(const CScheduleInfo& event)
{
    if (event.m_strFromAddress.find('@') != std::string::npos)
        return event.m_strFromAddress;
    return g_strLocalAddress.empty() ? "pellorin@localhost" : "pellorin@[" + g_strLocalAddress + "]";
}

// One unacceptable address refuses the whole message, because the To header names all of the
// event's recipients, even in a session that delivers to just one of them.
std::string BuildNoticeMessage(const CScheduleInfo& event, const std::string& text, std::int64_t now)
{
    const std::string sender = NoticeSender(event);
    if (!IsMailAddress(sender))
        return {};
    std::string to;
    for (const std::string& address : recipientsOf(event.m_strRecipients)) {
        if (!IsMailAddress(address))
            return {};
        to += (to.empty() ? "<" : ", <") + address + ">";
    }
    std::string headers = "From: \"" + std::string(kAppTitle) + "\" <" + sender + ">\r\n";
    // Set only for the event's own address; the fallback sender gets no Reply-To.
    if (event.m_strFromAddress.find('@') != std::string::npos)
        headers += "Reply-To: " + event.m_strFromAddress + "\r\n";
    headers += "To: " + to + "\r\n";
    headers += "Date: " + platform::mail::rfc5322Date(now) + "\r\n";
    headers += "Subject: " + std::string(kAppTitle) + " notice\r\n";
    headers += "Mime-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
               "Content-Transfer-Encoding: quoted-printable\r\nContent-Disposition: inline\r\n";
    // The preference affects warnings only; a notice of any other result, a timeout included,
    // carries no priority header.
    if (MonitorProfileInt(kMailPrefsSection, "SendHighPriority", 0) && event.m_nResult == kResultWarning)
        headers += "X-Priority: 1 (Highest)\r\n";
    // The empty line ends the headers. Line ends are made uniform before encoding, since the
    // composed text and the event's details may hold a bare LF.
    return headers + "\r\n" + platform::mail::encodeQuotedPrintable(withCrLf(text + "\r\n"));
}

// The message is built anew at each call, so its Date header is the time of this send, while the
// text keeps the time at which it was composed.
bool SendSmtpMail(const CScheduleInfo& event, const std::string& recipient, const std::string& text,
                  std::stop_token stop)
{
    const std::string message = BuildNoticeMessage(event, text, std::time(nullptr));
    // The recipient is checked separately because it is passed to the session on its own;
    // BuildNoticeMessage checks only the addresses stored in the event.
    if (message.empty() || !IsMailAddress(recipient)) {
        logUndelivered(event, recipient, "an address holds characters a mail header cannot carry");
        return false;
    }
    platform::mail::SmtpSettings settings;
    settings.server = event.m_strSmtpServer;
    settings.replyTimeout = std::chrono::seconds(MonitorProfileInt(kMailPrefsSection, "SmtpReplyTimeout", 30));
    settings.heloName = g_strLocalAddress.empty() ? "localhost" : "[" + g_strLocalAddress + "]";
    RuntimeTrace(crGeneral1, "Sending notice of event %x to %s through %s\n", event.m_dwEventId, recipient.c_str(),
                 event.m_strSmtpServer.c_str());
    const platform::mail::SendOutcome outcome =
        platform::mail::sendSmtp(settings, NoticeSender(event), {recipient}, message, stop);
    if (!outcome.sent)
        logUndelivered(event, recipient, outcome.error);
    return outcome.sent;
}

// The recipients given here decide who gets the mail, while the To header comes from the event's
// own list; ComposeAndSendNotice passes that same list, which keeps them equal.
bool SendMapiMail(const CScheduleInfo& event, const std::string& recipients, const std::string& text,
                  std::stop_token stop)
{
    const std::string message = BuildNoticeMessage(event, text, std::time(nullptr));
    const std::vector<std::string> addresses = recipientsOf(recipients);
    if (message.empty()) {
        logUndelivered(event, recipients, "an address holds characters a mail header cannot carry");
        return false;
    }
    const std::string mailer = MonitorProfileString(kMailPrefsSection, "LocalMailer", "/usr/sbin/sendmail");
    const platform::mail::SendOutcome outcome =
        platform::mail::sendWithLocalMailer(mailer, addresses, message, std::chrono::seconds(120), stop);
    if (!outcome.sent)
        logUndelivered(event, recipients, outcome.error);
    return outcome.sent;
}

// The return value says nothing about delivery: failures show only in the event log. One failed
// recipient does not keep the next from being tried, and all of them read the same text.
int ComposeAndSendNotice(CScheduleInfo& event, std::stop_token stop)
{
    const std::string text = ComposeNoticeText(event, std::time(nullptr));
    if (event.m_bUseSmtp) {
        for (const std::string& address : recipientsOf(event.m_strRecipients)) {
            // Checked between recipients, so that a stop opens no further sessions; the token
            // passed on covers the one in progress.
            if (stop.stop_requested())
                break;
            SendSmtpMail(event, address, text, stop);
        }
    } else {
        SendMapiMail(event, event.m_strRecipients, text, stop);
    }
    return 1;
}

// 220 is SMTP's "service ready" code; a server that greets with 554, for example, gives false.
bool VerifySmtpServer(const std::string& server, std::chrono::milliseconds timeout)
{
    const int code = platform::mail::readSmtpGreeting(server, timeout);
    RuntimeTrace(crGeneral1, "SMTP server %s greets with %d\n", server.c_str(), code);
    return code == 220;
}

// Each failing return comes before the outputs are first written, which is what leaves them
// unchanged.
bool GetLocalHostName(std::string& domain, std::string& address)
{
    char name[256] = {};
    // One byte is held back so that the zeroed buffer stays terminated even when the name is cut
    // to fit.
    if (gethostname(name, sizeof name - 1) != 0)
        return false;
    RuntimeTrace(crGeneral1, "Local host is %s\n", name);
    addrinfo hints{};
    // Asking for IPv4 only is what makes the sockaddr_in cast and the INET_ADDRSTRLEN buffer below
    // right.
    hints.ai_family = AF_INET;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found)
        return false;
    // Copied now because ai_canonname belongs to the result list, which is freed below.
    const std::string official = found->ai_canonname ? found->ai_canonname : name;
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, dotted, sizeof dotted);
    freeaddrinfo(found);
    // "host.example.org" gives "example.org"; a name without a dot gives an empty domain and still
    // counts as success.
    const std::size_t dot = official.find('.');
    domain = dot == std::string::npos ? std::string() : official.substr(dot + 1);
    address = dotted;
    RuntimeTrace(crGeneral1, "h_name = %s, addr = %s\n", official.c_str(), address.c_str());
    return true;
}
