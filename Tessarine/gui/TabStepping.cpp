#include "TabStepping.h"

TabStep NextViewTab(int current, int tabCount, bool integratedBrowser)
{
    TabStep step{current + 1, false};
    if (step.tab == 1 && !integratedBrowser) {
        step.openInShell = true;
        step.tab = 2;
    }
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
