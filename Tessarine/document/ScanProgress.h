#pragma once

// One progress message of the engine as the status window reads it: an XML text whose root
// (the engine names it "P"; any name is taken) holds the kind "K" (1 counts, 2 a connection's
// file and stage, 3 a stage message with a progress bar, 4 a free status text) and the
// one-letter elements of that kind.

#include "ProgressDetails.h"

#include <string>
#include <string_view>

struct TScanProgress {
    int kind = 0;              // 1 to 4 once read
    CProgressDetails details;  // the fields of that kind; missing ones stay empty or 0
};

// Reads a progress message; false, with the reason in `why`, for a text that is not XML,
// has no numeric "K" or a kind other than exactly 1, 2, 3 or 4 ("2.0" is kind 2).
bool ParseScanProgress(std::string_view xml, TScanProgress& progress, std::string& why);

// The "State" column's text of a kind-2 stage code "1" to "7"; empty for any other code.
const char* ConnectionStageText(std::string_view code);
