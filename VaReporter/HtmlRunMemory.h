#pragma once

// What the report module remembers between HTML report runs for the whole process (shared by
// all reporter objects, used by one run at a time): the start address of the site whose
// options were last chosen and whether a run takes its options from the site's scan
// parameters (on at process start, off once the user confirmed the HTML Reports dialog,
// on again when a run is for another site).

#include <string>

struct HtmlRunMemory {
    bool started = false;  // a run has set the start address
    std::string startAddress;
    bool fromScanParameters = true;
};

enum class HtmlOptionsSource { ScanParameters, ReportsIni };

// The process's memory.
HtmlRunMemory& ProcessHtmlRunMemory();

// Where a run with this method for the site at startAddress takes its options from, with
// the memory brought up to date: method 2 always from the scan parameters (only the first
// run of the process sets the start address); any other method from the scan parameters
// while the switch is on, which a new start address (compared case-sensitively) turns on.
HtmlOptionsSource ChooseHtmlOptionsSource(int method, const std::string& startAddress, HtmlRunMemory& memory);
