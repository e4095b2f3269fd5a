#pragma once

// The commands of the views and editing tools: the Edit menu of the Source View (cut,
// copy, paste, delete, select all, undo), the item properties, Show Start Page, the
// regular-expression tester and the tip of the day, each enabled by the document's rules.

#include <wx/defs.h>

class CMainFrame;

enum ViewToolCommand : int {
    ID_ITEM_PROPERTIES = wxID_HIGHEST + 900,  // 40137
    ID_REGEX_TESTER,                          // 49188
    ID_TIP_OF_THE_DAY,                        // 40150
    ID_SHOW_START_PAGE,                       // 49169
};

// Adds an Edit menu after the File menu, Show Start Page to the View menu and the tools to
// the Tools menu (made first).
void AddViewCommands(CMainFrame& frame);
// The tip of the day, modal.
void ShowTipOfTheDay(CMainFrame& frame);
