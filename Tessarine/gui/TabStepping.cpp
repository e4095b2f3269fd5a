/*
 * Works out which tab follows or precedes the current one, wrapping at both ends, and names each
 * view's help section.
 */
#include "TabStepping.h"

#include <iterator>

TabStep NextViewTab(int current, int tabCount, bool integratedBrowser)
{
    TabStep step{current + 1, false};
    // From tab 0 without the integrated browser, the step goes to tab 2 and asks for the shell.
    if (step.tab == 1 && !integratedBrowser) {
        step.openInShell = true;
        step.tab = 2;
    }
    // Checked after the skip, which can itself pass the last tab.
    if (step.tab >= tabCount)
        step.tab = 0;
    return step;
}

TabStep PreviousViewTab(int current, int tabCount, bool integratedBrowser)
{
    TabStep step{current - 1, false};
    if (step.tab == 1 && !integratedBrowser) {
        step.openInShell = true;
        step.tab = 0;
    } else if (step.tab < 0) {
        step.tab = tabCount - 1;
    }
    return step;
}

const char* HelpSectionOfView(int viewIndex)
{
    static const char* const kSections[] = {"scan-parameters", "browser-view",    "list-view",    "source-view",
                                            "page-view",       "site-properties", "quintor-view", "web-methods"};
    if (viewIndex < 0 || viewIndex >= static_cast<int>(std::size(kSections)))
        return "window";
    return kSections[viewIndex];
}
