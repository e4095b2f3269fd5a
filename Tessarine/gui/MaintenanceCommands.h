#pragma once

// The Tools menu's commands of site maintenance: Manage Orphans, Send Mail, Compound Page
// Rules and Export List, each enabled by the active document's rules.

#include <wx/defs.h>

class CMainFrame;

enum MaintenanceCommand : int {
    ID_MANAGE_ORPHANS = wxID_HIGHEST + 1000,
    ID_TOOLS_SEND,
    ID_EDIT_VETTICS,
    ID_LIST_EXPORT,
};

// Adds the commands to the Tools menu (made by AddToolCommands).
void AddMaintenanceCommands(CMainFrame& frame);
