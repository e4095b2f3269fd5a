/*
 * Holds the event list and turns event records into text, back again, and into the wording shown
 * for their results. A new event draws its id from a process-wide counter checked against the
 * list, and copies the current mail defaults. Format and Parse wrap the 40 shared fields, which
 * the older product's records use too, and add three of their own. Result texts come from a table
 * indexed by result code, except for two codes whose wording depends on the event's other fields.
 */
#include "ScheduleInfo.h"

#include "OldScheduleInfo.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

CScheduleList g_eventList;

namespace {

// Copied into each event at construction, so a later change reaches new events only.
EventMailDefaults g_mailDefaults;
// Parsing an event does not advance this counter; ids that came in with stored events are avoided
// by the list search in NewEventId.
std::uint32_t g_nextEventId = 0;

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    // std::equal reads prefix.size() characters of text, so a shorter text has to be turned away
    // first.
    if (text.size() < prefix.size())
        return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        // The casts are needed because std::tolower is undefined for negative char values, which
        // non-ASCII bytes can have.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// Fills the single %s of pattern.
std::string withText(std::string_view pattern, std::string_view text)
{
    std::string out(pattern);
    const std::size_t at = out.find("%s");
    // A pattern without a placeholder, such as the timeout text, comes back unchanged. The text is
    // inserted rather than used as a format, so a '%' in it has no effect.
    if (at != std::string::npos)
        out.replace(at, 2, text);
    return out;
}

// The row number is the ResultCode value, so rows must stay in the order of that enum.
struct ResultTexts {
    const char* shortText;
    const char* longText;
};

// Rows 0 to 18; code 4's and code 13's texts are chosen in code.
constexpr ResultTexts kResultTexts[] = {
    {"Success", "Task completed at %s.\r\nResult: success."},
    {"Warning", "Task completed at %s.\r\nResult: warning."},
    {"Task execution stopped by user", "Task execution was not completed.\r\nOperation stopped by user."},
    {"Timeout", "Task execution was not completed.\r\nOperation timed out."},
    {"", ""},
    {"Failed to connect to baseline site", "Task failed at %s.\r\nResult: Failed to connect to baseline site."},
    {"Failed to connect to comparison site", "Task failed at %s.\r\nResult: Failed to connect to comparison site."},
    {"Task execution was not completed", "Task execution was not completed"},
    {"Task execution was not completed", "Task execution was not completed.\r\nSite map was not found."},
    {"Task execution was not completed",
     "Task Execution was not completed\r\nThe specified reports directory does not exist."},
    {"Log analysis tool did not complete successfully.",
     "Task execution was not completed: log analysis tool did not complete successfully."},
    {"Log analysis tool did not start.", "Task execution was not completed: log analysis already running."},
    {"Log analysis already running.", "Task execution was not completed: log analysis already running."},
    {"", ""},
    {"The application failed to start.", "Task execution was not completed. The application failed to start."},
    {"Crash Recovery Failed to start.", "The crash recovery failed to run due to no crash file found."},
    {"Crash Recovery Failed to start.", "Resume scan failed."},
    {"Unable to load the specified recovery file.", "Unable to load the specified recovery file."},
    {"The connection to the server was lost during the scan. The saved sitemap is the results to the point of failure.",
     "The connection to the server was lost during the scan. The saved sitemap is the results to the point of failure."},
};
// Both result text methods check against this bound before indexing the table. A new code needs a
// row, a higher bound and its enum value together; the assertion catches a row count that does not
// match.
constexpr int kLastResultCode = 18;
static_assert(std::size(kResultTexts) == kLastResultCode + 1);

}  // namespace

void SetEventMailDefaults(const EventMailDefaults& defaults)
{
    g_mailDefaults = defaults;
}

EventMailDefaults GetEventMailDefaults()
{
    return g_mailDefaults;
}

CScheduleInfo* FindEvent(std::uint32_t id)
{
    for (const auto& event : g_eventList) {
        if (event->m_dwEventId == id)
            return event.get();
    }
    return nullptr;
}

// The counter always ends one past the returned id, so an id handed out is not offered again until
// the counter wraps. With the counter at 0xFFFFE and that id taken, the loop skips 0xFFFFF as
// reserved and returns 0x100000 if it is free, leaving the counter at 0x100001.
std::uint32_t NextFreeEventId(std::uint32_t& counter, const std::function<bool(std::uint32_t)>& taken)
{
    std::uint32_t id = counter++;
    while (id == kNoEventId || taken(id))
        id = counter++;
    return id;
}

std::uint32_t NewEventId()
{
    // Only listed events are searched. Events built before being added still get different ids,
    // because each call moves the counter on.
    return NextFreeEventId(g_nextEventId, [](std::uint32_t id) { return FindEvent(id) != nullptr; });
}

// The order of these calls is the stored format, and ParseFields must mirror it field by field.
// The cached m_tNextRun is not written.
void EventRecordFields::FormatFields(EventTextWriter& out, std::string_view key) const
{
    out.Text(m_strSite);
    out.Text(m_strSite2);
    out.Text(m_strSmtpServer);
    out.Text(m_strFromAddress);
    out.Text(m_strRecipients);
    out.Text(m_strReportFolder);
    out.Text(m_strReportUrl);
    out.Decimal(m_bReportToFolder);
    out.Hex(m_dwEventId);
    out.Decimal(m_bLimitDuration);
    out.Hex(m_dwDurationLimit);
    out.Decimal(m_bUseSmtp);
    out.Decimal(m_nMailRule);
    out.Decimal(m_nEventType);
    out.Decimal(m_nScheduleKind);
    // The start is encoded differently for weekly schedules, and a negated weekly kind counts as
    // weekly too. The same test in ParseFields must give the same answer, or the time is read back
    // wrongly.
    out.Time(m_tStart, m_nScheduleKind == kScheduleWeekly || m_nScheduleKind == -kScheduleWeekly);
    out.Decimal(m_nInterval);
    out.Decimal(m_nIntervalUnit);
    for (int flag : m_bWeekday)
        out.Decimal(flag);
    out.Decimal(m_nSuccesses);
    out.Decimal(m_nFailures);
    out.Decimal(m_bUnseenFailure);
    out.Time(m_tLastStarted, false);
    out.Time(m_tLastFinished, false);
    out.Decimal(m_nResult);
    out.Decimal(m_nPreviousResult);
    out.Hex(m_dwChecksum);
    out.Hex(m_dwPreviousChecksum);
    out.Text(m_strName);
    out.Text(m_strConfirmedReportFolder);
    out.Text(m_ftp.m_strServer);
    out.Text(m_ftp.m_strUserName);
    out.Password(m_ftp.m_strPassword, key);
    out.Text(m_strMissingLogs);
}

// Overwrites every stored field but leaves m_tNextRun as it was. The id in the text replaces the
// present one without a search of g_eventList, so keeping ids unique is up to the caller.
void EventRecordFields::ParseFields(EventTextReader& in, std::string_view key)
{
    m_strSite = in.Text();
    m_strSite2 = in.Text();
    m_strSmtpServer = in.Text();
    m_strFromAddress = in.Text();
    m_strRecipients = in.Text();
    m_strReportFolder = in.Text();
    m_strReportUrl = in.Text();
    m_bReportToFolder = in.Decimal();
    m_dwEventId = in.Hex();
    m_bLimitDuration = in.Decimal();
    m_dwDurationLimit = in.Hex();
    m_bUseSmtp = in.Decimal();
    m_nMailRule = in.Decimal();
    m_nEventType = in.Decimal();
    m_nScheduleKind = in.Decimal();
    // Relies on m_nScheduleKind having been read just before; the kind must stay ahead of the
    // start in the text.
    m_tStart = in.Time(m_nScheduleKind == kScheduleWeekly || m_nScheduleKind == -kScheduleWeekly);
    m_nInterval = in.Decimal();
    m_nIntervalUnit = in.Decimal();
    for (int& flag : m_bWeekday)
        flag = in.Decimal();
    m_nSuccesses = in.Decimal();
    m_nFailures = in.Decimal();
    m_bUnseenFailure = in.Decimal();
    m_tLastStarted = in.Time(false);
    m_tLastFinished = in.Time(false);
    m_nResult = in.Decimal();
    m_nPreviousResult = in.Decimal();
    m_dwChecksum = in.Hex();
    m_dwPreviousChecksum = in.Hex();
    m_strName = in.Text();
    m_strConfirmedReportFolder = in.Text();
    m_ftp.m_strServer = in.Text();
    m_ftp.m_strUserName = in.Text();
    // Needs the same key that FormatFields was given.
    m_ftp.m_strPassword = in.Password(key);
    m_strMissingLogs = in.Text();
}

CScheduleInfo::CScheduleInfo()
{
    // The id is used up even if Parse or an assignment replaces it afterwards.
    m_dwEventId = NewEventId();
    m_nResult = kResultNotCompleted;
    m_nPreviousResult = kResultWarning;
    m_dwDurationLimit = 3600;
    m_nMailRule = g_mailDefaults.nMailRule;
    m_strRecipients = g_mailDefaults.strRecipients;
    m_bUseSmtp = g_mailDefaults.bUseSmtp;
    m_strSmtpServer = g_mailDefaults.strSmtpServer;
    m_strFromAddress = g_mailDefaults.strFromAddress;
}

// The id is copied as well, so a copy meant to stand in g_eventList beside its source needs a new
// one. The method does not take either record's lock.
CScheduleInfo& CScheduleInfo::operator=(const CScheduleInfo& other)
{
    if (this == &other)
        return *this;
    // Covers the 40 fields, the FTP record and the next run. A member added to EventRecordFields
    // is copied by this line, while one added to CScheduleInfo needs its own line below.
    static_cast<EventRecordFields&>(*this) = other;
    m_launch = other.m_launch;
    m_nWarnings = other.m_nWarnings;
    m_siteSettings = other.m_siteSettings;
    m_siteSettings2 = other.m_siteSettings2;
    m_bSubscriptionCanceled = other.m_bSubscriptionCanceled;
    m_bInProgressEvent = other.m_bInProgressEvent;
    m_bInCompletionEvent = other.m_bInCompletionEvent;
    return *this;
}

std::string CScheduleInfo::Format() const
{
    std::string text;
    EventTextWriter out(text, EventTextForm::Escaped);
    FormatFields(out, EventPasswordKey());
    // Fields 41 to 43 follow the shared ones and must be read in the same order in Parse.
    out.Text(m_launch.m_strProgramPath);
    out.Text(m_launch.m_strProgramParams);
    out.Decimal(m_nWarnings);
    return text;
}

// The form must be the one the text was written in; Format writes the escaped one.
void CScheduleInfo::Parse(std::string_view text, EventTextForm form)
{
    EventTextReader in(text, form);
    ParseFields(in, EventPasswordKey());
    m_launch.m_strProgramPath = in.Text();
    m_launch.m_strProgramParams = in.Text();
    m_nWarnings = in.Decimal();
}

std::string CScheduleInfo::TypeName(int eventType)
{
    static constexpr const char* kNames[] = {"Not set",           "Check server response", "Analyze site",
                                             "Compare site maps", "Analyze log files",     "Launch Application",
                                             "Perform Crash Recovery"};
    // The names are indexed by EventType: 3 gives "Compare site maps", while 7 or a negative value
    // gives an empty text.
    if (eventType < 0 || eventType >= static_cast<int>(std::size(kNames)))
        return {};
    return kNames[eventType];
}

std::string CScheduleInfo::GetSiteDescription() const
{
    // A log analysis keeps its location in the FTP record, not in m_strSite.
    if (m_nEventType == kEventAnalyzeLogs)
        return m_ftp.m_strServer;
    if (m_nEventType == kEventCompareSites)
        return m_strSite + "; " + m_strSite2;
    return m_strSite;
}

void CScheduleInfo::GetProgramPath(std::string& out) const
{
    if (m_nEventType == kEventLaunch)
        out = m_launch.m_strProgramPath;
}

std::string CScheduleInfo::GetShortResultText() const
{
    // Must come before the table access, since a result read from stored text can be any number.
    if (m_nResult < 0 || m_nResult > kLastResultCode)
        return {};
    if (m_nResult == kResultUnreachable) {
        if (!m_ftp.m_strServer.empty())
            return "Unable to retrieve the log file(s).";
        if (startsWithNoCase(m_strSite, "http:") || startsWithNoCase(m_strSite, "https:"))
            return "Failed to connect to site";
        return "Unable to locate the home page";
    }
    if (m_nResult == kResultLogsMissing)
        return "Analysis successful, but the following log files were not retrieved:\r\n\r\n" + m_strMissingLogs;
    return kResultTexts[m_nResult].shortText;
}

// Chooses between cases exactly as GetShortResultText does; change the two together so that the
// short and long texts agree.
bool CScheduleInfo::GetLongResultText(std::string& out) const
{
    if (m_nResult < 0 || m_nResult > kLastResultCode)
        return false;
    const std::string finished = FormatEventTime(m_tLastFinished);
    if (m_nResult == kResultUnreachable) {
        if (!m_ftp.m_strServer.empty())
            out = withText("Task completed at %s.\r\nResult: Failed to retrieve the log file(s).", finished);
        else if (startsWithNoCase(m_strSite, "http:") || startsWithNoCase(m_strSite, "https:"))
            out = withText("Task failed at %s.\r\nResult: Failed to connect to site.", finished);
        else
            out = withText("Task failed at %s.\r\nResult: Unable to locate the home page.", finished);
    } else if (m_nResult == kResultLogsMissing) {
        out = "Task completed at " + finished +
              ": Result: Analysis successful, but the following log files could not be downloaded:\r\n\r\n" +
              m_strMissingLogs;
    } else {
        // Rows for runs that were not completed have no placeholder, so the finish time does not
        // appear in them.
        out = withText(kResultTexts[m_nResult].longText, finished);
    }
    return true;
}

// Replaces this record's id and all other shared fields with the old ones. The settings blocks are
// left for the caller to fill.
void CScheduleInfo::CopyFromOld(const COldScheduleInfo& old)
{
    static_cast<EventRecordFields&>(*this) = old;
    // Runs after the assignment because it works on the copied values: "c:\pages" becomes
    // "c:/pages".
    std::replace(m_strSite.begin(), m_strSite.end(), '\\', '/');
    std::replace(m_strSite2.begin(), m_strSite2.end(), '\\', '/');
    m_nWarnings = 0;
    // Overrides the confirmed folder that came with the old record, so the report folder counts as
    // confirmed.
    m_strConfirmedReportFolder = m_strReportFolder;
    m_launch = CLaunchInfo();
}
