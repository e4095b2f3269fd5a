// The web-service rule text of the scan parameters on any bytes. Every record becomes a rule
// or is left out, no field of a rule holds a separator, and the rules written back as the
// parameter writer joins them read again to the same rules with nothing left out (unless a
// field ends with CR, which the joined form cannot hold: CR and the next FF mark a record).

#include "FuzzSupport.h"
#include "WebServiceRuleTexts.h"

#include <string>
#include <string_view>

namespace {

std::string joined(const WebServiceAssertionList& rules)
{
    std::string text;
    for (const auto& rule : rules.rules())
        text += "\r\f" + rule->m_sName + '\f' + rule->m_sService + '\f' + rule->m_sMethod + '\f' + rule->m_sQuery +
                '\f' + rule->m_sExpected + '\f';
    return text;
}

std::size_t recordsOf(std::string_view text)
{
    std::size_t count = 0;
    for (auto at = text.find("\r\f"); at != std::string_view::npos; at = text.find("\r\f", at + 2))
        ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::textOf(data, size);
    const CParsedWebServiceRules parsed = ParseWebServiceRuleText(input);
    fuzz::check(parsed.m_Rules.size() + parsed.m_nSkipped == recordsOf(input), "every record is a rule or left out",
                input);
    bool representable = true;
    for (const auto& rule : parsed.m_Rules.rules()) {
        for (const std::string* field :
             {&rule->m_sName, &rule->m_sService, &rule->m_sMethod, &rule->m_sQuery, &rule->m_sExpected}) {
            fuzz::check(field->find('\f') == std::string::npos, "no field holds a separator", input, *field);
            representable = representable && (field->empty() || field->back() != '\r');
        }
        fuzz::check(rule->m_nOutcome == CWebServiceAssertion::kNotRun, "a parsed rule has not run", input);
    }
    if (!representable)
        return 0;

    const std::string written = joined(parsed.m_Rules);
    const CParsedWebServiceRules again = ParseWebServiceRuleText(written);
    fuzz::check(again.m_nSkipped == 0 && joined(again.m_Rules) == written, "written rules read back equal", input,
                written);
    return 0;
}
