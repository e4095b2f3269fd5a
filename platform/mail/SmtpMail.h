#pragma once

// Sending mail: an SMTP dialogue through libcurl with a server given as "host[:port]" (port
// 25 when none is given), STARTTLS when the server offers it, a login when a user name is
// given; and the hand-off of a message to the local mail program. Every server reply is
// checked; a failure keeps the server's last reply. Passwords are never traced.

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace platform::mail {

struct SmtpSettings {
    std::string server;       // "host[:port]"
    std::string heloName;     // the name this computer gives in its greeting
    std::string user;         // login when not empty
    std::string password;
    std::string caFile;       // authorities trusted for STARTTLS; empty: the system's store
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds replyTimeout{30000};     // longest wait for one server reply
    std::chrono::milliseconds transferLimit{120000};   // the whole dialogue
};

struct SendOutcome {
    bool sent = false;
    std::string error;  // why not, with the server's last reply when there was one
};

// One SMTP session delivering the message (header block, empty line, body, CR LF line ends)
// from the envelope sender to the recipients. Lines of the message that begin with "." are
// sent with the dot doubled. A stop request ends the session within moments.
SendOutcome sendSmtp(const SmtpSettings& settings, const std::string& envelopeSender,
                     const std::vector<std::string>& recipients, const std::string& message,
                     std::stop_token stop = {});

// Connects to "host[:port]" (port 25 by default) and reads the greeting; its three-digit code,
// 0 when no connection or no complete reply came within the time-out. Ends with QUIT.
int readSmtpGreeting(const std::string& server, std::chrono::milliseconds timeout);

// Hands the message to the local mail program (a sendmail-compatible program: the message on
// its standard input, the recipients as arguments after "--", no shell). Fails with the
// reason when the program is missing, cannot be started or exits with a status other than 0.
// A program still running at the limit or at a stop request is ended.
SendOutcome sendWithLocalMailer(const std::string& mailProgram, const std::vector<std::string>& recipients,
                                const std::string& message, std::chrono::milliseconds limit,
                                std::stop_token stop = {});

// True when the text may stand in a header line or an SMTP command: no CR, LF or NUL.
bool isSafeHeaderText(std::string_view text);

// The text as quoted-printable (RFC 2045): lines of at most 76 characters with soft breaks,
// "=" and bytes outside printable ASCII as "=XX", blanks before a line end encoded, CR LF
// line ends kept as they are.
std::string encodeQuotedPrintable(std::string_view text);

// "Tue, 15 Dec 2026 12:44:45 +0100": the local time with its offset, English names
// whatever the locale.
std::string rfc5322Date(std::int64_t time);

}  // namespace platform::mail
