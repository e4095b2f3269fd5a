#pragma once

// varlo-scan --compare: compares two stored site maps of a site, prints the files added,
// deleted and modified, and writes the comparison reports.

#include <ostream>
#include <string>

struct ScanArguments;

// Exit code: 0 when the reports were written, 1 when a map could not be loaded or the
// comparison could not run (the reason on errors).
int CompareStoredMaps(const ScanArguments& arguments, std::ostream& out, std::ostream& errors);
