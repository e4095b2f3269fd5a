/*
 * Turns the joined rule text into a rule list. Each record with enough separators is cut into five
 * fields, which become a rule at the end of the list, so text order is kept. A malformed record is
 * counted and traced, and the loop goes on with the next.
 */
#include "WebServiceRuleTexts.h"

#include "RuleTextRecords.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <array>
#include <string>

CParsedWebServiceRules ParseWebServiceRuleText(std::string_view text)
{
    CParsedWebServiceRules result;
    for (std::string_view record : SplitRuleRecords(text)) {
        // Four separators make the five fields; the writer also ends the last one with FF.
        if (std::count(record.begin(), record.end(), '\f') < 4) {
            ++result.m_nSkipped;
            RuntimeTrace(crGeneral2, "Malformed web-service page rule left out: %.*s", static_cast<int>(record.size()),
                         record.data());
            continue;
        }
        // Each NextRuleField call continues on what the last one left in rest, so the order of
        // calls decides which field is which.
        std::string_view rest = record;
        std::array<std::string, 5> fields;
        for (std::string& field : fields)
            field = NextRuleField(rest);
        result.m_Rules.Add(WebServiceRuleOfFields(std::move(fields)));
    }
    return result;
}

std::unique_ptr<CWebServiceAssertion> WebServiceRuleOfFields(std::array<std::string, 5> fields)
{
    auto rule = std::make_unique<CWebServiceAssertion>();
    rule->m_sName = std::move(fields[0]);
    rule->m_sService = std::move(fields[1]);
    rule->m_sMethod = std::move(fields[2]);
    rule->m_sQuery = std::move(fields[3]);
    rule->m_sExpected = std::move(fields[4]);
    return rule;
}
