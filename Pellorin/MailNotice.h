#pragma once

// Mail notices of events: the text for the event's type and result, and its delivery, either
// through the event's SMTP server (one session and message per recipient) or through the
// local mail program (one message to all recipients). Each message is plain text in UTF-8,
// quoted-printable, with an RFC 5322 date. A notice that cannot be delivered leaves a line
// in the event log with the reason (the server's reply when it gave one).

#include "ScheduleInfo.h"

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>

// This computer's address in dotted form, found once at start-up (GetLocalHostName); it
// names this computer in the SMTP greeting and in the sender of an event without a mail
// address of its own.
extern std::string g_strLocalAddress;

// The notice's text for the event as it stands (now: the present time).
std::string ComposeNoticeText(const CScheduleInfo& event, std::int64_t now);
// The sender of the event's notices: its "from" address when that holds an "@", else
// "pellorin@" and this computer's address as a domain literal.
std::string NoticeSender(const CScheduleInfo& event);
// The whole message (headers, empty line, encoded body) for the text. Empty when a header
// would carry CR, LF or NUL from the event's addresses.
std::string BuildNoticeMessage(const CScheduleInfo& event, const std::string& text, std::int64_t now);

// Composes the notice and sends it; returns 1. A stop request ends a send in progress.
int ComposeAndSendNotice(CScheduleInfo& event, std::stop_token stop = {});
// One SMTP session that delivers the text to the recipient; false, with an event-log line,
// when it was not delivered.
bool SendSmtpMail(const CScheduleInfo& event, const std::string& recipient, const std::string& text,
                  std::stop_token stop = {});
// One message to every recipient of the list through the local mail program; false, with an
// event-log line, when it was not handed over.
bool SendMapiMail(const CScheduleInfo& event, const std::string& recipients, const std::string& text,
                  std::stop_token stop = {});

// Takes the first address off a list separated by ";" (blanks around an address are
// dropped); false when the list held none.
bool SplitRecipient(std::string& list, std::string& address);
// True when the server ("host[:port]", port 25 by default) greets with code 220 within the
// time-out.
bool VerifySmtpServer(const std::string& server, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// This computer's domain (after the first '.' of its resolved name) and first address;
// false, outputs unchanged, when its name cannot be resolved.
bool GetLocalHostName(std::string& domain, std::string& address);
