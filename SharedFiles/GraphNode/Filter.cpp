/*
 * Decides for a graph query whether an element is left out, either by one test on its page flags
 * or by link state, place and kind together. The flag test is looked at first, and when it names a
 * test the selectors and the kind table have no effect. Otherwise the element has to pass both
 * selectors and its kind must not be marked. The same four fields are what copying and archiving
 * carry over.
 */
#include "Filter.h"

#include "Element.h"
#include "framework/Archive.h"

FW_IMPLEMENT_SERIAL(CFilter, CObject, 1)

namespace {

// Page flags that rule a page out of the active-content test: frames, authorisation
// requested, access forbidden.
constexpr std::int32_t kNotActiveContentFlags = 0x2 | 0x40 | 0x80;

CFilter FlagFilter(std::int32_t flagTest)
{
    // The zero selectors have no effect for the tests requested below, because excludes() returns
    // before it reads them.
    CFilter filter(0, 0);
    filter.m_nFlagTest = flagTest;
    return filter;
}

// An unknown selector value lets nothing through, whereas an unknown flag test falls back to the
// selectors.
bool PassesUrlStatus(std::int32_t selector, std::int32_t linkState)
{
    switch (selector) {
    case CFilter::kAnyState:
        return true;
    case CFilter::kValidOrNotVerified:
        return linkState == kLinkValid || linkState == kLinkNotVerified;
    case CFilter::kValidOnly:
        return linkState == kLinkValid;
    case CFilter::kBrokenOnly:
        return linkState == kLinkBroken;
    default:
        return false;
    }
}

bool PassesLocation(std::int32_t selector, std::int32_t external)
{
    switch (selector) {
    case CFilter::kAnyPlace:
        return true;
    case CFilter::kInternalOnly:
        return external == 0;
    case CFilter::kExternalOnly:
        return external != 0;
    default:
        return false;
    }
}

bool IsKind(std::int32_t kind)
{
    return kind >= 0 && kind < CFilter::kKindCount;
}

}  // namespace

const CFilter g_AllNodesFilter;
const CFilter g_Flag1Filter = FlagFilter(0);
const CFilter g_Flag2Filter = FlagFilter(1);
const CFilter g_Flag4Filter = FlagFilter(2);
const CFilter g_Flag8Filter = FlagFilter(3);
const CFilter g_Flag10Filter = FlagFilter(4);
const CFilter g_Flag20Filter = FlagFilter(5);
const CFilter g_ActiveContentFilter = FlagFilter(CFilter::kActiveContent);

CFilter::CFilter() = default;

CFilter::CFilter(std::int32_t urlStatus, std::int32_t location) : m_nUrlStatus(urlStatus), m_nLocation(location) {}

CFilter::CFilter(Checked, std::int32_t urlStatus, std::int32_t location)
{
    // The range test works because the constants run without gaps from 0 to 3, and those of the
    // location from 0 to 2.
    if (urlStatus >= kValidOnly && urlStatus <= kValidOrNotVerified)
        m_nUrlStatus = urlStatus;
    if (location >= kInternalOnly && location <= kAnyPlace)
        m_nLocation = location;
}

// Fields are copied one by one, so a new one has to be added here and in operator=.
CFilter::CFilter(const CFilter& other)
    : CObject(other),
      m_nUrlStatus(other.m_nUrlStatus),
      m_nLocation(other.m_nLocation),
      m_nFlagTest(other.m_nFlagTest),
      m_bExcludeKind(other.m_bExcludeKind)
{
}

CFilter& CFilter::operator=(const CFilter& other)
{
    if (this != &other) {
        m_nUrlStatus = other.m_nUrlStatus;
        m_nLocation = other.m_nLocation;
        m_nFlagTest = other.m_nFlagTest;
        m_bExcludeKind = other.m_bExcludeKind;
    }
    return *this;
}

void CFilter::exclude_kind(std::int32_t kind)
{
    if (IsKind(kind))
        m_bExcludeKind[static_cast<std::size_t>(kind)] = 1;
}

void CFilter::allow_kind(std::int32_t kind)
{
    if (IsKind(kind))
        m_bExcludeKind[static_cast<std::size_t>(kind)] = 0;
}

void CFilter::exclude_all_kinds()
{
    m_bExcludeKind.fill(1);
    // A copy of a flag filter would otherwise go on deciding by its flag and ignore the table just
    // filled.
    m_nFlagTest = kSelectors;
}

bool CFilter::excludes(const CElement& element) const
{
    // A flag test replaces the selectors and the kind table.
    if (m_nFlagTest >= 0 && m_nFlagTest <= 5)
        return (element.m_nFlags & (1 << m_nFlagTest)) == 0;
    // Flags 0x8 pass; 0xA (0x8 with 0x2) is left out, and so is 0.
    if (m_nFlagTest == kActiveContent)
        return element.m_nFlags == 0 || (element.m_nFlags & kNotActiveContentFlags) != 0;

    if (!PassesUrlStatus(m_nUrlStatus, element.m_nLinkState))
        return true;
    if (!PassesLocation(m_nLocation, element.m_bExternal))
        return true;
    // A kind outside the table, such as 47, cannot be marked and therefore passes, even after
    // exclude_all_kinds().
    return IsKind(element.m_nKind) && m_bExcludeKind[static_cast<std::size_t>(element.m_nKind)] != 0;
}

void CFilter::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nUrlStatus << m_nLocation << m_nFlagTest;
        for (const std::int32_t entry : m_bExcludeKind)
            ar << entry;
    } else {
        ar >> m_nUrlStatus >> m_nLocation >> m_nFlagTest;
        for (std::int32_t& entry : m_bExcludeKind)
            ar >> entry;
    }
}
