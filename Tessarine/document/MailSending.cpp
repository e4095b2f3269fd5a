/*
 * Picks the way a mail leaves and carries out each way. ChooseMailRoute only decides and sends
 * nothing itself. The SMTP way builds the whole message in memory before it hands it to the
 * server, while the other two start a child program, one waited for and one left running. Each
 * sender reports through a MailOutcome, whose text is filled on failure, and no state is kept
 * between calls.
 */
#include "MailSending.h"

#include "MailTemplates.h"
#include "VarloRunTime.h"
#include "mail/SmtpMail.h"
#include "process/ChildProgram.h"

#include <cstring>
#include <ctime>

namespace {

bool IsAscii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Packs three bytes into 24 bits and writes them as four 6-bit letters. A short last group is
// filled with zero bits and marked with "=": the single byte "M" (0x4D) gives 19 and 16, so
// "TQ==".
std::string Base64(std::string_view bytes)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
    }
    return out;
}

// Encoded words of at most 75 characters, each holding whole UTF-8 characters.
std::string EncodedSubject(const std::string& subject)
{
    if (IsAscii(subject))
        return subject;
    std::string out;
    std::size_t start = 0;
    while (start < subject.size()) {
        // 45 bytes become 60 Base64 letters, and the 12 characters of the "=?UTF-8?B?" and "?="
        // frame make 72, which keeps within the limit of 75.
        std::size_t end = std::min(subject.size(), start + 45);
        // A byte of the form 10xxxxxx continues a character, so the cut moves back to that
        // character's first byte. If byte 45 is the second half of a two-byte letter, the word
        // ends after 44 bytes.
        while (end < subject.size() && (static_cast<unsigned char>(subject[end]) & 0xC0) == 0x80)
            --end;
        // The line break with a blank continues the header field on the next line. Mail readers
        // drop the white space between adjacent encoded words, so the subject joins up again.
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + Base64(std::string_view(subject).substr(start, end - start)) + "?=";
        start = end;
    }
    return out;
}

std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a line feed without a carriage return before it gets one, so "a\nb\r\nc" becomes
        // "a\r\nb\r\nc" and existing pairs are not doubled.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

}  // namespace

bool IsPlainMailAddress(const std::string& address)
{
    // The delimiters are refused because BuildMailMessage puts the address between angle brackets
    // itself: "Ann <a@b>" fails on its blank and brackets. An empty address fails for want of an
    // "@".
    return address.find('@') != std::string::npos && platform::mail::isSafeHeaderText(address) &&
           address.find_first_of("<>,;: \t\"()") == std::string::npos;
}

MailRoute ChooseMailRoute(const MailRouteSettings& settings)
{
    // SMTP needs the switch and all three values. If one is missing, the choice falls through to
    // the next way instead of failing, so an empty recipient with the compose window on gives
    // kComposeWindow.
    if (settings.useSmtp && !settings.smtpServer.empty() && !settings.sender.empty() && !settings.recipient.empty())
        return MailRoute::kSmtp;
    if (settings.useComposeWindow)
        return MailRoute::kComposeWindow;
    if (!settings.mailProgram.empty())
        return MailRoute::kMailProgram;
    return MailRoute::kNone;
}

std::string BuildMailMessage(const std::string& sender, const std::string& recipient, const std::string& subject,
                             const std::string& text, std::int64_t time)
{
    if (!IsPlainMailAddress(sender) || !IsPlainMailAddress(recipient))
        return {};
    std::string message = "From: <" + sender + ">\r\nTo: <" + recipient + ">\r\n";
    message += "Date: " + platform::mail::rfc5322Date(time) + "\r\n";
    // The control characters must go before the encoding: EncodedSubject returns ASCII text
    // unchanged, line breaks included, and the folds it adds itself would be lost if the order
    // were reversed.
    message += "Subject: " + EncodedSubject(OneLineSubject(subject)) + "\r\n";
    message += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
               "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    std::string body = WithCrLf(text);
    // The body always ends with a full line, so an empty text is sent as one empty line.
    if (!body.ends_with("\r\n"))
        body += "\r\n";
    return message + platform::mail::encodeQuotedPrintable(body);
}

MailOutcome SendMailBySmtp(const MailRouteSettings& settings, const std::string& subject, const std::string& text,
                           std::chrono::milliseconds replyTimeout)
{
    const std::string message =
        BuildMailMessage(settings.sender, settings.recipient, subject, text, static_cast<std::int64_t>(std::time(nullptr)));
    // An empty message means that an address was refused, and it is caught here before any
    // connection is tried.
    if (message.empty())
        return {false, "The mail was not sent: the sender or the recipient is no plain mail address."};
    platform::mail::SmtpSettings smtp;
    smtp.server = settings.smtpServer;
    smtp.heloName = "localhost";
    smtp.replyTimeout = replyTimeout;
    smtp.user = settings.smtpUser;
    smtp.password = settings.smtpPassword;
    RuntimeTrace(crG23, "Sending mail to %s through %s\n", settings.recipient.c_str(), settings.smtpServer.c_str());
    const platform::mail::SendOutcome outcome =
        platform::mail::sendSmtp(smtp, settings.sender, {settings.recipient}, message);
    if (!outcome.sent)
        return {false, "The mail was not sent through " + settings.smtpServer + ":\n" + outcome.error};
    return {true, {}};
}

MailOutcome OpenComposeWindow(const std::string& subject, const std::string& text, std::chrono::milliseconds limit)
{
    platform::process::ChildProgram program;
    // Subject and text are each one argument of their own, so quotes or line breaks in them need
    // no escaping.
    const int error =
        program.start({"xdg-email", "--utf8", "--subject", OneLineSubject(subject), "--body", text});
    if (error != 0)
        return {false, std::string("The mail window cannot be opened: xdg-email cannot be started (") +
                           std::strerror(error) + ")."};
    const std::optional<int> status = program.waitFor(limit);
    // No status means that the limit ran out. The program is then ended, so that it does not
    // linger after the failure is reported.
    if (!status) {
        program.terminate(std::chrono::seconds(2));
        return {false, "The mail window cannot be opened: xdg-email did not finish."};
    }
    if (const int code = platform::process::exitCodeOfStatus(*status); code != 0)
        return {false, "The mail window cannot be opened: xdg-email ended with status " + std::to_string(code) + "."};
    // Success means that xdg-email ended with status 0, not that the user has sent the mail.
    return {true, {}};
}

MailOutcome StartMailProgram(const std::string& program)
{
    platform::process::ChildProgram child;
    platform::process::ChildOptions options;
    options.searchPath = false;
    // The program starts in its own folder, where it may look for its files.
    const std::size_t slash = program.rfind('/');
    // "/opt/mail/reader" starts in "/opt/mail". A program directly under the root needs its own
    // case, since the part before its slash is empty. A name without a slash leaves the folder
    // unset.
    if (slash != std::string::npos)
        options.workingFolder = slash == 0 ? std::string("/") : program.substr(0, slash);
    if (const int error = child.start({program}, options); error != 0)
        return {false, "The mail program " + program + " cannot be started (" + std::strerror(error) + ")."};
    // Nobody waits for the program's end, so the outcome only tells that it could be started.
    child.detach();
    return {true, {}};
}
