/*
 * Checks event records: their defaults and ids, copying, the comma-separated text they are stored
 * as, the texts shown for results, and the takeover from an older record. The text tests work on a
 * list of fields that is joined, parsed and formatted again, so a single field can be changed or
 * checked by its index. Format writes the escaped form; the plain form is read from hand-written
 * text. The mail defaults and the event list are global, so a test that changes them puts them
 * back before it ends.
 */
#include "EventTestSupport.h"
#include "OldScheduleInfo.h"
#include "ScheduleInfo.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using eventtest::At;
using eventtest::Zone;

// A variable at namespace scope is initialized before the tests run, so the isolation is in place
// before the first record is made. It stands here for that call alone.
[[maybe_unused]] ::testing::Environment* const g_store = testsupport::isolateWholeProgram();

// Starts with one empty field, so an empty text gives one field and "a,,b" gives three. It splits
// at each comma, so it fits stored text only as long as commas inside a value are escaped.
std::vector<std::string> fieldsOf(const std::string& text)
{
    std::vector<std::string> fields(1);
    for (char c : text) {
        if (c == ',')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// The stored plain text of an analysis event, one field per entry, to be joined with commas.
std::vector<std::string> handWrittenFields()
{
    // Tests address these by index: 14 is the kind of schedule, 15 the start, 25 the successes, 30
    // the result, 32 and 33 the checksums, 34 the name and 38 the password. Entries such as " +5",
    // "FF" and "0ff" are spelled otherwise than Format writes them, to show what reading accepts.
    // A new entry in the middle would shift the indexes.
    return {"http://example.com/", "", "smtp.example.com", "me@example.com", "you@example.com", "/srv/reports",
            "http://example.com/reports", "1", "2a", "1", "e10", "1", "2", "2", "1", "65f1a2b0", "3", "1",
            "1", "0", "1", "0", "1", "0", "0", " +5", "-2", "1", "fffffffe", "65f1a3c0", "4", "0", "FF", "0ff",
            "Home", "/srv/reports", "ftp.example.com", "user", "0002061", "ex1.log", "/usr/bin/prog", "-x", "3"};
}

// The reverse of fieldsOf for fields without commas. It escapes nothing.
std::string joined(const std::vector<std::string>& fields)
{
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i)
        text += (i ? "," : "") + fields[i];
    return text;
}

// Compares a selection of the fields. The next run, the settings blocks and the run flags are not
// among them, so a test that cares about those has to check them itself.
void expectSameStoredFields(const CScheduleInfo& a, const CScheduleInfo& b)
{
    EXPECT_EQ(a.m_strSite, b.m_strSite);
    EXPECT_EQ(a.m_strSite2, b.m_strSite2);
    EXPECT_EQ(a.m_strSmtpServer, b.m_strSmtpServer);
    EXPECT_EQ(a.m_strFromAddress, b.m_strFromAddress);
    EXPECT_EQ(a.m_strRecipients, b.m_strRecipients);
    EXPECT_EQ(a.m_strReportFolder, b.m_strReportFolder);
    EXPECT_EQ(a.m_strReportUrl, b.m_strReportUrl);
    EXPECT_EQ(a.m_dwEventId, b.m_dwEventId);
    EXPECT_EQ(a.m_dwDurationLimit, b.m_dwDurationLimit);
    EXPECT_EQ(a.m_nScheduleKind, b.m_nScheduleKind);
    EXPECT_EQ(a.m_tStart, b.m_tStart);
    // The weekdays are an array, and comparing two arrays directly would compare their addresses,
    // so the elements are compared one by one.
    EXPECT_TRUE(std::equal(std::begin(a.m_bWeekday), std::end(a.m_bWeekday), std::begin(b.m_bWeekday)));
    EXPECT_EQ(a.m_tLastStarted, b.m_tLastStarted);
    EXPECT_EQ(a.m_tLastFinished, b.m_tLastFinished);
    EXPECT_EQ(a.m_nResult, b.m_nResult);
    EXPECT_EQ(a.m_dwChecksum, b.m_dwChecksum);
    EXPECT_EQ(a.m_strName, b.m_strName);
    EXPECT_EQ(a.m_strConfirmedReportFolder, b.m_strConfirmedReportFolder);
    EXPECT_EQ(a.m_ftp.m_strServer, b.m_ftp.m_strServer);
    EXPECT_EQ(a.m_ftp.m_strUserName, b.m_ftp.m_strUserName);
    EXPECT_EQ(a.m_ftp.m_strPassword, b.m_ftp.m_strPassword);
    EXPECT_EQ(a.m_strMissingLogs, b.m_strMissingLogs);
    EXPECT_EQ(a.m_launch.m_strProgramPath, b.m_launch.m_strProgramPath);
    EXPECT_EQ(a.m_launch.m_strProgramParams, b.m_launch.m_strProgramParams);
    EXPECT_EQ(a.m_nWarnings, b.m_nWarnings);
}

TEST(EventRecord, NewRecordTakesDefaultsAndAFreeId)
{
    EventMailDefaults mail;
    mail.nMailRule = 2;
    mail.strRecipients = "ops@example.com";
    mail.bUseSmtp = 1;
    mail.strSmtpServer = "127.0.0.1:2525";
    mail.strFromAddress = "monitor@example.com";
    // Must come before the record is made, since the constructor takes the defaults over.
    SetEventMailDefaults(mail);
    CScheduleInfo first;
    EXPECT_EQ(first.m_nResult, 7);
    EXPECT_EQ(first.m_nPreviousResult, 1);
    EXPECT_EQ(first.m_dwDurationLimit, 3600u);
    EXPECT_EQ(first.m_bLimitDuration, 0);
    EXPECT_EQ(first.m_nMailRule, 2);
    EXPECT_EQ(first.m_strRecipients, "ops@example.com");
    EXPECT_EQ(first.m_bUseSmtp, 1);
    EXPECT_EQ(first.m_strSmtpServer, "127.0.0.1:2525");
    EXPECT_EQ(first.m_strFromAddress, "monitor@example.com");
    EXPECT_EQ(first.m_tNextRun, 0);
    EXPECT_TRUE(first.m_siteSettings.IsEmpty());
    // Puts the global defaults back to empty ones, so that records made in later tests do not
    // carry these addresses.
    SetEventMailDefaults({});

    // Ids that events of the list hold are passed over.
    for (std::uint32_t taken = first.m_dwEventId + 1; taken <= first.m_dwEventId + 2; ++taken) {
        g_eventList.push_back(std::make_unique<CScheduleInfo>());
        g_eventList.back()->m_dwEventId = taken;
    }
    CScheduleInfo next;
    EXPECT_EQ(next.m_dwEventId, first.m_dwEventId + 3);
    g_eventList.clear();

    // The dial-up lines' id is never given out.
    std::uint32_t counter = kNoEventId - 1;
    // No id is reported as taken, so only the reserved one can cause a gap. The first call gives
    // the counter's own value and the second goes from kNoEventId - 1 straight to kNoEventId + 1.
    EXPECT_EQ(NextFreeEventId(counter, [](std::uint32_t) { return false; }), kNoEventId - 1);
    EXPECT_EQ(NextFreeEventId(counter, [](std::uint32_t) { return false; }), kNoEventId + 1);
}

TEST(EventRecord, AssignmentCopiesBlocksAndRunFlagsButNotTheShownMark)
{
    CScheduleInfo source;
    source.m_strName = "Home";
    source.m_tNextRun = 1234;
    source.m_siteSettings.m_data = {1, 2, 3};
    source.m_siteSettings2.m_data = {4};
    source.m_launch.m_strProgramPath = "/bin/true";
    source.m_ftp.m_strPassword = "secret";
    source.m_bSubscriptionCanceled = 1;
    source.m_bInCompletionEvent = 1;
    source.m_bTimesShown = 1;
    source.m_nWarnings = 4;
    CScheduleInfo target;
    // The target starts with 100 bytes, more than the source has, so an assignment that only
    // overwrote the beginning would leave 97 old ones behind.
    target.m_siteSettings.m_data.assign(100, 9);
    target = source;
    expectSameStoredFields(target, source);
    EXPECT_EQ(target.m_tNextRun, 1234);
    EXPECT_EQ(target.m_siteSettings.m_data, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(target.m_siteSettings2.m_data, (std::vector<std::uint8_t>{4}));
    EXPECT_EQ(target.m_bSubscriptionCanceled, 1);
    EXPECT_EQ(target.m_bInCompletionEvent, 1);
    // The source had 1 here; the target keeps its own 0.
    EXPECT_EQ(target.m_bTimesShown, 0);
}

TEST(EventText, NewRecordFormatsAs43FieldsWithAnEmptyPassword)
{
    CScheduleInfo event;
    const auto fields = fieldsOf(event.Format());
    // This has to be an ASSERT, because the indexes below would reach past the end of a shorter
    // list.
    ASSERT_EQ(fields.size(), 43u);
    EXPECT_EQ(fields[38], "");
    EXPECT_EQ(fields[30], "7");
    // The duration limit is stored in hexadecimal: e10 is 3600, the default of a new record.
    EXPECT_EQ(fields[10], "e10");
}

TEST(EventText, HandWrittenTextReadsAsStored)
{
    Zone zone("UTC");
    CScheduleInfo event;
    event.Parse(joined(handWrittenFields()), EventTextForm::Plain);
    EXPECT_EQ(event.m_strSite, "http://example.com/");
    EXPECT_EQ(event.m_strSite2, "");
    EXPECT_EQ(event.m_bReportToFolder, 1);
    EXPECT_EQ(event.m_dwEventId, 0x2au);
    EXPECT_EQ(event.m_dwDurationLimit, 0xe10u);
    EXPECT_EQ(event.m_nEventType, 2);
    EXPECT_EQ(event.m_tStart, 0x65f1a2b0);
    EXPECT_EQ(event.m_nInterval, 3);
    EXPECT_EQ(event.m_bWeekday[0], 1);
    EXPECT_EQ(event.m_bWeekday[6], 0);
    EXPECT_EQ(event.m_nSuccesses, 5);  // " +5" like atoi
    EXPECT_EQ(event.m_nFailures, -2);
    // The same eight digits would be -2 if read as signed, as the start of a weekly schedule is.
    EXPECT_EQ(event.m_tLastStarted, 0xfffffffeLL);  // unsigned 32 bits: the year 2106
    EXPECT_EQ(event.m_nResult, 4);
    EXPECT_EQ(event.m_dwChecksum, 255u);
    EXPECT_EQ(event.m_dwPreviousChecksum, 255u);
    EXPECT_EQ(event.m_strName, "Home");
    EXPECT_EQ(event.m_ftp.m_strServer, "ftp.example.com");
    EXPECT_EQ(event.m_ftp.m_strPassword, "p");
    EXPECT_EQ(event.m_strMissingLogs, "ex1.log");
    EXPECT_EQ(event.m_launch.m_strProgramParams, "-x");
    EXPECT_EQ(event.m_nWarnings, 3);
    // Written back, the fields keep their digits.
    auto expected = handWrittenFields();
    // Just the spellings change: " +5" comes back as 5, and both checksums as ff in small letters
    // without a leading zero. The remaining fields must match the input exactly.
    expected[25] = "5";
    expected[32] = expected[33] = "ff";
    EXPECT_EQ(event.Format(), joined(expected));
}

TEST(EventText, FieldEncodingsOfThePlainForm)
{
    EXPECT_EQ(ParseHexText("FF"), 255u);
    EXPECT_EQ(ParseHexText("ff"), 255u);
    EXPECT_EQ(ParseHexText("0ff"), 255u);
    // A character that is no hexadecimal digit counts as a zero digit and does not end the number:
    // 1 * 16 + 0 is 16, where stopping at the z would give 1.
    EXPECT_EQ(ParseHexText("1z"), 16u);
    EXPECT_EQ(ParseHexText(""), 0u);

    // A text of only 35 fields leaves the rest empty and zero.
    auto fields = handWrittenFields();
    // Index 34, the name, is now the last field. The record gets a warning count and a program
    // path beforehand, so the checks show that Parse clears missing fields and does not leave old
    // values standing.
    fields.resize(35);
    CScheduleInfo shortText;
    shortText.m_nWarnings = 9;
    shortText.m_launch.m_strProgramPath = "/old";
    shortText.Parse(joined(fields), EventTextForm::Plain);
    EXPECT_EQ(shortText.m_strName, "Home");
    EXPECT_EQ(shortText.m_strConfirmedReportFolder, "");
    EXPECT_EQ(shortText.m_ftp.m_strPassword, "");
    EXPECT_EQ(shortText.m_launch.m_strProgramPath, "");
    EXPECT_EQ(shortText.m_nWarnings, 0);

    // A weekly time of day east of UTC is stored as a negative 32-bit value.
    Zone zone("Etc/GMT-8");
    fields = handWrittenFields();
    fields[14] = "2";
    // ffff8f80 read as a signed 32-bit number is -28800, minus eight hours. The zone named
    // Etc/GMT-8 lies eight hours east of UTC, so this is midnight there, and the decoded time of
    // day is 0.
    fields[15] = "ffff8f80";
    CScheduleInfo weekly;
    weekly.Parse(joined(fields), EventTextForm::Plain);
    EXPECT_EQ(weekly.m_tStart, -28800);
    EXPECT_EQ(DecodeWeeklyTimeOfDay(weekly.m_tStart), 0);
    // Written back as 32 bits, the negative value keeps its eight digits and is not widened to
    // sixteen.
    EXPECT_EQ(fieldsOf(weekly.Format())[15], "ffff8f80");
    // Disabled, the same.
    fields[14] = "-2";
    weekly.Parse(joined(fields), EventTextForm::Plain);
    EXPECT_EQ(weekly.m_tStart, -28800);

    // Times beyond 32 bits take more digits and read back.
    CScheduleInfo late;
    // This needs nine hexadecimal digits; cut to 32 bits it would read back as 5. The start below
    // is negative and has to come back negative too.
    late.m_tLastFinished = 0x100000005LL;
    late.m_tStart = -5;
    CScheduleInfo read;
    read.Parse(late.Format(), EventTextForm::Escaped);
    EXPECT_EQ(read.m_tLastFinished, 0x100000005LL);
    EXPECT_EQ(read.m_tStart, -5);
}

TEST(EventText, PasswordScrambling)
{
    CScheduleInfo event;
    event.m_ftp.m_strPassword = "p";
    const std::string field = fieldsOf(event.Format())[38];
    EXPECT_EQ(field, "0002061");
    CScheduleInfo read;
    // Reading Format's text in the plain form works here because none of its values needed an
    // escape.
    read.Parse(event.Format(), EventTextForm::Plain);
    EXPECT_EQ(read.m_ftp.m_strPassword, "p");

    // The groups 106 to 108 and 4999 to 5000 hold neighbouring lengths, so a slip by one at these
    // sizes fails in one of them, and 6000 goes well beyond.
    for (std::size_t length : {1u, 106u, 107u, 108u, 4999u, 5000u, 6000u}) {
        SCOPED_TRACE(length);
        std::string password(length, 'x');
        // The bytes run from 1 to 250 and then start again. They leave out zero but include the
        // comma, the percent sign, line breaks and bytes above 127, which the stored text has to
        // carry through.
        for (std::size_t i = 0; i < length; ++i)
            password[i] = static_cast<char>(1 + i % 250);
        event.m_ftp.m_strPassword = password;
        const std::string text = event.Format();
        // The first eight characters, or the one there is, must not appear in the text as they
        // are.
        EXPECT_EQ(text.find(password.substr(0, std::min<std::size_t>(length, 8))), std::string::npos);
        read.Parse(text, EventTextForm::Escaped);
        EXPECT_EQ(read.m_ftp.m_strPassword, password);
    }
}

TEST(EventText, EscapedFormKeepsEveryTextWhole)
{
    // Holds what could break the text apart: commas, quotes, line breaks, characters outside ASCII
    // and a comma at the very end. The typed %2C has to come back as those three characters, so
    // the percent sign itself must be escaped as well.
    const std::string nasty = "a,b \"quoted\" 100% %2C\r\nline ä€😀,";
    const std::string longText = std::string(2000, 'L') + ",";
    for (const std::string& value : {nasty, longText}) {
        CScheduleInfo event;
        for (std::string* text :
             {&event.m_strSite, &event.m_strSite2, &event.m_strSmtpServer, &event.m_strFromAddress,
              &event.m_strRecipients, &event.m_strReportFolder, &event.m_strReportUrl, &event.m_strName,
              &event.m_strConfirmedReportFolder, &event.m_ftp.m_strServer, &event.m_ftp.m_strUserName,
              &event.m_ftp.m_strPassword, &event.m_strMissingLogs, &event.m_launch.m_strProgramPath,
              &event.m_launch.m_strProgramParams})
            *text = value;
        event.m_nWarnings = 6;
        event.m_nScheduleKind = 1;
        event.m_tStart = 0x65f1a2b0;
        const std::string text = event.Format();
        // 43 fields have 42 commas between them, so one comma left unescaped in any of the values
        // would raise the count.
        EXPECT_EQ(std::count(text.begin(), text.end(), ','), 42);
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
        CScheduleInfo read;
        read.Parse(text, EventTextForm::Escaped);
        expectSameStoredFields(read, event);
    }

    // The plain form reads escapes as typed, and a long text whole.
    CScheduleInfo plain;
    // In the plain form %2C remains three characters and does not turn into a comma, so the comma
    // after b is the first separator.
    plain.Parse("a%2Cb," + std::string(3000, 'x'), EventTextForm::Plain);
    EXPECT_EQ(plain.m_strSite, "a%2Cb");
    EXPECT_EQ(plain.m_strSite2.size(), 3000u);
}

TEST(EventRecord, NamesDescriptionsAndResultTexts)
{
    Zone zone("UTC");
    // Zone and locale are both fixed because the expected texts contain a local time and a date
    // written in the locale's form, 06/01/26.
    testsupport::ScopedEnv locale("LC_ALL", "C");
    EXPECT_EQ(CScheduleInfo::TypeName(0), "Not set");
    EXPECT_EQ(CScheduleInfo::TypeName(2), "Analyze site");
    EXPECT_EQ(CScheduleInfo::TypeName(6), "Perform Crash Recovery");
    // Numbers on either side of the known types give an empty name and do not read outside the
    // table of names.
    EXPECT_EQ(CScheduleInfo::TypeName(7), "");
    EXPECT_EQ(CScheduleInfo::TypeName(-1), "");

    CScheduleInfo event;
    event.m_strSite = "http://a.example/";
    event.m_strSite2 = "http://b.example/";
    event.m_ftp.m_strServer = "ftp.example.com";
    event.m_nEventType = kEventCompareSites;
    // The type picks the source: a comparison joins both sites, a log analysis shows the FTP
    // server, and an analysis shows the first site even though the second is still set.
    EXPECT_EQ(event.GetSiteDescription(), "http://a.example/; http://b.example/");
    event.m_nEventType = kEventAnalyzeLogs;
    EXPECT_EQ(event.GetSiteDescription(), "ftp.example.com");
    event.m_nEventType = kEventAnalyzeSite;
    EXPECT_EQ(event.GetSiteDescription(), "http://a.example/");
    // The argument is written only for a launch event, so a caller must give it a value beforehand
    // if other types can occur.
    std::string program = "unchanged";
    event.m_launch.m_strProgramPath = "/usr/bin/prog";
    event.GetProgramPath(program);
    EXPECT_EQ(program, "unchanged");
    event.m_nEventType = kEventLaunch;
    event.GetProgramPath(program);
    EXPECT_EQ(program, "/usr/bin/prog");

    event.m_tLastFinished = At("2026-06-01 10:15 +0000");
    // Result 4 has three meanings. An FTP server set means the log files failed, even beside a web
    // address; without one, a site beginning with http or https, in capitals too, means the
    // connection failed, and a file path means the home page was not found.
    struct {
        int result;
        const char* site;
        const char* ftp;
        const char* shortText;
        const char* longText;
    } cases[] = {
        {0, "", "", "Success", "Task completed at 10:15 06/01/26.\r\nResult: success."},
        {4, "http://a.example/", "ftp.example.com", "Unable to retrieve the log file(s).",
         "Task completed at 10:15 06/01/26.\r\nResult: Failed to retrieve the log file(s)."},
        {4, "HTTPS://a.example/", "", "Failed to connect to site",
         "Task failed at 10:15 06/01/26.\r\nResult: Failed to connect to site."},
        {4, "/srv/site/index.htm", "", "Unable to locate the home page",
         "Task failed at 10:15 06/01/26.\r\nResult: Unable to locate the home page."},
        {7, "", "", "Task execution was not completed", "Task execution was not completed"},
        {11, "", "", "Log analysis tool did not start.", "Task execution was not completed: log analysis already running."},
        {13, "", "", "Analysis successful, but the following log files were not retrieved:\r\n\r\nex1.log, ex2.log",
         "Task completed at 10:15 06/01/26: Result: Analysis successful, but the following log files could not be "
         "downloaded:\r\n\r\nex1.log, ex2.log"},
        {18, "", "",
         "The connection to the server was lost during the scan. The saved sitemap is the results to the point of "
         "failure.",
         "The connection to the server was lost during the scan. The saved sitemap is the results to the point of "
         "failure."},
    };
    event.m_strMissingLogs = "ex1.log, ex2.log";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        // One record serves for all cases, so the result, the site and the server are set anew
        // each time; otherwise the server of an earlier case would decide the text of a later one.
        event.m_nResult = c.result;
        event.m_strSite = c.site;
        event.m_ftp.m_strServer = c.ftp;
        EXPECT_EQ(event.GetShortResultText(), c.shortText);
        std::string text;
        EXPECT_TRUE(event.GetLongResultText(text));
        EXPECT_EQ(text, c.longText);
    }
    // Such a time lies beyond what the calendar conversion can express, so the text is "Error" and
    // not a made-up date.
    EXPECT_EQ(FormatEventTime(INT64_MAX), "Error");
    EXPECT_EQ(FormatEventTimeOfDay(INT64_MAX), "Error");
    event.m_nResult = 19;
    EXPECT_EQ(event.GetShortResultText(), "");
    std::string kept = "kept";
    // For a result without a text the function returns false and leaves the caller's string as it
    // was.
    EXPECT_FALSE(event.GetLongResultText(kept));
    EXPECT_EQ(kept, "kept");
}

TEST(OldEventRecord, FortyFieldTextComesOverAsANewEvent)
{
    auto fields = handWrittenFields();
    // Drops the last three fields: the program, its parameters and the warnings.
    fields.resize(40);
    fields[0] = "C:\\site\\index.htm";
    fields[1] = "D:\\other\\";
    // The confirmed report folder is expected to equal the report folder from field 5, so this
    // text must not turn up in the new event.
    fields[35] = "not carried";
    COldScheduleInfo old;
    old.Parse(joined(fields));
    old.m_tNextRun = 777;
    old.m_site.m_data = {1, 2};
    COldScheduleInfo copy;
    copy.CopyFrom(old);
    // Copying between old records takes the settings bytes along, unlike the step to a new event
    // below.
    EXPECT_EQ(copy.m_site.m_data, old.m_site.m_data);

    CScheduleInfo event;
    // Old values in the target, which the takeover has to clear, as the older record has nothing
    // to put in their place.
    event.m_nWarnings = 5;
    event.m_launch.m_strProgramPath = "/bin/x";
    event.CopyFromOld(copy);
    EXPECT_EQ(event.m_strSite, "C:/site/index.htm");
    EXPECT_EQ(event.m_strSite2, "D:/other/");
    EXPECT_EQ(event.m_dwEventId, 0x2au);
    EXPECT_EQ(event.m_tNextRun, 777);
    EXPECT_EQ(event.m_strName, "Home");
    EXPECT_EQ(event.m_strReportFolder, "/srv/reports");
    EXPECT_EQ(event.m_strConfirmedReportFolder, "/srv/reports");
    EXPECT_EQ(event.m_ftp.m_strPassword, "p");
    EXPECT_EQ(event.m_strMissingLogs, "ex1.log");
    EXPECT_EQ(event.m_nWarnings, 0);
    EXPECT_EQ(event.m_launch.m_strProgramPath, "");
    EXPECT_EQ(event.m_launch.m_strProgramParams, "");
    // The older record held two bytes of settings. CopyFromOld leaves the new block empty, so
    // converting the settings is a separate step.
    EXPECT_TRUE(event.m_siteSettings.IsEmpty());
}

}  // namespace
