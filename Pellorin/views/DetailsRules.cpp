/*
 * Decides which Details buttons an event gets, finds the page its report opens, and resets what
 * the event reports about its runs. DecideDetailsButtons first settles whether a button is shown,
 * from the event's type and last result, and only then looks at the disk to decide whether it is
 * enabled. The two functions that change the event do so under its m_csLock.
 */
#include "DetailsRules.h"

#include "EventLog.h"
#include "ScheduleInfo.h"

#include <array>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool FinishedWithReport(const CScheduleInfo& event)
{
    // An event that never finished has a zero time and gets no buttons, whatever its result says.
    const int r = event.m_nResult;
    return event.m_tLastFinished != 0 &&
           (r == kResultSuccess || r == kResultWarning || r == kResultConnectionLost);
}

bool IsRegularFile(const std::string& path)
{
    // With an error code, a path that cannot be examined counts as no file instead of throwing.
    std::error_code error;
    return fs::is_regular_file(path, error);
}

} // namespace

std::string FindReportPage(const CScheduleInfo& event)
{
    const std::string& folder = event.m_strConfirmedReportFolder;
    if (folder.empty())
        return {};
    const fs::path base(folder);
    // The order is the preference when both spellings exist: a comparison takes .htm first, an
    // analysis .html first. A folder /r with both summary files gives /r/summary.html.
    static constexpr std::array<const char*, 2> kComparisonPages = {"comparison.htm", "comparison.html"};
    static constexpr std::array<const char*, 2> kSummaryPages = {"summary.html", "summary.htm"};
    const std::array<const char*, 2>* names = nullptr;
    if (event.m_nEventType == kEventCompareSites)
        names = &kComparisonPages;
    else if (event.m_nEventType == kEventAnalyzeSite)
        names = &kSummaryPages;
    else {
        std::error_code error;
        return fs::is_directory(base, error) ? folder : std::string();
    }
    for (const char* name : *names) {
        if (IsRegularFile(base / name))
            return (base / name).string();
    }
    return {};
}

DetailsButtons DecideDetailsButtons(const CScheduleInfo& event, const std::string& desktopProgram)
{
    DetailsButtons buttons;
    const bool finished = FinishedWithReport(event);
    buttons.analyze.shown = finished && event.m_nEventType == kEventAnalyzeSite;
    if (buttons.analyze.shown) {
        const std::string siteMap = event.SiteMapPath();
        // The program must be executable and the site map a readable regular file, since access
        // with R_OK alone would accept a folder too.
        buttons.analyze.enabled = ::access(desktopProgram.c_str(), X_OK) == 0 && IsRegularFile(siteMap) &&
                                  ::access(siteMap.c_str(), R_OK) == 0;
    }
    buttons.viewHtml.shown = finished && event.m_nEventType != kEventCheckServer;
    // After a lost connection the button is shown but stays disabled. A comparison needs no report
    // switch, while other events need m_bReportToFolder set.
    if (buttons.viewHtml.shown && event.m_nResult != kResultConnectionLost &&
        (event.m_bReportToFolder || event.m_nEventType == kEventCompareSites)) {
        buttons.reportPage = FindReportPage(event);
        buttons.viewHtml.enabled = !buttons.reportPage.empty();
    }
    return buttons;
}

std::string DetailsCountsText(const CScheduleInfo& event)
{
    // The total is derived, not stored: 3 successes, 1 warning and 2 failures give 6.
    const int total = event.m_nSuccesses + event.m_nWarnings + event.m_nFailures;
    return "Total checks completed: " + std::to_string(total) + "\nSuccesses: " + std::to_string(event.m_nSuccesses) +
           "\nWarnings: " + std::to_string(event.m_nWarnings) + "\nFailures: " + std::to_string(event.m_nFailures) +
           "\n";
}

void MarkOutcomeSeen(CScheduleInfo& event)
{
    std::lock_guard lock(event.m_csLock);
    event.m_bUnseenFailure = 0;
}

void ClearEventReport(CScheduleInfo& event)
{
    {
        // The braces end the lock before HideEventHistory is called, so the event is not held
        // locked while its log lines are hidden.
        std::lock_guard lock(event.m_csLock);
        event.m_nSuccesses = 0;
        event.m_nWarnings = 0;
        event.m_nFailures = 0;
        event.m_bUnseenFailure = 0;
        event.m_bTimesShown = 0;
        event.m_nResult = kResultNotCompleted;
        event.m_nPreviousResult = kResultWarning;
    }
    HideEventHistory(event.m_dwEventId);
}
