/*
 * Checks the notice sent about an event, from its text through the mail message around it to
 * delivery by SMTP or by a local mail program. The tests of the notice start from the fixture's
 * warning event, change the fields or settings they are about, and call the composing or sending
 * functions. Results are read where they end up: in the returned text, in what a loopback server
 * or a small mail script received, or in the event log, which gets a line when a delivery fails.
 */
#include "EventFolders.h"
#include "LoopbackPeers.h"
#include "MailNotice.h"
#include "MonitorSettings.h"
#include "ScheduleInfo.h"
#include "ScriptedSmtpPeer.h"
#include "SmtpSink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

using testsupport::ReceivedMail;

// googletest builds a new fixture for every test, so changes to m_event do not carry over. m_env
// is declared first so that it is in place before the event is constructed.
class MailNotice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitEventsFolder());
        g_strLocalAddress = "127.0.0.1";
        m_event.m_dwEventId = 0x51;
        m_event.m_strName = "Nightly";
        m_event.m_strSite = "http://www.example.test/";
        m_event.m_nEventType = kEventAnalyzeSite;
        // A warning raises the priority: with SendHighPriority set this event gets an X-Priority
        // header, while the timeout in a later test gets none.
        m_event.m_nResult = kResultWarning;
        m_event.m_bUseSmtp = 1;
        m_event.m_strFromAddress = "webmaster@example.test";
        m_event.m_strRecipients = "first@example.test; second@example.test";
    }

    std::string eventLog() const
    {
        return std::filesystem::exists(GetEventLogPath()) ? testsupport::readFile(GetEventLogPath()) : std::string();
    }

    testsupport::IsolatedEnvironment m_env;
    CScheduleInfo m_event;
};

// What an independent mail parser makes of a received message: "defects: N", then the
// headers as it reads them, an empty line and the decoded body.
std::string noticeAsParsed(const std::string& content)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "mail", content);
    // The default policy parses headers into objects with defects of their own, so both those and
    // the message's are counted. An absent header leaves no line, which lets a test check for its
    // absence. A missing Date makes the script fail, because None has no datetime.
    const std::string script =
        "import sys, email, email.policy\n"
        "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)\n"
        "defects = list(m.defects) + [d for h in m.values() for d in getattr(h, 'defects', [])]\n"
        "out = 'defects: %d\\n' % len(defects)\n"
        "for k in ('From', 'Reply-To', 'To', 'Subject', 'X-Priority'):\n"
        "    if m[k] is not None: out += '%s: %s\\n' % (k, m[k])\n"
        "out += 'Date ok: %s\\n' % (m['Date'].datetime is not None)\n"
        "out += '\\n' + m.get_content()\n"
        "open(sys.argv[2], 'w', encoding='utf-8', newline='').write(out)\n";
    if (loopback::runProgram({"/usr/bin/python3", "-c", script, (dir / "mail").string(), (dir / "parsed").string()}) != 0)
        return "the parser failed";
    return testsupport::readFile(dir / "parsed");
}

TEST_F(MailNotice, TheTextFollowsTheEventsTypeAndResult)
{
    // Formatting the expected time with FormatEventTime as well keeps the expectations independent
    // of the time zone the test runs in.
    const std::int64_t now = 1781000000;
    const std::string time = FormatEventTime(now);
    struct Case {
        const char* what;
        int type, result;
        std::string reportFolder, reportUrl;
        bool reportToFolder;
        std::string expected;
    } cases[] = {
        {"check", kEventCheckServer, kResultWarning, "", "", false,
         "Server response check at site \"http://www.example.test/\" completed at " + time +
             ".\r\n\r\n\t\t\tResult: Warning\r\n\r\n"},
        {"analysis with a report folder holding a blank", kEventAnalyzeSite, kResultSuccess, "/srv/my reports/", "", true,
         "The event \"Nightly\" (site analysis of \"http://www.example.test/\") completed at " + time +
             ".\r\n\r\nResult: Success\r\n\r\n\r\nHTML report is available at file:////srv/my%20reports/summary.htm\r\n\r\n"},
        {"analysis with a report address", kEventAnalyzeSite, kResultSuccess, "/srv/r/", "http://x.test/r #1/", true,
         "The event \"Nightly\" (site analysis of \"http://www.example.test/\") completed at " + time +
             ".\r\n\r\nResult: Success\r\n\r\n\r\nHTML report is available at http://x.test/r%20%231/summary.htm\r\n\r\n"},
        {"analysis timed out", kEventAnalyzeSite, kResultTimeout, "/srv/r/", "", true,
         "The event \"Nightly\" (site analysis of \"http://www.example.test/\") was not completed.\r\n\r\nResult: "
         "Timeout\r\n\r\n\n"},
        {"comparison without a report folder", kEventCompareSites, kResultSuccess, "", "", false,
         "The event \"Nightly\" (comparison of sites \"http://www.example.test/\" and \"b.vts\") completed at " + time +
             ".\r\n\r\nResult: Success\r\n\r\n"},
        {"comparison without a baseline", kEventCompareSites, kResultNoBaseline, "/srv/r/", "", false,
         "The event \"Nightly\" (comparison of sites \"http://www.example.test/\" and \"b.vts\") completed at " + time +
             ".\r\n\r\nResult: " + [] { CScheduleInfo e; e.m_nResult = kResultNoBaseline; return e.GetShortResultText(); }() +
             "\r\n\r\n"},
        {"comparison with a report", kEventCompareSites, kResultSuccess, "/srv/r/", "", false,
         "The event \"Nightly\" (comparison of sites \"http://www.example.test/\" and \"b.vts\") completed at " + time +
             ".\r\n\r\nResult: Success\r\n\r\n\r\nHTML report is available at file:////srv/r/Comparison.htm\r\n\r\n"},
        {"log analysis", kEventAnalyzeLogs, kResultLogsMissing, "", "", false,
         "Get Web site logs from \"ftp.example.test\" and analyze completed at " + time + ".\r\n\r\n\t\t\tResult: " +
             [] { CScheduleInfo e; e.m_nResult = kResultLogsMissing; return e.GetShortResultText(); }() + "\r\n\r\n"},
        {"launch", kEventLaunch, kResultSuccess, "", "", false,
         "The event \"Nightly\" (launch application \"/usr/bin/true\") completed at " + time +
             ".\r\n\r\n\t\t\tResult: Success\r\n\r\n"},
        {"crash recovery (runs as an analysis)", kEventCrashRecovery, kResultSuccess, "", "", false, ""},
    };
    // One event serves all rows, so each field that a row varies is written every time. The second
    // site, the FTP server and the program are always set, and types that do not use them must
    // leave them out.
    for (const Case& c : cases) {
        m_event.m_nEventType = c.type;
        m_event.m_nResult = c.result;
        m_event.m_strSite2 = "b.vts";
        m_event.m_strReportFolder = c.reportFolder;
        m_event.m_strConfirmedReportFolder = c.reportFolder;
        m_event.m_strReportUrl = c.reportUrl;
        m_event.m_bReportToFolder = c.reportToFolder;
        m_event.m_ftp.m_strServer = "ftp.example.test";
        m_event.m_launch.m_strProgramPath = "/usr/bin/true";
        EXPECT_EQ(ComposeNoticeText(m_event, now), c.expected) << c.what;
    }
}

TEST_F(MailNotice, AnalysisDetailsFollowTheirFirstTwoLines)
{
    // The first two lines, "header" and "summary", must not follow "Details:". The details keep
    // their bare line feeds at this stage; in the message an SMTP server receives they are CRLF.
    testsupport::writeFile(m_event.ResultTextPath(), "header\nsummary\nBroken: 3\n.\nlast\n");
    const std::string text = ComposeNoticeText(m_event, 1781000000);
    EXPECT_NE(text.find("Details:\r\nBroken: 3\n.\nlast\n"), std::string::npos) << text;
    // The result text is still on disk, so it is the event's result that keeps the details out.
    m_event.m_nResult = kResultUnreachable;
    EXPECT_EQ(ComposeNoticeText(m_event, 1781000000).find("Details:"), std::string::npos);
}

TEST_F(MailNotice, EachRecipientGetsItsOwnSessionAndAValidMessage)
{
    testsupport::SmtpSink sink;
    m_event.m_strSmtpServer = sink.server();
    // The literal is split before "e" because a hex escape takes every hex digit that follows, so
    // \x9Fe would be one escape. The "=" is there for quoted-printable, which has to send "a=3" as
    // "a=3D3".
    m_event.m_strName = "Gr\xC3\xBC\xC3\x9F" "e a=3";
    // A details line of a single dot would end an unguarded message early.
    testsupport::writeFile(m_event.ResultTextPath(), "h1\nh2\nline one\n.\nafter the dot\n");
    ASSERT_TRUE(WriteMonitorProfileInt(kMailPrefsSection, "SendHighPriority", 1));

    EXPECT_EQ(ComposeAndSendNotice(m_event), 1);
    const auto mails = sink.waitForMessages(2);
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0].rcptTo, std::vector<std::string>{"first@example.test"});
    EXPECT_EQ(mails[1].rcptTo, std::vector<std::string>{"second@example.test"});
    EXPECT_NE(mails[0].peer, mails[1].peer) << "one connection per recipient";
    for (const ReceivedMail& mail : mails) {
        EXPECT_EQ(mail.mailFrom, "webmaster@example.test");
        EXPECT_EQ(mail.helo, "[127.0.0.1]");
        const std::string parsed = noticeAsParsed(mail.content);
        // The To header names both recipients in each copy, although each session has a single
        // RCPT TO. The priority line comes from the setting above together with the warning
        // result.
        const std::string expectedHead = "defects: 0\n"
                                         "From: VARLO Pellorin <webmaster@example.test>\n"
                                         "Reply-To: webmaster@example.test\n"
                                         "To: first@example.test, second@example.test\n"
                                         "Subject: VARLO Pellorin notice\n"
                                         "X-Priority: 1 (Highest)\n"
                                         "Date ok: True\n\n";
        // The head is compared as a whole, but the body holds a time that the sending call takes
        // itself and the test does not know.
        EXPECT_EQ(parsed.substr(0, expectedHead.size()), expectedHead) << parsed;
        EXPECT_NE(parsed.find("The event \"Gr\xC3\xBC\xC3\x9F" "e a=3\""), std::string::npos) << parsed;
        // The text after the dot shows that the lone dot did not end the message.
        EXPECT_NE(parsed.find("Details:\r\nline one\r\n.\r\nafter the dot\r\n"), std::string::npos) << parsed;
        EXPECT_NE(mail.content.find("From: \"VARLO Pellorin\" <webmaster@example.test>\r\n"), std::string::npos);
        EXPECT_NE(mail.content.find("Content-Type: text/plain; charset=UTF-8"), std::string::npos);
        EXPECT_NE(mail.content.find("a=3D3"), std::string::npos);
    }
    EXPECT_EQ(eventLog().find("was not sent"), std::string::npos);
}

TEST_F(MailNotice, ASenderWithoutAnAtSignSendsAsThisComputer)
{
    testsupport::SmtpSink sink;
    m_event.m_strSmtpServer = sink.server();
    // Without an "@" the text serves as the display name, and the address is made from "pellorin"
    // and the local address in brackets.
    m_event.m_strFromAddress = "VARLO Pellorin";
    m_event.m_strRecipients = "only@example.test";
    m_event.m_nResult = kResultTimeout;
    ASSERT_TRUE(WriteMonitorProfileInt(kMailPrefsSection, "SendHighPriority", 1));
    ComposeAndSendNotice(m_event);
    const auto mails = sink.waitForMessages(1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].mailFrom, "pellorin@[127.0.0.1]");
    const std::string parsed = noticeAsParsed(mails[0].content);
    EXPECT_NE(parsed.find("From: VARLO Pellorin <pellorin@[127.0.0.1]>\n"), std::string::npos) << parsed;
    EXPECT_EQ(parsed.find("Reply-To"), std::string::npos) << parsed;
    EXPECT_EQ(parsed.find("X-Priority"), std::string::npos) << "only a warning is sent with high priority";
}

TEST_F(MailNotice, UndeliveredNoticesLeaveLinesWithTheReason)
{
    ASSERT_TRUE(WriteMonitorProfileInt(kMailPrefsSection, "SmtpReplyTimeout", 1));
    m_event.m_strRecipients = "only@example.test";
    {
        // The three blocks share one log that keeps growing. The later two therefore change the
        // event id and look for it, as eight hex digits, to tell their own line from the earlier
        // ones: 0x52 is logged as "00000052,".
        testsupport::SmtpSink refusing(testsupport::SmtpSink::Mode::RefuseRecipients);
        m_event.m_strSmtpServer = refusing.server();
        EXPECT_FALSE(SendSmtpMail(m_event, "only@example.test", "text"));
        EXPECT_NE(eventLog().find("The notice to only@example.test was not sent: "), std::string::npos) << eventLog();
        EXPECT_NE(eventLog().find("550 5.1.1 no such user here"), std::string::npos) << eventLog();
    }
    {
        loopback::SilentPeer silent;
        m_event.m_strSmtpServer = "127.0.0.1:" + std::to_string(silent.port());
        m_event.m_dwEventId = 0x52;
        EXPECT_FALSE(SendSmtpMail(m_event, "only@example.test", "text"));
        EXPECT_NE(eventLog().find("00000052,"), std::string::npos) << eventLog();
    }
    {
        // An address that would add a header or a command is refused before any connection.
        testsupport::SmtpSink sink;
        m_event.m_strSmtpServer = sink.server();
        m_event.m_dwEventId = 0x53;
        m_event.m_strRecipients = "only@example.test\r\nBcc: other@example.test";
        ComposeAndSendNotice(m_event);
        EXPECT_NE(eventLog().find("00000053,"), std::string::npos) << eventLog();
        EXPECT_TRUE(sink.messages().empty());
    }
}

TEST_F(MailNotice, AServersReplyWithEscapesAndNulIsLoggedWithItsControlCharactersShown)
{
    ASSERT_TRUE(WriteMonitorProfileInt(kMailPrefsSection, "SmtpReplyTimeout", 5));
    // Clears the screen and sets the terminal's title, with a NUL and a bell inside.
    const std::string hostile("550 5.7.1 \x1b[2J\x1b]0;owned\x07 refused\0 here\r\n", 40);
    // The reply above is built with its length, 40, which counts the NUL and the final CRLF.
    // Without it the string would end at the NUL, after "refused".
    loopback::ScriptedSmtpPeer peer(hostile);
    m_event.m_strSmtpServer = peer.server();
    EXPECT_FALSE(SendSmtpMail(m_event, "only@example.test", "text"));
    const std::string log = eventLog();
    EXPECT_NE(log.find("The notice to only@example.test was not sent: "), std::string::npos) << log;
    // Each control character becomes "%" and two hex digits, so 0x1B is written as %1B and the NUL
    // as %00.
    EXPECT_NE(log.find("550 5.7.1 %1B[2J%1B]0;owned%07 refused%00 here"), std::string::npos) << log;
    for (const char control : {'\x1b', '\x07', '\0'})
        EXPECT_EQ(log.find(control), std::string::npos) << static_cast<int>(control);
}

TEST_F(MailNotice, WithoutSmtpTheLocalMailProgramGetsOneMessageForAll)
{
    testsupport::TempDir dir;
    const auto mailer = dir / "mailer";
    const auto record = dir / "record";
    // The script writes its arguments as the first line of the record and appends what it reads
    // from standard input, so one file shows both the command line and the message.
    testsupport::writeFile(mailer, "#!/bin/sh\necho \"$@\" > '" + record.string() + "'\ncat >> '" + record.string() +
                                       "'\n");
    chmod(mailer.c_str(), 0700);
    ASSERT_TRUE(WriteMonitorProfileString(kMailPrefsSection, "LocalMailer", mailer.string()));
    m_event.m_bUseSmtp = 0;
    m_event.m_nEventType = kEventCheckServer;
    ComposeAndSendNotice(m_event);
    // The record is read straight after the call, so the call has to wait for the mail program to
    // end.
    const std::string recorded = testsupport::readFile(record);
    // One run serves both recipients. "-i" keeps a lone dot from ending the message, and "--"
    // keeps an address that begins with a dash from being read as an option.
    EXPECT_EQ(recorded.substr(0, recorded.find('\n')), "-i -- first@example.test second@example.test");
    EXPECT_NE(recorded.find("\nSubject: VARLO Pellorin notice\n"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("Server response check at site"), std::string::npos) << recorded;

    ASSERT_TRUE(WriteMonitorProfileString(kMailPrefsSection, "LocalMailer", (dir / "missing").string()));
    ComposeAndSendNotice(m_event);
    EXPECT_NE(eventLog().find("could not be started"), std::string::npos) << eventLog();
}

TEST_F(MailNotice, RecipientListsSplitAtSemicolons)
{
    const struct {
        std::string list;
        std::vector<std::string> addresses;
    } cases[] = {
        {"a@x.test", {"a@x.test"}},
        {"a@x.test; b@x.test", {"a@x.test", "b@x.test"}},
        {"a@x.test;b@x.test", {"a@x.test", "b@x.test"}},
        {" a@x.test ;; b@x.test; ", {"a@x.test", "b@x.test"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::string list = c.list, address;
        std::vector<std::string> got;
        while (SplitRecipient(list, address))
            got.push_back(address);
        EXPECT_EQ(got, c.addresses) << c.list;
    }
}

TEST_F(MailNotice, TheServerCheckWantsAGreetingWithin)
{
    testsupport::SmtpSink sink;
    EXPECT_TRUE(VerifySmtpServer(sink.server()));
    EXPECT_FALSE(VerifySmtpServer("127.0.0.1:" + std::to_string(loopback::closedPort())));
    loopback::SilentPeer silent;
    // A peer that sends no greeting is not enough: the check has to give up after 500 ms.
    EXPECT_FALSE(VerifySmtpServer("127.0.0.1:" + std::to_string(silent.port()), std::chrono::milliseconds(500)));
}

}  // namespace
