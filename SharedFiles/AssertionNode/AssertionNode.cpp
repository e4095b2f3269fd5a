/*
 * Copies, compares and archives a page rule. Copying and both comparisons touch only this class's
 * own fields, while archiving also runs the base class's Serialize when a key block is present.
 * The schema key at the start of a record decides which fields follow, so writing and reading must
 * keep the same field order.
 */
#include "AssertionNode.h"

#include "framework/Archive.h"
#include "framework/SchemaKeyBlock.h"

#include <algorithm>

FW_IMPLEMENT_SERIAL(CAssertionNode, CExpressionElement, 1)

namespace {

constexpr std::string_view kNewestKey = "assertion2";
// The index of a key is the layout number Serialize tests: 0 reads name and page, 1 reads the name
// only. Moving an entry changes how stored records are read.
constexpr std::string_view kKeys[] = {kNewestKey, "assertion1"};

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

}  // namespace

CAssertionNode::CAssertionNode() : CExpressionElement(kRuleElement) {}

CAssertionNode::CAssertionNode(const CAssertionNode& other) : CExpressionElement(kRuleElement)
{
    *this = other;
}

CAssertionNode& CAssertionNode::operator=(const CAssertionNode& other)
{
    // The base class is not assigned, so the target keeps its own element type.
    m_sName = other.m_sName;
    m_sTarget = other.m_sTarget;
    m_sPage = other.m_sPage;
    m_nFlags = other.m_nFlags;
    m_nStatus = other.m_nStatus;
    m_nFailures = other.m_nFailures;
    return *this;
}

bool CAssertionNode::IsEqual(const CAssertionNode& other) const
{
    return m_sName == other.m_sName && m_nFlags == other.m_nFlags && m_sTarget == other.m_sTarget &&
           m_sPage == other.m_sPage;
}

bool CAssertionNode::IsSameRule(const CAssertionNode& other) const
{
    return EqualNoCase(m_sName, other.m_sName) && m_sTarget == other.m_sTarget && m_nFlags == other.m_nFlags;
}

void CAssertionNode::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteSchemaKeyBlock(ar, kNewestKey, kSiteModelKeyWidth);
        CExpressionElement::Serialize(ar);
        ar << m_nFlags << m_sTarget << m_nStatus << m_nFailures << m_sName << m_sPage;
        return;
    }

    const int layout = ReadSchemaKeyBlock(ar, kKeys, kSiteModelKeyWidth);
    if (layout >= 0) {
        CExpressionElement::Serialize(ar);
        // A page rule is always stored as one; another type here is a damaged record, and
        // a rule list would not treat (nor delete) the object as its page rule.
        if (m_nElementType != kRuleElement)
            throw CArchiveException(CArchiveException::generic);
    }
    ar >> m_nFlags >> m_sTarget >> m_nStatus >> m_nFailures;
    // Older layouts lack one or both of these texts, so an object that is loaded again must not
    // keep its previous ones.
    m_sName.clear();
    m_sPage.clear();
    if (layout >= 0)
        ar >> m_sName;
    if (layout == 0)
        ar >> m_sPage;
}
