/*
 * Searches, filters, resolves and archives a list of compound rules kept in insertion order. The
 * lookups walk the vector from the front and stop at the first match, so among records with the
 * same name the earliest one wins. The iterators they return point into the vector and become
 * invalid once an added record makes it reallocate. Serialize does not call ResolveOperands;
 * turning the stored operand identities into operands is a separate step for the caller.
 */
#include "CompoundExpressionArray.h"

#include "framework/Archive.h"

#include <algorithm>
#include <cstdint>
#include <limits>

CCompoundExpressionArray::iterator CCompoundExpressionArray::FindByName(std::string_view name)
{
    return std::ranges::find_if(m_records, [name](const CCompoundExpression& rule) { return rule.m_sName == name; });
}

CCompoundExpressionArray::const_iterator CCompoundExpressionArray::FindByName(std::string_view name) const
{
    return std::ranges::find_if(m_records, [name](const CCompoundExpression& rule) { return rule.m_sName == name; });
}

CCompoundExpressionArray::iterator CCompoundExpressionArray::FindEqual(const CCompoundExpression& rule)
{
    return std::ranges::find_if(m_records, [&rule](const CCompoundExpression& record) { return record.IsEqual(rule); });
}

CCompoundExpressionArray::const_iterator CCompoundExpressionArray::FindEqual(const CCompoundExpression& rule) const
{
    return std::ranges::find_if(m_records, [&rule](const CCompoundExpression& record) { return record.IsEqual(rule); });
}

bool CCompoundExpressionArray::FindRuleUsing(std::string_view ruleName, std::string& name) const
{
    name.clear();
    auto found = std::ranges::find_if(m_records, [ruleName](const CCompoundExpression& rule) {
        return rule.UsesRule(ruleName);
    });
    if (found == m_records.end())
        return false;
    name = found->m_sName;
    return true;
}

// The target is not cleared first: selecting 0 and then 1 into the same array gives the passed
// records followed by the failed ones. A record with any other status is copied only by selector
// 2.
void CCompoundExpressionArray::SelectByStatus(CCompoundExpressionArray& target, int selector) const
{
    if (&target == this) {
        // Appending to the array being walked: select from a copy.
        Records copy = m_records;
        CCompoundExpressionArray source;
        source.m_records = std::move(copy);
        // This recurses only once, since target is now a different object from source.
        source.SelectByStatus(target, selector);
        return;
    }
    for (const CCompoundExpression& rule : m_records) {
        const bool selected = (selector == kSelectPassed && rule.m_nStatus == CAssertionNode::kPassed) ||
                              (selector == kSelectFailed && rule.m_nStatus == CAssertionNode::kFailed) ||
                              selector == kSelectAll;
        if (selected)
            target.Add(rule);
    }
}

std::size_t CCompoundExpressionArray::ResolveOperands(const CCompoundExpression::IdentityLookup& lookup)
{
    std::size_t dropped = 0;
    for (CCompoundExpression& rule : m_records)
        dropped += rule.ResolveOperands(lookup);
    return dropped;
}

void CCompoundExpressionArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The count is stored as a signed 32-bit number, so a larger size is refused before
        // anything is written.
        if (m_records.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw CArchiveException(CArchiveException::generic);
        ar << static_cast<std::int32_t>(m_records.size());
        for (CCompoundExpression& rule : m_records)
            rule.Serialize(ar);
        return;
    }

    std::int32_t count = 0;
    ar >> count;
    if (count < 0)
        throw CArchiveException(CArchiveException::generic);
    // No space is reserved from the count, so memory grows only with records actually read. If a
    // record throws, those appended before it stay in the array.
    for (std::int32_t i = 0; i < count; ++i) {
        CCompoundExpression rule;
        rule.Serialize(ar);
        m_records.push_back(std::move(rule));
    }
}
