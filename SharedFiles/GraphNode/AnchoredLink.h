#pragma once

// A link to a named place inside a page ("page#name"): the page that holds the link, the
// page it points into, the name it asks for and whether that page offers the name. The
// link graph creates these links and hangs each on both pages; the source page owns it.

#include "AnchoredLinkTargetTexts.h"
#include "framework/Object.h"

#include <cstdint>
#include <string>
#include <string_view>

class CGraphNode;

class CAnchoredLink : public CObject {
    FW_DECLARE_SERIAL(CAnchoredLink)

public:
    enum State : std::int32_t {
        kBroken = 0,
        kValid = 1,
        kNotVerified = 2,
    };

    // Null pages, empty texts, not verified.
    CAnchoredLink() = default;
    // Copy both pages (the same nodes), the label, the state and both target texts.
    CAnchoredLink(const CAnchoredLink& other);
    CAnchoredLink& operator=(const CAnchoredLink& other);
    ~CAnchoredLink() override = default;

    void set_state(std::int32_t state) { m_nState = state; }
    std::int32_t state_of() const { return m_nState; }
    void set_label(const std::string& label) { m_sLabel = label; }
    const std::string& label_of() const { return m_sLabel; }
    const std::string& anchor_of() const { return m_sLabel; }

    // The target URI's full original text ("file:///" form) and its original text, as the
    // link was made.
    std::string target_address() const { return std::string(m_targetTexts.address()); }
    std::string target_url() const { return std::string(m_targetTexts.url()); }
    void set_targets(std::string_view address, std::string_view url) { m_targetTexts.assign(address, url); }
    void set_target_address(std::string_view address) { m_targetTexts.assign(address, m_targetTexts.url()); }
    void set_target_url(std::string_view url) { m_targetTexts.assign(m_targetTexts.address(), url); }
    // True when the target texts are these two.
    bool has_targets(std::string_view address, std::string_view url) const { return m_targetTexts.holds(address, url); }
    // Takes other's target texts, sharing their one copy.
    void share_targets(const CAnchoredLink& other) { m_targetTexts = other.m_targetTexts; }
    bool shares_targets_with(const CAnchoredLink& other) const { return m_targetTexts.shares_with(other.m_targetTexts); }

    // Writes the "anchoredlink1" key block, the label, the target address, the target URL,
    // the state and the identities of the target and the source page (the archive's
    // IdOfObject). Reads that layout and the older one without key block and target URL;
    // the identities read land in m_nTargetPageId and m_nSourcePageId, and the pages stay
    // null until the link graph puts the loaded nodes in their place.
    void Serialize(CArchive& ar) override;

    CGraphNode* m_pTargetPage = nullptr;  // not owned
    CGraphNode* m_pSourcePage = nullptr;  // not owned
    std::string m_sLabel;
    std::int32_t m_nState = kNotVerified;
    // The node identities read from an archive, until the graph re-links the pages.
    std::uint32_t m_nTargetPageId = 0;
    std::uint32_t m_nSourcePageId = 0;

private:
    AnchoredLinkTargetTexts m_targetTexts;
};
