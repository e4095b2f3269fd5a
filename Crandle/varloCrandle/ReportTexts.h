#pragma once

// The texts of the report fields by string-table number: column titles, "n/a", outcome,
// defect and rule-kind texts. Registered with the program's string table on first use.

#include <string>

namespace reportfields {

constexpr unsigned kNotApplicableText = 8105;  // "n/a"

// The text of a number; empty (and traced by the string table) for an unknown number.
std::string ReportText(unsigned id);

}  // namespace reportfields
