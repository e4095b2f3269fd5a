#pragma once

// The main frame's commands of the site-map file and the reports: Save Site Map and Save
// Site Map As in the File menu, Generate Reports and View Report in the Reports menu, each
// enabled by the active document's rules.

#include <wx/defs.h>

class CMainFrame;

enum ReportCommand : int {
    ID_FILE_SAVE_MAP = wxID_HIGHEST + 220,
    ID_FILE_SAVE_MAP_AS,
    ID_GENERATE_REPORTS,
    ID_VIEW_REPORT,
};

// Adds the commands to the File menu (after Open) and a Reports menu before the Help menu.
void AddReportCommands(CMainFrame& frame);
