#pragma once

// A compound page rule: named page rules joined by AND and OR, read left to right without
// precedence, with the verdict of its last evaluation.
//
// Operators belong to the compound rule (a copy of the rule gets its own operators);
// operands are references to rules owned elsewhere (the link graph). A loaded compound rule
// knows its operands only by the identities the archive stored until ResolveOperands
// replaces them by the loaded rules; an operand that is not resolved is never dereferenced.

#include "AssertionNode.h"
#include "ExpressionOperator.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CArchive;

// The report row of one compound rule.
struct CCompoundResult {
    std::string m_sName;
    std::string m_sText;
    std::string m_sResult;  // "pass" or "fail"
};

class CCompoundExpression {
public:
    // One element of a compound rule.
    class Element {
    public:
        // An operator owned by the element.
        static Element Operator(std::int32_t code);
        // A reference to an operand: a page rule (type 0) or a plain element (type 2).
        // Raises std::invalid_argument for an operator or an element of operator type.
        static Element Operand(CExpressionElement& operand);
        // An operand known only by the identity an archive stored for it.
        static Element StoredOperand(std::int32_t elementType, std::uint32_t identity);

        Element(const Element& other);
        Element& operator=(const Element& other);
        Element(Element&&) noexcept = default;
        Element& operator=(Element&&) noexcept = default;
        ~Element();

        std::int32_t Type() const { return m_nType; }
        // The operator of a type-1 element, else null.
        const CExpressionOperator* GetOperator() const { return m_pOperator.get(); }
        CExpressionOperator* GetOperator() { return m_pOperator.get(); }
        // The referenced operand, or null for an operator or an operand not yet resolved.
        CExpressionElement* GetOperand() const { return m_pOperand; }
        // The referenced operand when it is a page rule, else null.
        CAssertionNode* GetRule() const;
        // False for an operand still known only by its stored identity.
        bool IsResolved() const { return m_pOperator || m_pOperand; }
        std::uint32_t StoredIdentity() const { return m_nStoredId; }

    private:
        Element() = default;

        std::int32_t m_nType = CExpressionElement::kPlainElement;
        std::unique_ptr<CExpressionOperator> m_pOperator;
        CExpressionElement* m_pOperand = nullptr;
        std::uint32_t m_nStoredId = 0;
    };

    using IdentityLookup = std::function<CExpressionElement*(std::uint32_t identity)>;

    CCompoundExpression() = default;
    explicit CCompoundExpression(std::string name) : m_sName(std::move(name)) {}

    // Appends a reference to a rule (or plain element) held elsewhere.
    void AddOperand(CExpressionElement& operand) { m_Elements.push_back(Element::Operand(operand)); }
    // Appends an operator (CExpressionOperator::kAnd or kOr).
    void AddOperator(std::int32_t code) { m_Elements.push_back(Element::Operator(code)); }

    std::string GetName() const { return m_sName; }
    // True when a page-rule operand has exactly this name.
    bool UsesRule(std::string_view name) const;
    // Same number of elements and, position by position, the same element types, equal
    // rules (CAssertionNode::IsEqual) and equal operator codes.
    bool IsEqual(const CCompoundExpression& other) const;

    // Sets m_nStatus: left to right, a pending AND or OR joins the running value with the
    // next rule's value (a site-wide rule holds when no page fails it, any other rule when
    // it passed); 2 when the result is true, else 1. An empty rule fails.
    void Evaluate();
    // Each rule's name and each "AND" or "OR", every one followed by a blank.
    std::string GetText() const;
    CCompoundResult GetResultRow() const;

    // A 32-bit element count; per element its type and then the operator's archive form
    // or the 32-bit archive identity of the operand object (CArchive::IdOfObject of its
    // most-derived address, as dynamic_cast<const void*> gives it); the name; the status.
    // Loading replaces the elements; operands stay unresolved until ResolveOperands.
    void Serialize(CArchive& ar);
    // Replaces each unresolved operand by what lookup gives for its identity. An operand
    // whose identity gives nothing, or an element of another type than was stored, is
    // dropped; returns the number dropped.
    std::size_t ResolveOperands(const IdentityLookup& lookup);

    std::vector<Element> m_Elements;
    std::string m_sName;
    std::int32_t m_nStatus = CAssertionNode::kNotEvaluated;
};
