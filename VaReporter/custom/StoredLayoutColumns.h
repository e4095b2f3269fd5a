#pragma once

// The stored column layouts of Reports.ini as a whole: what the Report Editor changes in
// every layout at once when a meta tag column goes away.

#include <string>

// Removes the entries of the custom column with that title from every layout section of
// the profile file (the sections with a "Size" and numbered column entries), numbering the
// remaining entries again; every other line stays. False when the file could not be
// written; true when there was nothing to remove.
bool RemoveCustomColumnFromStoredLayouts(const std::string& title, const std::string& iniFile);
