#pragma once

// The main frame's commands of the site's files: Smart Rescan in the Scan menu; opening the
// selected file (Edit File, Open in Text Editor, Open in Word Processor, Open With...) and
// Deploy in the Tools menu, each enabled by the active document's rules.

#include <wx/defs.h>

class CMainFrame;

enum FtpCommand : int {
    ID_SMART_RESCAN = wxID_HIGHEST + 480,
    ID_EDIT_FILE,
    ID_OPEN_IN_TEXT_EDITOR,
    ID_OPEN_IN_WORD_PROCESSOR,
    ID_OPEN_WITH,
    ID_DEPLOY,
};

// Adds the commands to the Scan and Tools menus (made first).
void AddFtpCommands(CMainFrame& frame);
