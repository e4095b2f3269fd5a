#pragma once

// The main frame's commands of the site-map file and the reports: Save Site Map and Save
// Site Map As in the File menu, Generate Reports, View Report, the list reports (shown in the
// List View), Customize Report and Manage Custom Reports in the Reports menu, each enabled by
// the active document's rules.

#include <wx/defs.h>

class CMainFrame;

enum ReportCommand : int {
    ID_FILE_SAVE_MAP = wxID_HIGHEST + 220,
    ID_FILE_SAVE_MAP_AS,
    ID_GENERATE_REPORTS,
    ID_VIEW_REPORT,
    ID_CUSTOMIZE_REPORT,
    ID_MANAGE_CUSTOM_REPORTS,
    // The list reports: report command 32799 + n is ID_LIST_REPORT_FIRST + n.
    ID_LIST_REPORT_FIRST = wxID_HIGHEST + 240,
    ID_LIST_REPORT_LAST = ID_LIST_REPORT_FIRST + 37,
};

// The document's command number of a list report's menu id.
inline int ReportCommandOfMenuId(int id)
{
    return 32799 + (id - ID_LIST_REPORT_FIRST);
}

// Adds the commands to the File menu (after Open) and a Reports menu before the Help menu.
void AddReportCommands(CMainFrame& frame);
