#pragma once

// Next and previous view of the main frame's tab container, and the help section of each view
// (no window code). Tab 1 is the
// Browser View: while the integrated browser is off it is stepped over and the selected page
// opens in the desktop's browser instead.

struct TabStep {
    int tab = 0;                 // the tab to make current
    bool openInShell = false;    // open the selected page with the desktop's browser first
};

TabStep NextViewTab(int current, int tabCount, bool integratedBrowser);
TabStep PreviousViewTab(int current, int tabCount, bool integratedBrowser);

// The section of the help pages that explains a view (the file tree and anything else: the
// window as a whole).
const char* HelpSectionOfView(int viewIndex);
