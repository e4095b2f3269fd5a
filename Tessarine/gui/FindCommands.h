#pragma once

// The main frame's find and replace commands in the Edit menu: Find, Find Next, Replace and
// Global Find and Replace, each enabled by the active document's rules.

#include <wx/defs.h>

class CMainFrame;

enum FindCommand : int {
    ID_FIND_NEXT = wxID_HIGHEST + 560,  // 40117
    ID_GLOBAL_FIND_REPLACE,             // 49191
};

// Adds the commands to the Edit menu (made first).
void AddFindCommands(CMainFrame& frame);
