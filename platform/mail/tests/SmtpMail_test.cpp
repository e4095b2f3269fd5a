/*
 * Runs the mail functions against peers on the loopback address and small shell scripts in place
 * of a mail program. SmtpSink records what a session delivered, SilentPeer never answers, and a
 * closed port refuses the connection. The stop tests share one pattern: a second thread notes the
 * time and requests the stop while the main thread is blocked in the call. Upper bounds on time
 * are wide, and serve to tell an early end from a full time-out.
 */
#include "SmtpMail.h"

#include "LoopbackPeers.h"
#include "SmtpSink.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

using namespace platform::mail;
using namespace std::chrono_literals;

namespace {

std::string mailText(const std::string& body)
{
    return "From: <sender@example.test>\r\nTo: <a@example.test>\r\nSubject: test\r\n\r\n" + body;
}

// Returns what follows the first empty line; the 4 skips the two CR LF pairs. The content must
// hold such a line.
std::string bodyOf(const std::string& content)
{
    return content.substr(content.find("\r\n\r\n") + 4);
}

// Leaves user empty, so sessions need no encryption unless a test sets a login.
SmtpSettings settingsFor(const std::string& server)
{
    SmtpSettings settings;
    settings.server = server;
    settings.heloName = "[127.0.0.1]";
    settings.connectTimeout = 10s;
    settings.replyTimeout = 30s;
    return settings;
}

}  // namespace

TEST(SmtpMail, AMessageArrivesWhole)
{
    testsupport::SmtpSink sink;
    // A line of a single dot and a line that begins with one must not end or shorten the
    // message.
    const std::string body = "first\r\n.\r\n..two dots\r\n.one dot\r\nlast\r\n";
    const SendOutcome outcome = sendSmtp(settingsFor(sink.server()), "sender@example.test",
                                         {"a@example.test", "b@example.test"}, mailText(body));
    ASSERT_TRUE(outcome.sent) << outcome.error;
    const auto mails = sink.waitForMessages(1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].mailFrom, "sender@example.test");
    EXPECT_EQ(mails[0].rcptTo, (std::vector<std::string>{"a@example.test", "b@example.test"}));
    EXPECT_EQ(mails[0].helo, "[127.0.0.1]");
    // Equal bodies show that the dots doubled for the transfer were taken out again on arrival.
    EXPECT_EQ(bodyOf(mails[0].content), body);
}

TEST(SmtpMail, RefusalsAndSilenceAreFailuresThatSayWhy)
{
    {
        testsupport::SmtpSink refusing(testsupport::SmtpSink::Mode::RefuseRecipients);
        const SendOutcome outcome =
            sendSmtp(settingsFor(refusing.server()), "sender@example.test", {"a@example.test"}, mailText("x\r\n"));
        EXPECT_FALSE(outcome.sent);
        // The refusal itself must be in the error, not a reply that came after it.
        EXPECT_NE(outcome.error.find("550 5.1.1 no such user here"), std::string::npos) << outcome.error;
        EXPECT_TRUE(refusing.messages().empty());
    }
    {
        // Nothing listens on this port, so there is no server reply to quote and the error has to
        // come from libcurl.
        const SendOutcome outcome = sendSmtp(settingsFor("127.0.0.1:" + std::to_string(loopback::closedPort())),
                                             "sender@example.test", {"a@example.test"}, mailText("x\r\n"));
        EXPECT_FALSE(outcome.sent);
        EXPECT_FALSE(outcome.error.empty());
    }
    {
        loopback::SilentPeer silent;
        SmtpSettings settings = settingsFor("127.0.0.1:" + std::to_string(silent.port()));
        // Shortened from 30 s, as this case waits for the whole reply time-out.
        settings.replyTimeout = 1s;
        const SendOutcome outcome = sendSmtp(settings, "sender@example.test", {"a@example.test"}, mailText("x\r\n"));
        EXPECT_FALSE(outcome.sent);
        EXPECT_FALSE(outcome.error.empty());
    }
}

TEST(SmtpMail, AStopEndsAWaitForASilentServerWithinASecond)
{
    loopback::SilentPeer silent;
    std::stop_source stop;
    std::chrono::steady_clock::time_point asked;
    std::thread stopper([&] {
        std::this_thread::sleep_for(300ms);
        asked = std::chrono::steady_clock::now();
        stop.request_stop();
    });
    const SendOutcome outcome = sendSmtp(settingsFor("127.0.0.1:" + std::to_string(silent.port())),
                                         "sender@example.test", {"a@example.test"}, mailText("x\r\n"), stop.get_token());
    const auto ended = std::chrono::steady_clock::now();
    // The join comes before asked is read, so the other thread's write to it is complete. The end
    // time is taken earlier, so the join does not add to it.
    stopper.join();
    EXPECT_FALSE(outcome.sent);
    EXPECT_EQ(outcome.error, "stopped");
    // The reply time-out is 30 s; the stop ends the wait within about a second (the bound
    // leaves room for a loaded machine).
    EXPECT_LT(ended - asked, 10s);
}

TEST(SmtpMail, BadServerNamesAndAddressesAreRefusedBeforeAnyConnection)
{
    // The first four rows fail on the server name: a user part, a path, a port that is not a
    // number, and an empty host. The other three have a valid server, so they must fail on the
    // sender or recipient, two of them for smuggled line breaks and one for being empty.
    const struct {
        std::string server, sender, recipient;
    } cases[] = {
        {"user@host", "s@x.test", "a@x.test"},
        {"host/path", "s@x.test", "a@x.test"},
        {"host:port", "s@x.test", "a@x.test"},
        {"", "s@x.test", "a@x.test"},
        {"127.0.0.1", "s@x.test\r\nRCPT TO:<b@x.test>", "a@x.test"},
        {"127.0.0.1", "s@x.test", "a@x.test>\r\nDATA"},
        {"127.0.0.1", "s@x.test", ""},
    };
    for (const auto& c : cases) {
        const SendOutcome outcome = sendSmtp(settingsFor(c.server), c.sender, {c.recipient}, mailText("x\r\n"));
        EXPECT_FALSE(outcome.sent) << c.server << " " << c.sender << " " << c.recipient;
        EXPECT_FALSE(outcome.error.empty());
    }
}

TEST(SmtpMail, TheGreetingCheckReadsTheCode)
{
    testsupport::SmtpSink sink;
    EXPECT_EQ(readSmtpGreeting(sink.server(), 10s), 220);
    EXPECT_EQ(readSmtpGreeting("127.0.0.1:" + std::to_string(loopback::closedPort()), 10s), 0);
    loopback::SilentPeer silent;
    // The peer never sends a greeting, so the 500 ms limit has to end the read.
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(readSmtpGreeting("127.0.0.1:" + std::to_string(silent.port()), 500ms), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 20s);
    // The blanks make splitServer refuse the name, which gives 0 without a lookup.
    EXPECT_EQ(readSmtpGreeting("not a name", 1s), 0);
}

TEST(SmtpMail, QuotedPrintableKeepsEveryByteAndShortLines)
{
    // The rows cover the escape sign itself, a kept line end, blanks and tabs before a line end or
    // the end of the text, bytes above ASCII, and a long line: 80 characters split into 75, a soft
    // break and the remaining 5.
    const struct {
        std::string text, encoded;
    } cases[] = {
        {"a=3", "a=3D3"},
        {"plain text\r\n", "plain text\r\n"},
        {"trailing blank \r\nend", "trailing blank=20\r\nend"},
        {"Gr\xC3\xBC\xC3\x9F" "e", "Gr=C3=BC=C3=9Fe"},
        {"tab\t", "tab=09"},
        {std::string(80, 'x'), std::string(75, 'x') + "=\r\n" + std::string(5, 'x')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encodeQuotedPrintable(c.text), c.encoded) << c.text;
}

TEST(SmtpMail, DatesUseEnglishNamesAndTheZonesOffset)
{
    testsupport::ScopedEnv zone("TZ", "America/New_York");
    // localtime_r need not look at TZ again by itself, so each change of the variable is followed
    // by tzset.
    tzset();
    // 2026-07-04 12:00 UTC is 08:00 daylight time in New York; 2026-01-05 is standard time.
    EXPECT_EQ(rfc5322Date(1783166400), "Sat, 04 Jul 2026 08:00:00 -0400");
    // The same instant, 12:00 UTC, is used for both zones: five hours back gives 07:00, five and a
    // half ahead gives 17:30. The second also checks an offset that is not a whole hour.
    EXPECT_EQ(rfc5322Date(1767614400), "Mon, 05 Jan 2026 07:00:00 -0500");
    testsupport::ScopedEnv india("TZ", "Asia/Kolkata");
    tzset();
    EXPECT_EQ(rfc5322Date(1767614400), "Mon, 05 Jan 2026 17:30:00 +0530");
}

TEST(SmtpMail, TheLocalMailerGetsTheMessageOnItsInputAndTheRecipientsAsArguments)
{
    testsupport::TempDir dir;
    const auto script = dir / "mailer";
    const auto record = dir / "record";
    // The script writes each argument in brackets on its own line and then appends its input, so
    // the record shows both the word boundaries and the message. Its exit status comes from
    // MAILER_EXIT, or is 0 when that is not set.
    testsupport::writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" + record.string() +
                                       "'\ncat >> '" + record.string() + "'\nexit ${MAILER_EXIT:-0}\n");
    chmod(script.c_str(), 0700);
    const SendOutcome outcome =
        sendWithLocalMailer(script.string(), {"a@x.test", "-oQ/tmp/x"}, "Subject: s\r\n\r\nbody\r\n", 30s);
    ASSERT_TRUE(outcome.sent) << outcome.error;
    // The recipient that looks like an option arrives as a plain word after "--", and the CR LF
    // line ends have become LF.
    EXPECT_EQ(testsupport::readFile(record), "[-i]\n[--]\n[a@x.test]\n[-oQ/tmp/x]\nSubject: s\n\nbody\n");

    // The mailer is started with this process's environment, so the script sees the variable.
    testsupport::ScopedEnv failing("MAILER_EXIT", "75");
    const SendOutcome failed = sendWithLocalMailer(script.string(), {"a@x.test"}, "x\r\n", 30s);
    EXPECT_FALSE(failed.sent);
    EXPECT_NE(failed.error.find("status 75"), std::string::npos) << failed.error;

    const SendOutcome missing = sendWithLocalMailer((dir / "no-such-mailer").string(), {"a@x.test"}, "x\r\n", 30s);
    EXPECT_FALSE(missing.sent);
    EXPECT_NE(missing.error.find("could not be started"), std::string::npos) << missing.error;
}

TEST(SmtpMail, ALoginIsNeverSentOverAConnectionWithoutEncryption)
{
    // The sink offers no STARTTLS: the session ends before any login or message.
    testsupport::SmtpSink sink;
    SmtpSettings settings = settingsFor(sink.server());
    // A user name alone switches sendSmtp from optional to required encryption.
    settings.user = "monitor";
    settings.password = "secret";
    const SendOutcome outcome = sendSmtp(settings, "sender@example.test", {"a@example.test"}, mailText("x\r\n"));
    EXPECT_FALSE(outcome.sent);
    // The password must not show up in the error text either.
    EXPECT_EQ(outcome.error.find("secret"), std::string::npos);
    EXPECT_TRUE(sink.messages().empty());
}

TEST(SmtpMail, AStopEndsAHandOffToAMailerThatNeitherReadsNorEnds)
{
    testsupport::TempDir dir;
    const auto script = dir / "stuck-mailer";
    // With exec the sleep replaces the shell, so the signal sent to the child reaches the sleeping
    // program itself.
    testsupport::writeFile(script, "#!/bin/sh\nexec sleep 300\n");
    chmod(script.c_str(), 0700);
    std::stop_source stop;
    std::chrono::steady_clock::time_point asked;
    std::thread stopper([&] {
        std::this_thread::sleep_for(300ms);
        asked = std::chrono::steady_clock::now();
        stop.request_stop();
    });
    // More than a pipe holds, so the write itself has to give up.
    const SendOutcome outcome =
        sendWithLocalMailer(script.string(), {"a@x.test"}, std::string(4 << 20, 'x'), 120s, stop.get_token());
    const auto ended = std::chrono::steady_clock::now();
    stopper.join();
    EXPECT_FALSE(outcome.sent);
    EXPECT_NE(outcome.error.find("was stopped"), std::string::npos) << outcome.error;
    // Far below both the 120 s limit and the 300 s sleep, so only the stop can have ended the call
    // this soon.
    EXPECT_LT(ended - asked, 10s);
}
