#pragma once

// The main frame's commands of the scan parameters and the site comparison (in the Scan
// menu: Edit Scan Parameters, Add Global Page Rule, Compare Sites, View Comparison Report)
// and the Tools menu's Launch Monitor and Preferences, each enabled by the active
// document's rules.

#include <wx/defs.h>

class CMainFrame;

enum ToolCommand : int {
    ID_EDIT_SCAN_PARAMETERS = wxID_HIGHEST + 300,
    ID_SCAN_COMPARE_SITES,
    ID_VIEW_COMPARISON_REPORT,
    ID_PREFERENCES,
    ID_ADD_GLOBAL_PAGE_RULE,  // 40121, 40176
    ID_LAUNCH_MONITOR,        // 40141
};

// Adds the commands to the Scan menu (made first) and a Tools menu before the Help menu.
void AddToolCommands(CMainFrame& frame);
// The "Preferences" sheet, modal, opened on the page of the index.
void RunPreferences(CMainFrame& frame, int firstPage);
