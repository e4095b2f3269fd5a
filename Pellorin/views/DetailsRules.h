#pragma once

// What the Details dialog offers for an event: its run counts, and whether "&Analyze" (the
// site map in the desktop program) and "&View as HTML" (the report's main page) are shown
// and enabled. A button is only enabled when its target is there.

#include <string>

class CScheduleInfo;

struct DetailsButton {
    bool shown = false;
    bool enabled = false;
};

struct DetailsButtons {
    DetailsButton analyze;
    DetailsButton viewHtml;
    // The page View as HTML opens; empty when there is none.
    std::string reportPage;
};

// desktopProgram: the desktop program's file.
DetailsButtons DecideDetailsButtons(const CScheduleInfo& event, const std::string& desktopProgram);

// The main page of the event's report in its confirmed report folder: the analysis's
// summary or the comparison's main page, as the reporter and the comparison name them; for
// other events the folder itself. Empty when the folder is not set or holds no such page.
std::string FindReportPage(const CScheduleInfo& event);

std::string DetailsCountsText(const CScheduleInfo& event);

// On the controller's thread: the user has seen the event's outcome.
void MarkOutcomeSeen(CScheduleInfo& event);
// On the controller's thread: the counts start over, the result reads "not completed" and the
// event's lines in the event log are hidden; times, checksums and files stay.
void ClearEventReport(CScheduleInfo& event);
