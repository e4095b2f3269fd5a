#pragma once

// Command ids of the desktop program beside wxWidgets' standard ones (wxID_NEW, wxID_OPEN,
// wxID_ABOUT, ...); menu ids stay below 0x7FFF.

#include <wx/defs.h>

enum DesktopCommand : int {
    ID_NEXT_VIEW = wxID_HIGHEST + 1,
    ID_PREV_VIEW,
    ID_VIEW_WORKSPACE,  // the workspace bar: shown or hidden
    ID_HELP_TOPIC,
    ID_HELP_WEBPAGE,
};

// Indices of the view container's tabs; 8 is the workspace bar's file tree.
enum ViewIndex : int {
    kViewScanParameters = 0,
    kViewBrowser = 1,
    kViewList = 2,
    kViewSource = 3,
    kViewPage = 4,
    kViewSiteProperties = 5,
    kViewQuintor = 6,
    kViewWebMethods = 7,
    kViewFileTree = 8,
};
inline constexpr int kViewTabCount = 8;

// Show commands of the main window (CMainFrame::RestoreAndShow), with the numbers the
// program's callers use.
enum ShowCommand : int { kShowHide = 0, kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3, kShow = 5 };
