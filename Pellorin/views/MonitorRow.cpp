/*
 * Turns an event into the plain values of one list row and supplies the texts for its times and
 * status. Of fills what the event alone can tell; the image, running, dial-up and resume fields
 * keep their defaults until the snapshot code sets them.
 */
#include "MonitorRow.h"

#include "ScheduleInfo.h"

MonitorRow MonitorRow::Of(std::size_t index, const CScheduleInfo& event)
{
    MonitorRow row;
    row.index = index;
    row.eventId = event.m_dwEventId;
    row.cells[0] = event.m_strName;
    if (event.m_nEventType == kEventLaunch)
        event.GetProgramPath(row.cells[1]);
    else
        row.cells[1] = event.GetSiteDescription();
    row.cells[2] = event.GetTypeName();
    row.cells[3] = event.GetScheduleText();
    row.cells[4] = RowTimeText(event.m_tLastStarted);
    row.cells[5] = RowTimeText(event.m_tLastFinished);
    row.eventType = event.m_nEventType;
    row.result = event.m_nResult;
    const int r = event.m_nResult;
    // Any non-zero counter is enough. The listed results have something to show even when nothing
    // was counted.
    row.hasDetails = event.m_nSuccesses || event.m_nFailures || event.m_nWarnings || r == kResultStopped ||
                     r == kResultTimeout || r == kResultNoSiteMap || r == kResultNoReportFolder ||
                     r == kResultLogAlreadyRunning;
    row.hasSchedule = event.m_nScheduleKind != kScheduleNone;
    // A kind below kScheduleNone is a schedule that is switched off: hasSchedule is true for it
    // and enabled is false.
    row.enabled = event.m_nScheduleKind > kScheduleNone;
    return row;
}

std::string RowTimeText(std::int64_t time)
{
    return time ? FormatEventTime(time) : "Never";
}

std::string RowStatusText(const MonitorRow& row)
{
    // Running is tested first, so it wins when both flags are set.
    if (row.running)
        return "Checking links...";
    if (row.waitingForDialup)
        return row.dialupState;
    return {};
}
