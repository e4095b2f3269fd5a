#pragma once

// The tips shown below the sheet for each page, chosen by the page's dialog number; a page
// without a tip of its own gets the general one. HTML fragments.

#include <string>

// The tip's number for a page's dialog number (213, the general tip, for any other).
int TipNumberOf(int dialogId);
// The tip's text.
const std::string& TipText(int tipNumber);
