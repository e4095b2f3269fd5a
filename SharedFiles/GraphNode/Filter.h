#pragma once

// The node filter of graph queries: which nodes a query lets through, decided on the
// node's element by its link state, its internal or external place and its kind, or
// instead by one test of its page flags.

#include "framework/Object.h"

#include <array>
#include <cstdint>

class CElement;

class CFilter : public CObject {
    FW_DECLARE_SERIAL(CFilter)

public:
    static constexpr int kKindCount = 47;  // element kinds 0 to 46

    // m_nUrlStatus: which link states pass.
    static constexpr std::int32_t kValidOnly = 0;
    static constexpr std::int32_t kBrokenOnly = 1;
    static constexpr std::int32_t kAnyState = 2;
    static constexpr std::int32_t kValidOrNotVerified = 3;
    // m_nLocation: which places pass.
    static constexpr std::int32_t kInternalOnly = 0;
    static constexpr std::int32_t kExternalOnly = 1;
    static constexpr std::int32_t kAnyPlace = 2;
    // m_nFlagTest: 0 to 5 pass elements whose page flags have bit 1 << test; kActiveContent
    // passes pages with active content; kSelectors and every other value leave the decision
    // to the two selectors and the kind table.
    static constexpr std::int32_t kSelectors = 6;
    static constexpr std::int32_t kActiveContent = 7;

    // Marks the constructor that takes only the selector values clients may send.
    struct Checked {};

    // Lets everything through: any state, any place, no kind excluded.
    CFilter();
    // The given selectors, decided by selectors, no kind excluded.
    CFilter(std::int32_t urlStatus, std::int32_t location);
    // As above for values sent by clients: a status outside 0 to 3 or a location outside 0
    // to 2 is not taken, and that selector keeps letting everything through.
    CFilter(Checked, std::int32_t urlStatus, std::int32_t location);
    CFilter(const CFilter& other);
    CFilter& operator=(const CFilter& other);
    ~CFilter() override = default;

    // Set or clear the entry of one kind; a kind outside 0 to 46 is ignored.
    void exclude_kind(std::int32_t kind);
    void allow_kind(std::int32_t kind);
    // Excludes every kind and leaves the decision to the selectors; callers then allow the
    // few kinds they want.
    void exclude_all_kinds();

    // True when the filter leaves the element out.
    bool excludes(const CElement& element) const;

    // 50 little-endian 32-bit integers, no key: status, location, flag test, then the 47
    // kind entries in kind order.
    void Serialize(CArchive& ar) override;

    std::int32_t m_nUrlStatus = kAnyState;
    std::int32_t m_nLocation = kAnyPlace;
    std::int32_t m_nFlagTest = kSelectors;
    std::array<std::int32_t, kKindCount> m_bExcludeKind{};  // 1 excludes that kind
};

// The ready-made filters, alive from start-up to exit. Callers copy one before changing it.
extern const CFilter g_AllNodesFilter;
extern const CFilter g_Flag1Filter;   // page flag 0x1 (a form)
extern const CFilter g_Flag2Filter;   // page flag 0x2 (frames)
extern const CFilter g_Flag4Filter;   // page flag 0x4 (VBScript)
extern const CFilter g_Flag8Filter;   // page flag 0x8 (JavaScript)
extern const CFilter g_Flag10Filter;  // page flag 0x10 (an ActiveX object)
extern const CFilter g_Flag20Filter;  // page flag 0x20 (an applet)
extern const CFilter g_ActiveContentFilter;
