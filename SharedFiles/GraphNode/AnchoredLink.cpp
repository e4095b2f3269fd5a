#include "AnchoredLink.h"

#include "framework/Archive.h"
#include "framework/SchemaKeyBlock.h"

FW_IMPLEMENT_SERIAL(CAnchoredLink, CObject, 1)

namespace {

constexpr std::string_view kAnchoredLinkKey = "anchoredlink1";

}  // namespace

CAnchoredLink::CAnchoredLink(const CAnchoredLink& other)
    : CObject(other),
      m_pTargetPage(other.m_pTargetPage),
      m_pSourcePage(other.m_pSourcePage),
      m_sLabel(other.m_sLabel),
      m_nState(other.m_nState),
      m_nTargetPageId(other.m_nTargetPageId),
      m_nSourcePageId(other.m_nSourcePageId),
      m_targetTexts(other.m_targetTexts)
{
}

CAnchoredLink& CAnchoredLink::operator=(const CAnchoredLink& other)
{
    if (this != &other) {
        m_pTargetPage = other.m_pTargetPage;
        m_pSourcePage = other.m_pSourcePage;
        m_sLabel = other.m_sLabel;
        m_nState = other.m_nState;
        m_nTargetPageId = other.m_nTargetPageId;
        m_nSourcePageId = other.m_nSourcePageId;
        m_targetTexts = other.m_targetTexts;
    }
    return *this;
}

void CAnchoredLink::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteSchemaKeyBlock(ar, kAnchoredLinkKey, kSiteModelKeyWidth);
        ar << m_sLabel << target_address() << target_url() << m_nState;
        ar << ar.IdOfObject(m_pTargetPage) << ar.IdOfObject(m_pSourcePage);
        return;
    }
    const bool keyed = ReadSchemaKeyBlock(ar, {kAnchoredLinkKey}, kSiteModelKeyWidth) == 0;
    std::string address;
    std::string url;
    ar >> m_sLabel >> address;
    if (keyed)
        ar >> url;
    set_targets(address, url);
    ar >> m_nState >> m_nTargetPageId >> m_nSourcePageId;
    m_pTargetPage = nullptr;
    m_pSourcePage = nullptr;
}
