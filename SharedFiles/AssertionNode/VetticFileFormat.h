#pragma once

// Reading, writing and naming of single page-rule files, shared by the page-rule file
// functions and the page-rule file index.

#include "AssertionNodeList.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vettic_files {

// A line of a page-rule file holds at most this many characters.
inline constexpr std::size_t kLineLimit = 4095;
// FindVetticFileForPage compares first lines of at most this many characters.
inline constexpr std::size_t kShortLineLimit = 2047;

struct StoredRule {
    std::uint32_t flags = 0;
    std::string target;
};

struct RuleFile {
    std::string pageKey;  // the first line
    std::vector<StoredRule> rules;
};

// The number suffix of a file name: ".000" to ".999", then ".1000" and on.
std::string NumberSuffix(int number);
// The number in a file name's suffix when it is written as NumberSuffix writes it;
// -1 otherwise. stem receives the name before the suffix.
int ParseNumberedName(std::string_view fileName, std::string& stem);

// Reads a page-rule file; false when it cannot be opened. firstLineLimit bounds the page
// key line; withRules false stops after it.
bool ReadRuleFile(const std::string& path, std::size_t firstLineLimit, bool withRules, RuleFile& file);

// New page rules at the tail of the list.
void AppendRules(const std::vector<StoredRule>& stored, CAssertionNodeList& rules);

// True for a name usable as one file name: not empty, not "." or "..", at most 255
// bytes, no "/" and no control characters.
bool IsPlainFileName(std::string_view name);

}  // namespace vettic_files
