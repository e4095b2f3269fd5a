#pragma once

// The three ways a mail of the desktop leaves: straight to an SMTP server when a server, a
// sender and a recipient are set; else the desktop's compose window (xdg-email, filled in);
// else the text on the clipboard and the user's mail program started. Programs get argument
// vectors, never a shell; the subject is always one line.

#include <chrono>
#include <cstdint>
#include <string>

struct MailRouteSettings {
    bool useComposeWindow = true;  // "UseMapi"
    std::string mailProgram;       // "MailReader"
    std::string smtpServer;        // "host[:port]"
    std::string sender;
    std::string recipient;
    // The SMTP choice of the External programs page; with it off the server is not used.
    bool useSmtp = false;
    std::string smtpUser;  // a login (over STARTTLS only) when not empty
    std::string smtpPassword;
};

enum class MailRoute { kSmtp, kComposeWindow, kMailProgram, kNone };

MailRoute ChooseMailRoute(const MailRouteSettings& settings);

// A mail address that can stand in the header and the envelope as it is: an "@", no blanks,
// line breaks, NUL or the characters that delimit addresses.
bool IsPlainMailAddress(const std::string& address);

struct MailOutcome {
    bool sent = false;
    std::string message;  // why not, for the user
};

// The message an SMTP server gets: From, To, Date, the subject (one line; RFC 2047 encoded
// when not ASCII), the UTF-8 text as quoted-printable with CR LF line ends. Empty when an
// address could change the header.
std::string BuildMailMessage(const std::string& sender, const std::string& recipient, const std::string& subject,
                             const std::string& text, std::int64_t time);

MailOutcome SendMailBySmtp(const MailRouteSettings& settings, const std::string& subject, const std::string& text,
                           std::chrono::milliseconds replyTimeout = std::chrono::seconds(30));

// xdg-email --utf8 --subject S --body B; sent when it ends with status 0 within the limit.
MailOutcome OpenComposeWindow(const std::string& subject, const std::string& text,
                              std::chrono::milliseconds limit = std::chrono::seconds(60));

// Starts the mail program with no arguments in its own folder (the text waits on the
// clipboard).
MailOutcome StartMailProgram(const std::string& program);
