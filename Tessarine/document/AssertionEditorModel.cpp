/*
 * Turns the stored text of page rules and compound rules into indexed lists, lets the user build
 * one expression from them and writes the compound rules back as text. Construction reads the page
 * rules first, then the compound rules, and sends both through KeepRule, so equal rules share one
 * index. Editing calls change the expression, and the available list is kept to the rules it does
 * not use. Save checks the expression and moves it into the compound list, from which CompoundText
 * builds its result.
 */
#include "AssertionEditorModel.h"

#include "RuleTextRecords.h"

#include <algorithm>
#include <charconv>

namespace {

// The fields of a record; the FF that ends its last field opens no further one.
std::vector<std::string> FieldsOf(std::string_view record)
{
    std::vector<std::string> fields;
    // The loop ends because NextRuleField shortens this local view as it takes each field.
    while (!record.empty())
        fields.push_back(NextRuleField(record));
    return fields;
}

std::optional<std::uint32_t> TypeOf(const std::string& field)
{
    std::uint32_t type = 0;
    const char* end = field.data() + field.size();
    const auto [at, error] = std::from_chars(field.data(), end, type);
    // The whole field must be a decimal number: "12a" stops short of the end, "-1" is invalid for
    // an unsigned type, and a value above 32 bits sets the error.
    if (field.empty() || error != std::errc() || at != end)
        return std::nullopt;
    return type;
}

std::optional<int> OperatorOf(std::string text)
{
    // Any letter case is accepted. The cast to unsigned char matters because toupper is undefined
    // for negative char values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (text == "AND")
        return CAssertionEditorModel::kAnd;
    if (text == "OR")
        return CAssertionEditorModel::kOr;
    return std::nullopt;
}

const char* OperatorText(int op)
{
    return op == CAssertionEditorModel::kAnd ? "AND" : "OR";
}

}  // namespace

CAssertionEditorModel::CAssertionEditorModel(std::string_view pageRuleText, std::string_view compoundText)
{
    for (const std::string_view record : SplitRuleRecords(pageRuleText)) {
        const std::vector<std::string> fields = FieldsOf(record);
        // Name, type and value are required; a shorter record is skipped. The fourth field is
        // optional here, unlike in a compound rule.
        if (fields.size() < 3)
            continue;
        const std::optional<std::uint32_t> type = TypeOf(fields[1]);
        if (!type)
            continue;
        PageRule rule {fields[0], *type, fields[2], {}};
        // A type with the 0x4000 bit, such as 16385, drops any fourth field, so site-wide rules
        // that differ only there compare equal.
        if ((*type & PageRule::kSiteWide) == 0 && fields.size() > 3)
            rule.applyTo = fields[3];
        KeepRule(rule, true);
    }
    for (const std::string_view record : SplitRuleRecords(compoundText))
        ReadCompound(record);
    // Both texts can add rules to m_order, so the available list is filled once both are read.
    RefillAvailable();
}

std::size_t CAssertionEditorModel::KeepRule(const PageRule& rule, bool atHead)
{
    // Equality covers all four fields. A known rule keeps its index and its place in the list.
    for (std::size_t i = 0; i < m_rules.size(); ++i) {
        if (m_rules[i] == rule)
            return i;
    }
    // Rules are only ever appended: elements, m_order and m_available hold indices that a removal
    // or a sort would break.
    m_rules.push_back(rule);
    const std::size_t index = m_rules.size() - 1;
    m_order.insert(atHead ? m_order.begin() : m_order.end(), index);
    return index;
}

void CAssertionEditorModel::ReadCompound(std::string_view record)
{
    Compound compound;
    compound.stored = std::string(record);
    const std::vector<std::string> fields = FieldsOf(record);
    compound.name = fields.empty() ? std::string() : fields[0];
    // name, then rule (four fields), then operator and rule for every further member.
    bool readable = fields.size() >= 5 && fields.size() % 5 == 0;
    std::vector<PageRule> members;
    std::vector<int> operators;
    // One rule makes 5 fields, two make 10. With 10, at takes the values 1 and 6: the operator
    // comes from field 5, and the second pass finds field 10 past the end and reads none.
    for (std::size_t at = 1; readable && at < fields.size(); at += 5) {
        const std::optional<std::uint32_t> type = TypeOf(fields[at + 1]);
        if (!type) {
            readable = false;
            break;
        }
        members.push_back({fields[at], *type, fields[at + 2], (*type & PageRule::kSiteWide) ? "" : fields[at + 3]});
        if (at + 4 < fields.size()) {
            const std::optional<int> op = OperatorOf(fields[at + 4]);
            if (!op)
                readable = false;
            else
                operators.push_back(*op);
        }
    }
    compound.readable = readable;
    // Rules are kept only after the whole record proved readable, so a broken record adds nothing
    // to the rule list.
    if (readable) {
        for (std::size_t i = 0; i < members.size(); ++i) {
            // There is one operator fewer than members; operator i - 1 stands before member i. The
            // unused rule index stays 0 so that elements compare equal.
            if (i > 0)
                compound.elements.push_back({true, operators[i - 1], 0});
            compound.elements.push_back({false, kAnd, KeepRule(members[i], true)});
        }
    }
    m_compounds.push_back(std::move(compound));
}

void CAssertionEditorModel::RefillAvailable()
{
    m_available.clear();
    // Walking m_order rather than appending puts a returned rule back in its former place.
    for (const std::size_t rule : m_order) {
        const bool used = std::any_of(m_expression.begin(), m_expression.end(),
                                      [&](const Element& e) { return !e.isOperator && e.rule == rule; });
        if (!used)
            m_available.push_back(rule);
    }
}

std::string CAssertionEditorModel::LineText(const Element& element) const
{
    return element.isOperator ? OperatorText(element.op) : m_rules[element.rule].name;
}

std::string CAssertionEditorModel::CompoundLabel(std::size_t index) const
{
    // The index is not checked here; it must be below the size of Compounds().
    const Compound& compound = m_compounds[index];
    return compound.readable ? compound.name : compound.name + " (unreadable)";
}

void CAssertionEditorModel::AddRule(std::size_t availableRow)
{
    if (availableRow >= m_available.size())
        return;
    m_expression.push_back({false, kAnd, m_available[availableRow]});
    // Erasing the one row keeps the order of the others, so no refill is needed.
    m_available.erase(m_available.begin() + static_cast<std::ptrdiff_t>(availableRow));
}

void CAssertionEditorModel::AddOperator(int op)
{
    // Operators may be added anywhere, even in a row; the alternation is checked only in Save.
    m_expression.push_back({true, op, 0});
}

void CAssertionEditorModel::Remove(std::size_t line)
{
    if (line >= m_expression.size())
        return;
    m_expression.erase(m_expression.begin() + static_cast<std::ptrdiff_t>(line));
    // The rule becomes available again only if no other line uses it, which can happen with a
    // compound rule that names it twice.
    RefillAvailable();
}

bool CAssertionEditorModel::MoveUp(std::size_t line)
{
    if (line == 0 || line >= m_expression.size())
        return false;
    std::swap(m_expression[line - 1], m_expression[line]);
    return true;
}

bool CAssertionEditorModel::MoveDown(std::size_t line)
{
    // Adding to line instead of subtracting from the size also covers an empty expression, where
    // size() - 1 would wrap around.
    if (line + 1 >= m_expression.size())
        return false;
    std::swap(m_expression[line], m_expression[line + 1]);
    return true;
}

void CAssertionEditorModel::Clear()
{
    m_expression.clear();
    name.clear();
    RefillAvailable();
}

bool CAssertionEditorModel::Edit(std::size_t compound)
{
    if (compound >= m_compounds.size() || !m_compounds[compound].readable)
        return false;
    // This is a copy that replaces the current expression; the compound rule itself stays as it is
    // until Save.
    m_expression = m_compounds[compound].elements;
    name = m_compounds[compound].name;
    RefillAvailable();
    return true;
}

CAssertionEditorModel::SaveResult CAssertionEditorModel::Save(bool replaceConfirmed)
{
    if (m_expression.empty())
        return SaveResult::kNothingToSave;
    if (name.empty())
        return SaveResult::kNameRequired;
    // The explicit length 3 is needed because the NUL would otherwise end the set of characters.
    if (name.find_first_of(std::string_view("\r\f\0", 3)) != std::string::npos)
        return SaveResult::kNameRefused;
    for (std::size_t line = 0; line < m_expression.size(); ++line) {
        const bool wantOperator = line % 2 == 1;
        if (m_expression[line].isOperator != wantOperator || (wantOperator && line + 1 == m_expression.size())) {
            m_badLine = line;
            return SaveResult::kBadAlternation;
        }
    }
    // Without a stored record, CompoundText writes this rule from its elements.
    Compound built {name, m_expression, true, std::nullopt};
    const auto same = std::find_if(m_compounds.begin(), m_compounds.end(),
                                   [&](const Compound& c) { return c.name == name; });
    // The name alone decides, so an unreadable rule of the same name can be replaced too.
    if (same != m_compounds.end()) {
        if (!replaceConfirmed)
            return SaveResult::kAskReplace;
        *same = std::move(built);
    } else {
        // Comparing indices is enough because KeepRule gives equal rules one index. Order counts:
        // "A AND B" is not "B AND A".
        const auto equal = std::find_if(m_compounds.begin(), m_compounds.end(), [&](const Compound& c) {
            return c.readable && c.elements == m_expression;
        });
        if (equal != m_compounds.end()) {
            m_duplicateName = equal->name;
            return SaveResult::kDuplicate;
        }
        m_compounds.push_back(std::move(built));
    }
    // Only a successful save empties the expression and the name; after any other result the user
    // can go on from them.
    Clear();
    return SaveResult::kSaved;
}

void CAssertionEditorModel::Delete(std::size_t compound)
{
    if (compound < m_compounds.size())
        m_compounds.erase(m_compounds.begin() + static_cast<std::ptrdiff_t>(compound));
}

std::string CAssertionEditorModel::CompoundText() const
{
    std::string text;
    for (const Compound& compound : m_compounds) {
        text += "\r\f";
        // A record not saved anew goes out unchanged, which is what preserves the unreadable ones.
        if (compound.stored) {
            text += *compound.stored;
            continue;
        }
        text += compound.name + "\f";
        for (const Element& element : compound.elements) {
            if (element.isOperator) {
                text += std::string(OperatorText(element.op)) + "\f";
                continue;
            }
            const PageRule& rule = m_rules[element.rule];
            // An empty applyTo still gets its FF, so every rule fills the four fields ReadCompound
            // counts on. Rule R of type 5 with value v and page p becomes R, 5, v, p, each ended
            // by FF.
            text += rule.name + "\f" + std::to_string(rule.type) + "\f" + rule.value + "\f" + rule.applyTo + "\f";
        }
    }
    return text;
}
