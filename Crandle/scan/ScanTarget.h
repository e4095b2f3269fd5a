#pragma once

// Turns the target and switches of the command line into the scan parameters: a start URL
// (the site root is its server), a local page or folder (the site root is its folder; a
// folder starts at its index page) or a .spln parameter file (taken as written, the
// switches given on the command line applied over it).

#include "ScanArguments.h"
#include "StartupParameters.h"

#include <string>

// Fills params; false with a message when the target cannot be scanned. siteKind is the
// site manager's kind of the scan: 1 internet site, 2 local files.
bool MakeScanParameters(const ScanArguments& arguments, TStartupParameters& params, int& siteKind,
                        std::string& message);
