/*
 * Keeps a link's target URL without its "#label" ending whenever the URL ends with the current
 * label, and joins the two again on reading. held_form makes that choice, and a mark in the label
 * word records it. Label, held URL and mark have to change together, so a new label on a cut link
 * first restores the full URL and then files it again. Sharing copies the text block between
 * links, while each link keeps a mark of its own.
 */
#include "AnchoredLink.h"

#include "framework/Archive.h"
#include "framework/SchemaKeyBlock.h"

#include <utility>

// The graph holds several links per page: a link stays within the allocator's 32-byte class.
static_assert(sizeof(void*) != 8 || sizeof(CAnchoredLink) <= 32);

namespace {

constexpr std::string_view kAnchoredLinkKey = "anchoredlink1";

}  // namespace

CAnchoredLink::HeldTexts CAnchoredLink::held_form(std::string_view address, std::string_view url) const
{
    // The label is compared in place: this runs in the graph's lock for every link filed
    // into a page that others link to.
    const std::size_t size = m_label.size();
    // The size test also keeps url.size() - size - 1 from wrapping around. With label "top",
    // "p.htm#top" has its '#' at 9 - 3 - 1 = 5 and is held as "p.htm"; "p.htm#Top" stays whole.
    // The views returned point into the caller's text.
    if (size == 0 || url.size() <= size || url[url.size() - size - 1] != '#' ||
        !(m_label == url.substr(url.size() - size)))
        return {address, url, false};
    return {address, url.substr(0, url.size() - size - 1), true};
}

std::string CAnchoredLink::url_with_label(std::string_view held) const
{
    std::string text;
    if (!label_cut())
        return text.assign(held);
    const std::string label = m_label.str();
    text.reserve(held.size() + 1 + label.size());
    return text.append(held).append(1, '#').append(label);
}

void CAnchoredLink::set_state(std::int32_t state)
{
    if (state != kBroken && state != kValid)
        state = kNotVerified;
    m_label.set_tag((m_label.tag() & kLabelCutBit) | static_cast<std::uint64_t>(state));
}

void CAnchoredLink::set_label(std::string_view label)
{
    // Without a cut the held URL does not depend on the label, so the label alone can change.
    if (!label_cut() || m_label == label) {
        m_label.assign(label);
        return;
    }
    share_label(ShortText(label));
}

void CAnchoredLink::share_label(const ShortText& label)
{
    if (!label_cut() || m_label == label) {
        m_label.share_text(label);
        return;
    }
    // The held URL ends without the old label: it takes it back before the label changes.
    const std::string url = target_url();
    m_label.share_text(label);
    // The cut is decided anew: "p.htm#a", held as "p.htm", is held in full once the label is "b".
    set_targets(m_targetTexts.address(), url);
}

void CAnchoredLink::set_targets(std::string_view address, std::string_view url)
{
    const HeldTexts held = held_form(address, url);
    m_targetTexts.assign(held.address, held.url);
    set_label_cut(held.labelCut);
}

bool CAnchoredLink::has_targets(std::string_view address, std::string_view url) const
{
    if (!label_cut())
        return m_targetTexts.holds(address, url);
    const HeldTexts held = held_form(address, url);
    // The mark must match too: a cut link holding "p.htm" would otherwise accept plain "p.htm"
    // although its URL is "p.htm#top".
    return held.labelCut && m_targetTexts.holds(held.address, held.url);
}

void CAnchoredLink::share_targets(const CAnchoredLink& other)
{
    // Other's cut URL would be completed with the wrong label here, so the full text is built and
    // filed afresh.
    if (other.label_cut() && !(other.m_label == m_label)) {
        set_targets(other.target_address(), other.target_url());
        return;
    }
    m_targetTexts = other.m_targetTexts;
    set_label_cut(other.label_cut());
}

bool CAnchoredLink::share_targets_if_same(const CAnchoredLink& other, std::string_view address,
                                          std::string_view url)
{
    const HeldTexts held = held_form(address, url);
    // Other's mark is not compared: "p.htm#a" and "p.htm#b" are both held as "p.htm" and can share
    // it.
    if (!other.m_targetTexts.holds(held.address, held.url))
        return false;
    take_held_targets(other, held.labelCut);
    return true;
}

void CAnchoredLink::share_targets_of_alike(const CAnchoredLink& alike)
{
    take_held_targets(alike, alike.label_cut());
}

void CAnchoredLink::take_held_targets(const CAnchoredLink& other, bool labelCut)
{
    m_targetTexts = other.m_targetTexts;
    set_label_cut(labelCut);
    if (other.m_label == m_label)
        m_label.share_text(other.m_label);
}

CAnchoredLink::StoredPages CAnchoredLink::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteSchemaKeyBlock(ar, kAnchoredLinkKey, kSiteModelKeyWidth);
        ar << m_label << target_address() << target_url() << state_of();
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
    // The label comes first, because set_targets cuts the URL by it. In the older layout the URL
    // stays empty.
    m_label.assign(label);
    set_targets(address, url);
    StoredPages pages;
    std::int32_t state = kNotVerified;
    ar >> state >> pages.target >> pages.source;
    set_state(state);
    m_pTargetPage = nullptr;
    m_pSourcePage = nullptr;
    return pages;
}
