#pragma once

// The main frame's Scan menu: start, stop (the pause of a running scan), continue (resume)
// and the check of the external links, each enabled by the active document's rules, and
// the engine's thread dump.

#include <wx/defs.h>

class CMainFrame;

enum ScanCommand : int {
    ID_SCAN_START = wxID_HIGHEST + 200,
    ID_SCAN_STOP,
    ID_SCAN_CONTINUE,
    ID_SCAN_CHECK_EXTERNALS,
    ID_DUMP_THREAD_STATE,
};

// Adds the Scan menu before the frame's Help menu and binds its commands.
void AddScanCommands(CMainFrame& frame);
