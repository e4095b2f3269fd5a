#pragma once

// A link to a named place inside a page ("page#name"): the page that holds the link, the
// page it points into, the name it asks for and whether that page offers the name. The
// link graph creates these links and hangs each on both pages; the source page owns it.

#include "AnchoredLinkTargetTexts.h"
#include "ShortText.h"

#include <cstdint>
#include <string>
#include <string_view>

class CArchive;
class CGraphNode;

class CAnchoredLink {
public:
    enum State : std::int32_t {
        kBroken = 0,
        kValid = 1,
        kNotVerified = 2,
    };
    // The identities an archive gives the target and the source page.
    struct StoredPages {
        std::uint32_t target = 0;
        std::uint32_t source = 0;
        bool operator==(const StoredPages&) const = default;
    };

    // Null pages, empty texts, not verified.
    CAnchoredLink() { m_label.set_tag(kNotVerified); }
    // Copy both pages (the same nodes), the label, the state and both target texts.
    CAnchoredLink(const CAnchoredLink& other) = default;
    CAnchoredLink& operator=(const CAnchoredLink& other) = default;
    ~CAnchoredLink() = default;

    // A state other than the three is taken as kNotVerified: the link holds the state in two
    // bits beside its label.
    void set_state(std::int32_t state);
    std::int32_t state_of() const { return static_cast<std::int32_t>(m_label.tag() & kStateBits); }
    // A new label; the target texts stay what they were.
    void set_label(std::string_view label);
    // The same, sharing label's heap block.
    void share_label(const ShortText& label);
    std::string label_of() const { return m_label.str(); }
    std::string anchor_of() const { return m_label.str(); }
    bool has_label(std::string_view label) const { return m_label == label; }
    // The label as held: a copy shares its heap block.
    const ShortText& label_text() const { return m_label; }

    // The target URI's full original text ("file:///" form) and its original text, as the
    // link was made.
    std::string target_address() const { return std::string(m_targetTexts.address()); }
    std::string target_url() const { return url_with_label(m_targetTexts.url()); }
    void set_targets(std::string_view address, std::string_view url);
    void set_target_address(std::string_view address) { set_targets(address, target_url()); }
    void set_target_url(std::string_view url) { set_targets(target_address(), url); }
    // True when the target texts are these two.
    bool has_targets(std::string_view address, std::string_view url) const;
    // Takes other's target texts, sharing their one copy where the labels allow it.
    void share_targets(const CAnchoredLink& other);
    // Sets the target texts by sharing other's copy when it holds the same texts apart from
    // the "#label" each link ends its URL with; false (nothing changed) when it does not.
    // A label too long for the link is shared too when other's is the same.
    bool share_targets_if_same(const CAnchoredLink& other, std::string_view address, std::string_view url);
    // The same without the comparison, for a link the caller knows was made from alike's
    // address and alike's URL with its own label in place of alike's ("#label" ending both
    // URLs or neither).
    void share_targets_of_alike(const CAnchoredLink& alike);
    bool shares_targets_with(const CAnchoredLink& other) const { return m_targetTexts.shares_with(other.m_targetTexts); }
    bool shares_label_with(const CAnchoredLink& other) const { return m_label.shares_block_with(other.m_label); }

    // Writes the "anchoredlink1" key block, the label, the target address, the target URL,
    // the state and the identities of the target and the source page (the archive's
    // IdOfObject). Reads that layout and the older one without key block and target URL and
    // returns the identities read; the pages stay null until the link graph puts the loaded
    // nodes in their place (the loading node keeps the identities until then, so that a
    // link takes 32 bytes: the site graph holds several per page). A stored state other
    // than the three reads as kNotVerified.
    StoredPages Serialize(CArchive& ar);

    CGraphNode* m_pTargetPage = nullptr;  // not owned
    CGraphNode* m_pSourcePage = nullptr;  // not owned

private:
    // The owner's bits of the label word: the state, and the mark that the held target URL
    // lacks the "#label" it ends with.
    static constexpr std::uint64_t kStateBits = 0x3;
    static constexpr std::uint64_t kLabelCutBit = 0x4;

    bool label_cut() const { return (m_label.tag() & kLabelCutBit) != 0; }
    void set_label_cut(bool cut) { m_label.set_tag((m_label.tag() & kStateBits) | (cut ? kLabelCutBit : 0)); }

    // The URL as held, with "#" and the label appended when it was kept without them.
    std::string url_with_label(std::string_view held) const;
    // The two texts as they are held: the URL without its "#label" ending when it has one,
    // so that links into one page under different names can share one copy.
    struct HeldTexts {
        std::string_view address;
        std::string_view url;
        bool labelCut = false;
    };
    HeldTexts held_form(std::string_view address, std::string_view url) const;
    // Shares other's target texts, held as this link's with labelCut, and its label when the
    // same.
    void take_held_targets(const CAnchoredLink& other, bool labelCut);

    AnchoredLinkTargetTexts m_targetTexts;
    // Anchor names are nearly always short enough to lie inside the word; the word's spare
    // bits hold the state and the label-cut mark.
    ShortText m_label;
};
