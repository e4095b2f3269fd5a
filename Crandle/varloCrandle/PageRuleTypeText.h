#pragma once

// The description of a page rule's kind from its flags, as reports show it: "Custom Vettic",
// or "Presence Of " / "Absence Of " and what the rule looks for, with " (Case Sensitive)"
// when the rule's flags say so. Texts come from the string table.

#include <cstdint>
#include <string>

std::string PageRuleTypeText(std::uint32_t flags);
