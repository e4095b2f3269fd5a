// Parsing the joined page-rule texts of the scan parameters into rule objects.

#include "PageRuleTexts.h"

#include "RuleTextRecords.h"
#include "UriText.h"
#include "VarloRunTime.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// The fields of a record one by one; running out of fields is a malformed record.
class FieldReader {
public:
    explicit FieldReader(std::string_view record) : m_rest(record), m_more(true) {}

    bool more() const { return m_more; }

    std::optional<std::string> next()
    {
        if (!m_more)
            return std::nullopt;
        m_more = m_rest.find('\f') != std::string_view::npos;
        return NextRuleField(m_rest);
    }

private:
    std::string_view m_rest;
    bool m_more;
};

std::optional<std::uint32_t> flagsOf(const std::string& field)
{
    std::uint32_t flags = 0;
    const char* end = field.data() + field.size();
    const auto [at, error] = std::from_chars(field.data(), end, flags);
    if (field.empty() || error != std::errc() || at != end || (flags & ~CAssertionNode::kKnownFlags) != 0)
        return std::nullopt;
    return flags;
}

// One rule from the next fields: name, flags, value and, unless site-wide, the page (with
// pageAlways, a site-wide rule's page field is there too and ignored). The value is lowered
// unless the rule is case-sensitive.
std::unique_ptr<CAssertionNode> readRule(FieldReader& fields, bool pageAlways = false)
{
    const auto name = fields.next();
    const auto flagsText = fields.next();
    const auto value = fields.next();
    if (!value)
        return nullptr;
    const auto flags = flagsOf(*flagsText);
    if (!flags)
        return nullptr;
    auto rule = std::make_unique<CAssertionNode>();
    rule->m_sName = *name;
    rule->m_nFlags = *flags;
    rule->m_sTarget = *value;
    if ((rule->m_nFlags & CAssertionNode::kCaseSensitive) == 0)
        uri_text::lowerAsciiInPlace(rule->m_sTarget);
    if ((rule->m_nFlags & CAssertionNode::kSiteWide) == 0 || pageAlways) {
        const auto page = fields.next();
        if (!page)
            return nullptr;
        if ((rule->m_nFlags & CAssertionNode::kSiteWide) == 0)
            rule->m_sPage = *page;
    }
    return rule;
}

// The members and operators of one compound record, read whole; false when it is malformed.
// A field separator that ends the record (the parameter XML writes one after every field)
// is no further field.
bool readCompound(std::string_view record, bool pageAlways, std::string& name,
                  std::vector<std::unique_ptr<CAssertionNode>>& members, std::vector<std::int32_t>& operators)
{
    members.clear();
    operators.clear();
    FieldReader fields(record);
    name = *fields.next();
    for (;;) {
        auto member = readRule(fields, pageAlways);
        if (!member)
            return false;
        members.push_back(std::move(member));
        if (!fields.more())
            return true;
        const auto op = fields.next();
        if (op->empty() && !fields.more())
            return true;
        operators.push_back(uri_text::equalsNoCase(*op, "AND") ? CExpressionOperator::kAnd : CExpressionOperator::kOr);
    }
}

// The rule result already holds equal to rule, or rule itself, now held by result.
CAssertionNode& keep(std::unique_ptr<CAssertionNode> rule, CParsedPageRules& result)
{
    for (const auto& known : result.m_Rules)
        if (known->IsEqual(*rule))
            return *known;
    result.m_Rules.push_back(std::move(rule));
    return *result.m_Rules.back();
}

void skip(CParsedPageRules& result, const char* kind, std::string_view record)
{
    ++result.m_nSkipped;
    RuntimeTrace(crGeneral2, "Malformed %s page rule left out: %.*s", kind, static_cast<int>(record.size()),
                 record.data());
}

}  // namespace

void ParseSinglePageRules(std::string_view text, CParsedPageRules& result)
{
    for (std::string_view record : SplitRuleRecords(text)) {
        FieldReader fields(record);
        auto rule = readRule(fields);
        if (!rule) {
            skip(result, "single", record);
            continue;
        }
        keep(std::move(rule), result);
    }
}

void ParseCompoundPageRules(std::string_view text, CParsedPageRules& result)
{
    for (std::string_view record : SplitRuleRecords(text)) {
        // The whole record is read before any of its rules is kept, so a malformed record
        // leaves no member behind. Site-wide members have no page field; the parameter XML
        // gives every member one, so a record that does not read the first way is read
        // that way.
        std::string name;
        std::vector<std::unique_ptr<CAssertionNode>> members;
        std::vector<std::int32_t> operators;
        if (!readCompound(record, false, name, members, operators) &&
            !readCompound(record, true, name, members, operators)) {
            skip(result, "compound", record);
            continue;
        }
        CCompoundExpression compound(name);
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i > 0)
                compound.AddOperator(operators[i - 1]);
            compound.AddOperand(keep(std::move(members[i]), result));
        }
        result.m_Compounds.push_back(std::move(compound));
    }
}

CParsedPageRules ParsePageRuleTexts(std::string_view singleRules, std::string_view compoundRules)
{
    CParsedPageRules result;
    ParseCompoundPageRules(compoundRules, result);
    ParseSinglePageRules(singleRules, result);
    return result;
}
