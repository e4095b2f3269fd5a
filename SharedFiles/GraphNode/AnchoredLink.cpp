#include "AnchoredLink.h"

#include "framework/Archive.h"
#include "framework/SchemaKeyBlock.h"

#include <utility>

// The graph holds several links per page: a link stays within the allocator's 48-byte class.
static_assert(sizeof(void*) != 8 || sizeof(CAnchoredLink) <= 48);

namespace {

constexpr std::string_view kAnchoredLinkKey = "anchoredlink1";

// True when text ends with "#" and label.
bool ends_with_label(std::string_view text, std::string_view label)
{
    return text.size() > label.size() && text.ends_with(label) && text[text.size() - label.size() - 1] == '#';
}

}  // namespace

CAnchoredLink::HeldTexts CAnchoredLink::held_form(std::string_view address, std::string_view url) const
{
    const std::string_view label = m_sLabel.view();
    if (label.empty() || !ends_with_label(url, label))
        return {address, url, false};
    return {address, url.substr(0, url.size() - label.size() - 1), true};
}

std::string CAnchoredLink::url_with_label(std::string_view held) const
{
    std::string text;
    if (!m_bLabelCut)
        return text.assign(held);
    const std::string_view label = m_sLabel.view();
    text.reserve(held.size() + 1 + label.size());
    return text.append(held).append(1, '#').append(label);
}

void CAnchoredLink::set_label(std::string_view label)
{
    if (!m_bLabelCut || label == m_sLabel.view()) {
        m_sLabel = label;
        return;
    }
    // The held URL ends without the old label: it takes it back before the label changes.
    const std::string url = target_url();
    m_sLabel = label;
    set_targets(m_targetTexts.address(), url);
}

void CAnchoredLink::set_targets(std::string_view address, std::string_view url)
{
    const HeldTexts held = held_form(address, url);
    m_targetTexts.assign(held.address, held.url);
    m_bLabelCut = held.labelCut;
}

bool CAnchoredLink::has_targets(std::string_view address, std::string_view url) const
{
    if (!m_bLabelCut)
        return m_targetTexts.holds(address, url);
    const HeldTexts held = held_form(address, url);
    return held.labelCut && m_targetTexts.holds(held.address, held.url);
}

void CAnchoredLink::share_targets(const CAnchoredLink& other)
{
    if (other.m_bLabelCut && other.m_sLabel != m_sLabel) {
        set_targets(other.target_address(), other.target_url());
        return;
    }
    m_targetTexts = other.m_targetTexts;
    m_bLabelCut = other.m_bLabelCut;
}

bool CAnchoredLink::share_targets_if_same(const CAnchoredLink& other, std::string_view address,
                                          std::string_view url)
{
    const HeldTexts held = held_form(address, url);
    if (!other.m_targetTexts.holds(held.address, held.url))
        return false;
    m_targetTexts = other.m_targetTexts;
    m_bLabelCut = held.labelCut;
    return true;
}

CAnchoredLink::CAnchoredLink(const CAnchoredLink& other)
    : m_pTargetPage(other.m_pTargetPage),
      m_pSourcePage(other.m_pSourcePage),
      m_targetTexts(other.m_targetTexts),
      m_sLabel(other.m_sLabel),
      m_nState(other.m_nState),
      m_bLabelCut(other.m_bLabelCut)
{
}

CAnchoredLink& CAnchoredLink::operator=(const CAnchoredLink& other)
{
    if (this != &other) {
        m_pTargetPage = other.m_pTargetPage;
        m_pSourcePage = other.m_pSourcePage;
        m_sLabel = other.m_sLabel;
        m_bLabelCut = other.m_bLabelCut;
        m_nState = other.m_nState;
        m_targetTexts = other.m_targetTexts;
    }
    return *this;
}

CAnchoredLink::StoredPages CAnchoredLink::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteSchemaKeyBlock(ar, kAnchoredLinkKey, kSiteModelKeyWidth);
        ar << m_sLabel << target_address() << target_url() << m_nState;
        ar << ar.IdOfObject(m_pTargetPage) << ar.IdOfObject(m_pSourcePage);
        return {};
    }
    const bool keyed = ReadSchemaKeyBlock(ar, {kAnchoredLinkKey}, kSiteModelKeyWidth) == 0;
    std::string label;
    std::string address;
    std::string url;
    ar >> label >> address;
    if (keyed)
        ar >> url;
    m_sLabel = label;
    set_targets(address, url);
    StoredPages pages;
    ar >> m_nState >> pages.target >> pages.source;
    m_pTargetPage = nullptr;
    m_pSourcePage = nullptr;
    return pages;
}
