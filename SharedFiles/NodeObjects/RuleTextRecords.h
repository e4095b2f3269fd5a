#pragma once

// The joined texts of the scan parameters that carry page rules and web services: every
// record is preceded by CR FF ("\r\f"), fields inside a record are separated by one FF.

#include <string>
#include <string_view>
#include <vector>

// The records of a joined text: each runs from behind its CR FF to the next CR FF or the
// end; anything before the first CR FF is no record.
std::vector<std::string_view> SplitRuleRecords(std::string_view text);

// The next field of a record, up to its FF or the end; rest loses the field and its FF.
std::string NextRuleField(std::string_view& rest);
