#pragma once

// The page rules a scan's parameters carry as joined texts, parsed into rule objects when a
// scan starts.
//
// A single rule is the fields name, flags (decimal), value and, unless the flags mark it
// site-wide, the page. A compound rule is its name, a member rule written the same way and
// then, for each further member, an operator field ("AND" in any case; any other text is
// OR) followed by the member. A record that does not hold a whole rule (missing fields,
// flags that are no decimal number or carry a bit no rule kind knows) is left out with a
// trace; it never changes how the next record is read.

#include "AssertionNode.h"
#include "CompoundExpression.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

struct CParsedPageRules {
    // Every distinct rule in the order it was first met; a page rule holds its page in
    // m_sPage, a site-wide rule (CAssertionNode::kSiteWide) has none. A rule written twice,
    // alone or as a member, is one object.
    std::vector<std::unique_ptr<CAssertionNode>> m_Rules;
    // The compound rules, not yet evaluated; their operands point into m_Rules.
    std::vector<CCompoundExpression> m_Compounds;
    // Records left out as malformed.
    std::size_t m_nSkipped = 0;
};

// Parses the compound rules first, then the single rules, as the scan start files them.
CParsedPageRules ParsePageRuleTexts(std::string_view singleRules, std::string_view compoundRules);

// Each adds the rules of one text to result, sharing the rules result already holds.
void ParseSinglePageRules(std::string_view text, CParsedPageRules& result);
void ParseCompoundPageRules(std::string_view text, CParsedPageRules& result);
