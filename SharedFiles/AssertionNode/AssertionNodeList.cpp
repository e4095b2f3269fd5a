/*
 * Keeps an ordered list of raw element pointers and finds, deletes and archives the page rules
 * among them. RuleOf decides what counts as a page rule for the searches, while DeleteAll goes by
 * the element type alone. Loading empties the list through DeleteAll and then fills it with newly
 * created rules, whose later deletion depends on the owner flag or another DeleteAll call.
 */
#include "AssertionNodeList.h"

#include "VarloRunTime.h"
#include "framework/Archive.h"

#include <algorithm>
#include <cstdint>
#include <limits>

FW_IMPLEMENT_SERIAL(CAssertionNodeList, CObject, 1)

CAssertionNodeList::~CAssertionNodeList()
{
    if (m_bOwner)
        DeleteAll();
}

bool CAssertionNodeList::Remove(const CExpressionElement* element)
{
    auto found = std::ranges::find(m_elements, element);
    if (found == m_elements.end())
        return false;
    // Only this first occurrence goes; a second entry for the same element stays.
    m_elements.erase(found);
    return true;
}

void CAssertionNodeList::DeleteAll()
{
    for (CExpressionElement* element : m_elements) {
        // The type is read through the pointer, so listed elements of other types must also still
        // be alive here.
        if (element && element->m_nElementType == CExpressionElement::kRuleElement)
            delete element;
    }
    m_elements.clear();
}

CAssertionNode* CAssertionNodeList::RuleOf(CExpressionElement* element)
{
    if (!element || element->m_nElementType != CExpressionElement::kRuleElement)
        return nullptr;
    // The type number alone does not prove the class, so the cast gives null for a type 0 element
    // that is no CAssertionNode.
    return dynamic_cast<CAssertionNode*>(element);
}

const CAssertionNode* CAssertionNodeList::RuleOf(const CExpressionElement* element)
{
    if (!element || element->m_nElementType != CExpressionElement::kRuleElement)
        return nullptr;
    return dynamic_cast<const CAssertionNode*>(element);
}

namespace {

auto EqualTo(const CAssertionNode& rule)
{
    // The rule is held by reference, so the predicate must not outlive it.
    return [&rule](const CExpressionElement* element) {
        const CAssertionNode* candidate = CAssertionNodeList::RuleOf(element);
        return candidate && candidate->IsEqual(rule);
    };
}

}  // namespace

CAssertionNodeList::iterator CAssertionNodeList::FindEqual(const CAssertionNode& rule)
{
    return std::ranges::find_if(m_elements, EqualTo(rule));
}

CAssertionNodeList::const_iterator CAssertionNodeList::FindEqual(const CAssertionNode& rule) const
{
    return std::ranges::find_if(m_elements, EqualTo(rule));
}

void CAssertionNodeList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        if (m_elements.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw CArchiveException(CArchiveException::generic);
        ar << static_cast<std::int32_t>(m_elements.size());
        for (CExpressionElement* element : m_elements) {
            if (!element)
                throw CArchiveException(CArchiveException::generic);
            element->Serialize(ar);
        }
        return;
    }

    if (!m_elements.empty()) {
        RuntimeTrace(crGeneral2, "Deleting in CAssertionNodeList::Serialize()\nFile: %s\nLine: %d", "AssertionNode",
                     __LINE__);
        DeleteAll();
    }
    std::int32_t count = 0;
    ar >> count;
    if (count < 0)
        throw CArchiveException(CArchiveException::generic);
    for (std::int32_t i = 0; i < count; ++i) {
        // The unique_ptr frees a rule whose Serialize throws; rules read before it are already in
        // the list and stay there.
        auto rule = std::make_unique<CAssertionNode>();
        rule->Serialize(ar);
        AddTail(std::move(rule));
    }
}
