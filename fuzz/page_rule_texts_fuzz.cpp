// The page-rule texts of the scan parameters on any bytes: the input, cut at its first NUL,
// gives the single rules and the compound rules. Every kept rule is whole and distinct,
// compound rules alternate members held by the result with operators, and each record is
// read on its own: the whole text yields what its records yield one by one.

#include "FuzzSupport.h"
#include "PageRuleTexts.h"

#include <string>
#include <string_view>

namespace {

void checkShape(const CParsedPageRules& parsed, std::string_view input)
{
    for (std::size_t i = 0; i < parsed.m_Rules.size(); ++i) {
        const CAssertionNode& rule = *parsed.m_Rules[i];
        fuzz::check((rule.m_nFlags & CAssertionNode::kSiteWide) == 0 || rule.m_sPage.empty(),
                    "a site-wide rule has no page", input, rule.m_sName);
        for (std::size_t j = 0; j < i; ++j)
            fuzz::check(!parsed.m_Rules[j]->IsEqual(rule), "rules are distinct", input, rule.m_sName);
    }
    for (const CCompoundExpression& compound : parsed.m_Compounds) {
        const auto& elements = compound.m_Elements;
        fuzz::check(elements.size() % 2 == 1, "a compound rule ends with a member", input, compound.m_sName);
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (i % 2 == 1) {
                fuzz::check(elements[i].GetOperator() != nullptr, "members and operators alternate", input);
                continue;
            }
            bool held = false;
            for (const auto& rule : parsed.m_Rules)
                held = held || rule.get() == elements[i].GetRule();
            fuzz::check(held, "every member is a kept rule", input, compound.m_sName);
        }
    }
}

std::string describe(const CParsedPageRules& parsed)
{
    std::string text;
    for (const auto& rule : parsed.m_Rules)
        text += rule->m_sName + '\f' + std::to_string(rule->m_nFlags) + '\f' + rule->m_sTarget + '\f' +
                rule->m_sPage + '\n';
    for (const CCompoundExpression& compound : parsed.m_Compounds)
        text += compound.m_sName + ':' + std::to_string(compound.m_Elements.size()) + '\n';
    return text + std::to_string(parsed.m_nSkipped);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::textOf(data, size);
    const auto cut = input.find('\0');
    const std::string_view single = input.substr(0, cut);
    const std::string_view compound = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

    const CParsedPageRules parsed = ParsePageRuleTexts(single, compound);
    checkShape(parsed, input);

    // Record by record into one result: the same rules, compound rules and skipped records.
    CParsedPageRules stepwise;
    constexpr std::string_view kRecord = "\r\f";
    for (const auto& [text, compoundText] : {std::pair{compound, true}, std::pair{single, false}}) {
        for (auto at = text.find(kRecord); at != std::string_view::npos;) {
            const auto next = text.find(kRecord, at + kRecord.size());
            const std::string_view record = text.substr(at, next == std::string_view::npos ? next : next - at);
            if (compoundText)
                ParseCompoundPageRules(record, stepwise);
            else
                ParseSinglePageRules(record, stepwise);
            at = next;
        }
    }
    fuzz::check(describe(parsed) == describe(stepwise), "each record is read on its own", input,
                describe(parsed));
    return 0;
}
