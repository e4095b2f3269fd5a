#pragma once

// One event of the monitor: what it does, when, whom it notifies, and the statistics and
// outcome of its runs; and g_eventList, the ordered list of all events. The record's text
// form, its schedule arithmetic and its result and working-file operations are here too.

#include "EventSite.h"
#include "EventText.h"
#include "FtpInfo.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class COldScheduleInfo;

// The program and parameters of a launch event.
class CLaunchInfo {
public:
    CLaunchInfo() = default;
    CLaunchInfo(const CLaunchInfo&) = default;
    CLaunchInfo& operator=(const CLaunchInfo&) = default;
    virtual ~CLaunchInfo() = default;

    std::string m_strProgramPath;
    std::string m_strProgramParams;
};

// The mail settings that a new event starts with; the monitor sets them from its
// preferences.
struct EventMailDefaults {
    int nMailRule = 0;
    std::string strRecipients;
    int bUseSmtp = 0;
    std::string strSmtpServer;
    std::string strFromAddress;
};
void SetEventMailDefaults(const EventMailDefaults& defaults);
EventMailDefaults GetEventMailDefaults();

// The id of the lines of the event log that belong to no event (dial-up status); never
// given to an event.
inline constexpr std::uint32_t kNoEventId = 0xFFFFF;

enum EventType : int {
    kEventNotSet = 0,
    kEventCheckServer = 1,
    kEventAnalyzeSite = 2,
    kEventCompareSites = 3,
    kEventAnalyzeLogs = 4,
    kEventLaunch = 5,
    kEventCrashRecovery = 6,
};

enum ScheduleKind : int { kScheduleNone = 0, kScheduleInterval = 1, kScheduleWeekly = 2, kScheduleOnce = 3, kScheduleAfter = 4 };

enum ResultCode : int {
    kResultSuccess = 0,
    kResultWarning = 1,
    kResultStopped = 2,
    kResultTimeout = 3,
    kResultUnreachable = 4,
    kResultNoBaseline = 5,
    kResultNoComparison = 6,
    kResultNotCompleted = 7,
    kResultNoSiteMap = 8,
    kResultNoReportFolder = 9,
    kResultLogToolFailed = 10,
    kResultLogToolNotStarted = 11,
    kResultLogAlreadyRunning = 12,
    kResultLogsMissing = 13,
    kResultLaunchFailed = 14,
    kResultNoCrashFile = 15,
    kResultResumeFailed = 16,
    kResultRecoveryNotLoaded = 17,
    kResultConnectionLost = 18,
};

// The status texts of history entries, by their string numbers.
enum EventStatus : unsigned { kStatusStarting = 5015, kStatusDone = 5016, kStatusNotCompleted = 5028 };

// Fields 1 to 40 of the text form and the cached next start, which the older product's
// record has too.
struct EventRecordFields {
    std::string m_strSite;
    std::string m_strSite2;
    std::string m_strSmtpServer;
    std::string m_strFromAddress;
    std::string m_strRecipients;
    std::string m_strReportFolder;
    std::string m_strReportUrl;
    int m_bReportToFolder = 0;
    std::uint32_t m_dwEventId = 0;
    int m_bLimitDuration = 0;
    std::uint32_t m_dwDurationLimit = 0;
    int m_bUseSmtp = 0;
    int m_nMailRule = 0;
    int m_nEventType = 0;
    int m_nScheduleKind = 0;
    std::int64_t m_tStart = 0;  // by kind: first run, weekly time of day, run time, predecessor's id
    int m_nInterval = 0;
    int m_nIntervalUnit = 0;
    int m_bWeekday[7] = {};  // Monday first
    int m_nSuccesses = 0;
    int m_nFailures = 0;
    int m_bUnseenFailure = 0;
    std::int64_t m_tLastStarted = 0;
    std::int64_t m_tLastFinished = 0;
    int m_nResult = 0;
    int m_nPreviousResult = 0;
    std::uint32_t m_dwChecksum = 0;
    std::uint32_t m_dwPreviousChecksum = 0;
    std::string m_strName;
    std::string m_strConfirmedReportFolder;
    CFtpInfo m_ftp;  // fields 37 to 39: server or log location, user name, password
    std::string m_strMissingLogs;
    std::int64_t m_tNextRun = 0;  // 0: none

    // Fields 1 to 40, in order; the password scrambled with key.
    void FormatFields(EventTextWriter& out, std::string_view key) const;
    void ParseFields(EventTextReader& in, std::string_view key);
};

class CScheduleInfo : public EventRecordFields {
public:
    // A new id (see NewEventId), result 7, previous result 1, duration limit 3600 s, the
    // current mail defaults.
    CScheduleInfo();
    CScheduleInfo(const CScheduleInfo&) = delete;
    // Copies every stored member, the next start, both blocks, the FTP and launch records
    // and the run-time flags of a running scan; not the lock nor m_bTimesShown.
    CScheduleInfo& operator=(const CScheduleInfo& other);
    ~CScheduleInfo() = default;

    // The 43-field text form, in the escaped form; the same as the plain form when no text
    // holds ',', '%', CR or LF.
    std::string Format() const;
    // Reads the 43-field text; missing fields give empty texts and zeros.
    void Parse(std::string_view text, EventTextForm form);

    static std::string TypeName(int eventType);
    std::string GetTypeName() const { return TypeName(m_nEventType); }
    std::string GetSiteDescription() const;
    // The program path of a launch event; for other types out is left as it is.
    void GetProgramPath(std::string& out) const;
    std::string GetShortResultText() const;
    // False, with out unchanged, for a result without a row.
    bool GetLongResultText(std::string& out) const;

    // Fills this record from an event of the older product (the settings blocks excepted).
    void CopyFromOld(const COldScheduleInfo& old);

    // Schedule (now: the present time, seconds since 1970).
    std::int64_t ComputeNextRun(std::int64_t now);
    bool CanRunAfter(std::uint32_t predecessorId, std::int64_t now);
    std::string GetScheduleText() const;

    // Results and working files.
    void SetResultFromCode(int exitCode);
    void UpdateResultChecksum();
    bool ReadResultDetails(std::string& text) const;
    void AddHistoryEntry(unsigned statusId, std::int64_t now) const;
    void DeleteWorkingFiles() const;
    // Deletes the files named in the file list, one path a line, then the list. Only regular
    // files directly or deeper inside the events folder or the temporary work folder are
    // deleted; symbolic links and every other path are left alone (traced).
    void DeleteListedFiles() const;

    std::string SiteMapPath() const;
    std::string ResultTextPath() const;
    std::string RecoveryFilePath(int site) const;
    // The report page "~t<id>.htm", or with suffix "_a", "_d", "_m" before ".htm".
    std::string ReportPagePath(std::string_view suffix = {}) const;
    std::string FileListPath() const;

    CLaunchInfo m_launch;
    int m_nWarnings = 0;
    CEventSite m_siteSettings;
    CEventSite m_siteSettings2;

    mutable std::recursive_mutex m_csLock;
    int m_bSubscriptionCanceled = 0;
    int m_bInProgressEvent = 0;
    int m_bInCompletionEvent = 0;
    int m_bTimesShown = 0;
};

using CScheduleList = std::list<std::unique_ptr<CScheduleInfo>>;
// Every event, in display order; ids are unique within it.
extern CScheduleList g_eventList;

// The event with this id, or null.
CScheduleInfo* FindEvent(std::uint32_t id);
// The process-wide counter's next value that no event in g_eventList has and that is not
// kNoEventId.
std::uint32_t NewEventId();
// The same over any counter and test of ids in use.
std::uint32_t NextFreeEventId(std::uint32_t& counter, const std::function<bool(std::uint32_t)>& taken);

std::size_t CountScheduledEvents(std::int64_t now);
// The earliest next start over the list (a cached non-zero m_tNextRun as it is) and its
// event's id; of equal times the earlier event in the list. 0 when no event has one.
std::int64_t FindNextDueEvent(std::int64_t now, std::uint32_t* eventId);

// Local time and date ("Error" when the value has no local time).
std::string FormatEventTime(std::int64_t time);
std::string FormatEventTimeOfDay(std::int64_t time);

// The weekly schedule's stored time of day: the time value of that local time on 1 January
// 1970, and back.
std::int64_t EncodeWeeklyTimeOfDay(int secondsAfterMidnight);
int DecodeWeeklyTimeOfDay(std::int64_t stored);
