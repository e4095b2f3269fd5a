/*
 * Builds, evaluates, prints and archives a sequence of operands and operators. Evaluate reads the
 * verdicts already stored in the referenced rules, so those must be up to date first, and
 * GetResultRow reports what the last Evaluate or load left in m_nStatus. After loading, operands
 * are only identities: ResolveOperands has to run before Evaluate, UsesRule or GetText can see the
 * rules. Operands are not owned, so the referenced rules must outlive their use here.
 */
#include "CompoundExpression.h"

#include "AssertionNodeList.h"
#include "framework/Archive.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

// The truth of a page rule as an operand of a compound rule.
bool OperandValue(const CAssertionNode* rule)
{
    // A missing rule, such as an operand not yet resolved, counts as false.
    if (!rule)
        return false;
    // A site-wide rule is judged by its failure count alone; its m_nStatus plays no part.
    if (rule->m_nFlags & CAssertionNode::kSiteWide)
        return rule->m_nFailures == 0;
    return rule->m_nStatus == CAssertionNode::kPassed;
}

}  // namespace

CCompoundExpression::Element CCompoundExpression::Element::Operator(std::int32_t code)
{
    Element element;
    element.m_nType = CExpressionElement::kOperatorElement;
    element.m_pOperator = std::make_unique<CExpressionOperator>(code);
    return element;
}

CCompoundExpression::Element CCompoundExpression::Element::Operand(CExpressionElement& operand)
{
    // Both the type number and the run-time class are checked, since the number is a plain field
    // that need not match the class.
    if (operand.m_nElementType == CExpressionElement::kOperatorElement || operand.IsKindOf(FW_CLASS_OF(CExpressionOperator)))
        throw std::invalid_argument("an operator is not an operand of a compound rule");
    Element element;
    element.m_nType = operand.m_nElementType;
    element.m_pOperand = &operand;
    return element;
}

CCompoundExpression::Element CCompoundExpression::Element::StoredOperand(std::int32_t elementType,
                                                                         std::uint32_t identity)
{
    if (elementType == CExpressionElement::kOperatorElement)
        throw std::invalid_argument("an operator is not an operand of a compound rule");
    // The type is kept with the identity so that ResolveOperands can reject an object of another
    // type.
    Element element;
    element.m_nType = elementType;
    element.m_nStoredId = identity;
    return element;
}

CCompoundExpression::Element::Element(const Element& other)
    : m_nType(other.m_nType),
      m_pOperator(other.m_pOperator ? std::make_unique<CExpressionOperator>(*other.m_pOperator) : nullptr),
      m_pOperand(other.m_pOperand),
      m_nStoredId(other.m_nStoredId)
{
}

CCompoundExpression::Element& CCompoundExpression::Element::operator=(const Element& other)
{
    if (this != &other) {
        // The copy may throw while allocating the operator; made first, it leaves this element
        // unchanged in that case, and the move cannot throw.
        Element copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CCompoundExpression::Element::~Element() = default;

CAssertionNode* CCompoundExpression::Element::GetRule() const
{
    if (m_nType != CExpressionElement::kRuleElement)
        return nullptr;
    return CAssertionNodeList::RuleOf(m_pOperand);
}

bool CCompoundExpression::UsesRule(std::string_view name) const
{
    return std::ranges::any_of(m_Elements, [name](const Element& element) {
        const CAssertionNode* rule = element.GetRule();
        return rule && rule->m_sName == name;
    });
}

bool CCompoundExpression::IsEqual(const CCompoundExpression& other) const
{
    if (m_Elements.size() != other.m_Elements.size())
        return false;
    for (std::size_t i = 0; i < m_Elements.size(); ++i) {
        const Element& a = m_Elements[i];
        const Element& b = other.m_Elements[i];
        // Once the types match, only operators and page rules are compared further; plain elements
        // match on type alone.
        if (a.Type() != b.Type())
            return false;
        if (a.Type() == CExpressionElement::kOperatorElement) {
            if (a.GetOperator()->m_nOperator != b.GetOperator()->m_nOperator)
                return false;
        } else if (a.Type() == CExpressionElement::kRuleElement) {
            const CAssertionNode* ruleA = a.GetRule();
            const CAssertionNode* ruleB = b.GetRule();
            if (ruleA && ruleB) {
                if (!ruleA->IsEqual(*ruleB))
                    return false;
            } else if (ruleA || ruleB || a.GetOperand() != b.GetOperand() ||
                       a.StoredIdentity() != b.StoredIdentity()) {
                // Operands that cannot be read as rules are equal only as the same reference.
                return false;
            }
        }
    }
    return true;
}

void CCompoundExpression::Evaluate()
{
    // Worked example: for A OR B AND C with A true, B and C false, the running value goes true,
    // true, false, so the status is 1. With AND binding tighter the result would have been true.
    bool running = false;
    std::optional<std::int32_t> pending;
    for (const Element& element : m_Elements) {
        if (element.Type() == CExpressionElement::kOperatorElement) {
            // A second operator in a row replaces the first, so only the one nearest the next rule
            // counts.
            pending = element.GetOperator()->m_nOperator;
            continue;
        }
        // A plain element is skipped without using up the pending operator, which then applies to
        // the next rule.
        if (element.Type() != CExpressionElement::kRuleElement)
            continue;
        const bool value = OperandValue(element.GetRule());
        // Without an operator the value replaces the running one, which is how the first rule
        // starts the chain. A leading AND instead joins the initial false and gives false.
        if (!pending || *pending == CExpressionOperator::kNoOperator)
            running = value;
        else if (*pending == CExpressionOperator::kAnd)
            running = running && value;
        else if (*pending == CExpressionOperator::kOr)
            running = running || value;
        // Any other code leaves the running value as it is.
        pending.reset();
    }
    m_nStatus = running ? CAssertionNode::kPassed : CAssertionNode::kFailed;
}

std::string CCompoundExpression::GetText() const
{
    // Rules A and B joined by AND give "A AND B " with the blank at the end. Unresolved operands,
    // plain elements and other operator codes add nothing.
    std::string text;
    for (const Element& element : m_Elements) {
        if (element.Type() == CExpressionElement::kOperatorElement) {
            const std::int32_t code = element.GetOperator()->m_nOperator;
            if (code == CExpressionOperator::kAnd)
                text += "AND ";
            else if (code == CExpressionOperator::kOr)
                text += "OR ";
        } else if (const CAssertionNode* rule = element.GetRule()) {
            text += rule->m_sName;
            text += ' ';
        }
    }
    return text;
}

CCompoundResult CCompoundExpression::GetResultRow() const
{
    // Any status but kPassed reads "fail", including kNotEvaluated.
    return {m_sName, GetText(), m_nStatus == CAssertionNode::kPassed ? "pass" : "fail"};
}

void CCompoundExpression::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        if (m_Elements.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw CArchiveException(CArchiveException::generic);
        ar << static_cast<std::int32_t>(m_Elements.size());
        for (Element& element : m_Elements) {
            ar << element.Type();
            if (CExpressionOperator* op = element.GetOperator()) {
                op->Serialize(ar);
            } else {
                // The identity is that of the whole object, whichever base the writer of the
                // rules themselves passes. An operand never resolved has no identity in this
                // archive: 0 stands for none.
                const CExpressionElement* operand = element.GetOperand();
                ar << (operand ? ar.IdOfObject(dynamic_cast<const void*>(operand)) : std::uint32_t{0});
            }
        }
        ar << m_sName << m_nStatus;
        return;
    }

    std::int32_t count = 0;
    ar >> count;
    if (count < 0)
        throw CArchiveException(CArchiveException::generic);
    // Elements are collected aside and moved in last, so an exception while reading leaves
    // m_Elements as it was.
    std::vector<Element> elements;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t type = 0;
        ar >> type;
        if (type == CExpressionElement::kOperatorElement) {
            // The code given here is a placeholder; the operator must exist before its own
            // Serialize can load it.
            Element element = Element::Operator(CExpressionOperator::kNoOperator);
            element.GetOperator()->Serialize(ar);
            elements.push_back(std::move(element));
        } else {
            std::uint32_t identity = 0;
            ar >> identity;
            elements.push_back(Element::StoredOperand(type, identity));
        }
    }
    ar >> m_sName >> m_nStatus;
    m_Elements = std::move(elements);
}

std::size_t CCompoundExpression::ResolveOperands(const IdentityLookup& lookup)
{
    const auto before = m_Elements.size();
    std::erase_if(m_Elements, [&lookup](Element& element) {
        if (element.IsResolved())
            return false;
        // An empty lookup finds nothing, so every unresolved operand is then dropped.
        CExpressionElement* operand = lookup ? lookup(element.StoredIdentity()) : nullptr;
        // The class test also keeps Element::Operand below from throwing for an operator object
        // that carries another type number.
        if (!operand || operand->m_nElementType != element.Type() ||
            operand->IsKindOf(FW_CLASS_OF(CExpressionOperator)))
            return true;
        element = Element::Operand(*operand);
        return false;
    });
    // Operators next to a dropped operand stay. If X goes from A AND X OR B, the elements left are
    // A, AND, OR, B, and Evaluate takes them as A OR B.
    return before - m_Elements.size();
}
