#pragma once

// The compound page rules of a site, in insertion order.

#include "CompoundExpression.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CArchive;

class CCompoundExpressionArray {
public:
    using Records = std::vector<CCompoundExpression>;
    using iterator = Records::iterator;
    using const_iterator = Records::const_iterator;

    // Which records SelectByStatus copies.
    enum Selector : int {
        kSelectPassed = 0,
        kSelectFailed = 1,
        kSelectAll = 2,
    };

    void Add(CCompoundExpression rule) { m_records.push_back(std::move(rule)); }

    // The first record with exactly this name, or end().
    iterator FindByName(std::string_view name);
    const_iterator FindByName(std::string_view name) const;
    // The first record equal to rule (CCompoundExpression::IsEqual), or end().
    iterator FindEqual(const CCompoundExpression& rule);
    const_iterator FindEqual(const CCompoundExpression& rule) const;
    // The name of the first compound rule that uses the page rule named ruleName (exact
    // comparison); false, with name empty, when none does.
    bool FindRuleUsing(std::string_view ruleName, std::string& name) const;
    // Appends copies of the passed (selector 0), failed (1) or all (2) records to target;
    // any other selector appends nothing.
    void SelectByStatus(CCompoundExpressionArray& target, int selector) const;
    // Removes every record with its operators.
    void Clear() { m_records.clear(); }

    // Resolves the stored operand identities of every record (CCompoundExpression::
    // ResolveOperands); returns the number of operands dropped.
    std::size_t ResolveOperands(const CCompoundExpression::IdentityLookup& lookup);

    // A 32-bit count, then each record. Loading appends the records read to the array.
    void Serialize(CArchive& ar);

    std::size_t GetSize() const { return m_records.size(); }
    bool IsEmpty() const { return m_records.empty(); }
    CCompoundExpression& operator[](std::size_t index) { return m_records[index]; }
    const CCompoundExpression& operator[](std::size_t index) const { return m_records[index]; }
    iterator begin() { return m_records.begin(); }
    iterator end() { return m_records.end(); }
    const_iterator begin() const { return m_records.begin(); }
    const_iterator end() const { return m_records.end(); }

private:
    Records m_records;
};
