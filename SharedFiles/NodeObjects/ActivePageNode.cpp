/*
 * Holds a flag and an ordered list of texts that are copied, compared and archived together. The
 * archive form is the text count, the texts and then the flag, and reading must keep that order.
 */
#include "ActivePageNode.h"

#include "HelperSwitches.h"
#include "UrlText.h"
#include "framework/Archive.h"

FW_IMPLEMENT_SERIAL(CActivePageNode, CObject, 1)

namespace {

// Site maps up to this file version kept the texts with backslashes.
constexpr int kLastBackslashFileVersion = 2;

}  // namespace

CActivePageNode::CActivePageNode(const CActivePageNode& other)
    : CObject(other), m_nFlag(other.m_nFlag), m_lstStrings(other.m_lstStrings)
{
}

CActivePageNode& CActivePageNode::operator=(const CActivePageNode& other)
{
    if (this != &other) {
        m_nFlag = other.m_nFlag;
        m_lstStrings = other.m_lstStrings;
    }
    return *this;
}

bool CActivePageNode::operator==(const CActivePageNode& other) const
{
    // The order of the texts counts: the same texts in another order make the nodes unequal.
    return m_nFlag == other.m_nFlag && m_lstStrings == other.m_lstStrings;
}

void CActivePageNode::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(m_lstStrings.size());
        for (const std::string& text : m_lstStrings)
            ar << text;
        ar << m_nFlag;
    } else {
        // ReadCount bounds the count by the bytes left, so nothing huge is allocated.
        const std::uint32_t count = ar.ReadCount();
        // Texts gather in a local vector, so if the archive throws partway the node keeps its
        // former list.
        std::vector<std::string> texts;
        texts.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            texts.push_back(ar.ReadText());
        ar >> m_nFlag;
        m_lstStrings = std::move(texts);
    }
    // Needs the texts already in m_lstStrings, so it comes after the read.
    if (GetSiteMapFileVersion() <= kLastBackslashFileVersion)
        for (std::string& text : m_lstStrings)
            ToForwardSlashes(text);
}
