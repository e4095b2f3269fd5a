#pragma once

// Date macros in event paths and notice texts: each group "$(...)" becomes a date relative
// to today. Inside a group, "yyyy", "yy", "mm" and "dd" stand for the year, the two-digit
// year, month and day; every other character stands for itself; a term that begins with
// '+' or '-' moves the date by a count (1 when absent) of days 'd', weeks 'w' or months 'm'.
// So "ex$(yymmdd-1d).log" names yesterday's log file. A '-' always starts such a term.

#include <cstdint>
#include <string>
#include <string_view>

// A copy of text with each group from "$(" to the next ")" (or to the end of the text)
// expanded; now is the present time.
std::string ExpandDateMacros(std::string_view text, std::int64_t now);
// Expands text in place: blanks and tabs after the last backslash are removed, then each
// piece that begins with "$(" and runs to its balancing ")" is expanded.
void ExpandMacroText(std::string& text, std::int64_t now);
