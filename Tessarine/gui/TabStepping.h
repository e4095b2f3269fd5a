#pragma once

// Next and previous view of the main frame's tab container (no window code). Tab 1 is the
// Browser View: while the integrated browser is off it is stepped over and the selected page
// opens in the desktop's browser instead.

struct TabStep {
    int tab = 0;                 // the tab to make current
    bool openInShell = false;    // open the selected page with the desktop's browser first
};

TabStep NextViewTab(int current, int tabCount, bool integratedBrowser);
TabStep PreviousViewTab(int current, int tabCount, bool integratedBrowser);
