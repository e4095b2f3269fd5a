/*
 * Checks how CFilter decides whether an element is excluded, and the byte layout in which it is
 * archived. A flag test of 0 to 5 or 7 settles the decision alone from the element's flags; with
 * other values, the link state, the location and the table of excluded kinds must all let the
 * element through. Store and Load run a filter through an archive in memory, and MakeElement
 * builds a bare element from the four values that decide the outcome.
 */
#include <gtest/gtest.h>

#include "Element.h"
#include "Filter.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns the bytes the filter writes. The archive is closed before Detach, so that data it still
// buffers reaches the file first.
Bytes Store(CFilter& filter)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    filter.Serialize(ar);
    ar.Close();
    return file.Detach();
}

// Overwrites the filter from the bytes. An exception raised while reading passes through to the
// caller, which the short data test relies on.
void Load(const Bytes& bytes, CFilter& filter)
{
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    filter.Serialize(ar);
}

// Compares the four members that make up the archived state. A new member in CFilter has to be
// added here, or the load and copy tests will not notice when it is lost.
void ExpectSameFields(const CFilter& actual, const CFilter& expected)
{
    EXPECT_EQ(actual.m_nUrlStatus, expected.m_nUrlStatus);
    EXPECT_EQ(actual.m_nLocation, expected.m_nLocation);
    EXPECT_EQ(actual.m_nFlagTest, expected.m_nFlagTest);
    EXPECT_EQ(actual.m_bExcludeKind, expected.m_bExcludeKind);
}

// Builds an element without address or site manager; excludes needs neither in these tests.
CElement MakeElement(std::int32_t linkState, std::int32_t external, std::int32_t kind, std::int32_t flags)
{
    CElement element;
    element.m_nLinkState = linkState;
    element.m_bExternal = external;
    element.m_nKind = kind;
    element.m_nFlags = flags;
    return element;
}

}  // namespace

// Fixes the stored format: three integers followed by one per kind, 3 + 47 = 50, at four bytes
// apiece. Stored filters have no version or key in front, so a changed order or table size would
// make old data unreadable.
TEST(FilterArchive, IsFiftyLittleEndianIntegersWithoutKey)
{
    CFilter filter(CFilter::kValidOrNotVerified, CFilter::kExternalOnly);
    filter.exclude_kind(1);
    filter.exclude_kind(46);

    const Bytes bytes = Store(filter);
    ASSERT_EQ(bytes.size(), 200u);
    Bytes expected(200, 0);
    expected[0] = 3;   // status
    expected[4] = 1;   // location
    expected[8] = 6;   // flag test
    // The kind table starts at byte 12. Kind 46 is the last entry: 12 + 4 * 46 = 196, which ends
    // exactly at byte 200.
    expected[12 + 4 * 1] = 1;
    expected[12 + 4 * 46] = 1;
    EXPECT_EQ(bytes, expected);

    // Values outside the selector ranges are written as they are. -2 becomes FE FF FF FF, and
    // 0x01020304 shows the byte order with its lowest byte first.
    CFilter negative(-2, 0x01020304);
    const Bytes negativeBytes = Store(negative);
    EXPECT_EQ(Bytes(negativeBytes.begin(), negativeBytes.begin() + 8),
              (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01}));
}

TEST(FilterArchive, LoadsBackEqualFieldByField)
{
    // The two sources complement each other: this one has a nearly full kind table and the default
    // flag test, the other a single excluded kind and flag test 3.
    CFilter excludingAll;
    excludingAll.exclude_all_kinds();
    excludingAll.allow_kind(kElementHtml);
    // A copy, so that excluding a kind does not alter the shared ready-made filter for other
    // tests.
    CFilter flagged = g_Flag8Filter;
    flagged.exclude_kind(7);

    for (CFilter* source : {&excludingAll, &flagged}) {
        // The target starts with values that neither source holds, so a field that loading skipped
        // would stand out.
        CFilter loaded(9, 9);
        loaded.m_nFlagTest = 99;
        Load(Store(*source), loaded);
        ExpectSameFields(loaded, *source);
    }
}

TEST(FilterArchive, ShortDataRaisesArchiveException)
{
    CFilter filter;
    Bytes bytes = Store(filter);
    // One byte short of 200, which cuts the last integer in the middle. Loading must raise an
    // exception here and not fill in the rest.
    bytes.resize(199);
    CFilter loaded;
    EXPECT_THROW(Load(bytes, loaded), CArchiveException);
}

// A row gives a filter, the four values of an element and whether it is excluded. A selector
// outside its known range, such as status 4 or location 5, excludes the element and does not count
// as "any".
TEST(Filter, ExcludesAsItsSelectorsFlagTestAndKindsSay)
{
    CFilter onlyHtml(CFilter::kAnyState, CFilter::kAnyPlace);
    onlyHtml.exclude_all_kinds();
    onlyHtml.allow_kind(kElementHtml);
    CFilter onlyHtmlValidInternal = onlyHtml;
    onlyHtmlValidInternal.m_nUrlStatus = CFilter::kValidOnly;
    onlyHtmlValidInternal.m_nLocation = CFilter::kInternalOnly;

    struct Row {
        const char* what;
        CFilter filter;
        std::int32_t linkState, external, kind, flags;
        bool excluded;
    };
    // The flag tests look at single bits, so 0x21 passes the test for 0x20. The active content
    // filter wants 0x1 without 0x2, 0x40 or 0x80: 0x1 passes, while 0x3, 0x41 and 0x81 are
    // excluded. Rows with a broken external GIF that still passes show that the flag test
    // overrides the selectors.
    const Row rows[] = {
        {"new filter, broken", CFilter(), kLinkBroken, 0, kElementHtml, 0, false},
        {"new filter, external unverified", CFilter(), kLinkNotVerified, 1, 46, 0, false},
        {"new filter, unknown kind", CFilter(), kLinkValid, 0, 0, 0xFF, false},
        {"status 0 valid", CFilter(0, 2), kLinkValid, 0, 1, 0, false},
        {"status 0 broken", CFilter(0, 2), kLinkBroken, 0, 1, 0, true},
        {"status 0 unverified", CFilter(0, 2), kLinkNotVerified, 0, 1, 0, true},
        {"status 1 broken", CFilter(1, 2), kLinkBroken, 0, 1, 0, false},
        {"status 1 valid", CFilter(1, 2), kLinkValid, 0, 1, 0, true},
        {"status 1 unverified", CFilter(1, 2), kLinkNotVerified, 0, 1, 0, true},
        {"status 3 valid", CFilter(3, 2), kLinkValid, 0, 1, 0, false},
        {"status 3 unverified", CFilter(3, 2), kLinkNotVerified, 0, 1, 0, false},
        {"status 3 broken", CFilter(3, 2), kLinkBroken, 0, 1, 0, true},
        {"status 4 lets nothing", CFilter(4, 2), kLinkValid, 0, 1, 0, true},
        {"location 0 internal", CFilter(2, 0), kLinkValid, 0, 1, 0, false},
        {"location 0 external", CFilter(2, 0), kLinkValid, 1, 1, 0, true},
        {"location 1 external", CFilter(2, 1), kLinkValid, 1, 1, 0, false},
        {"location 1 internal", CFilter(2, 1), kLinkValid, 0, 1, 0, true},
        {"location 5 lets nothing", CFilter(2, 5), kLinkValid, 0, 1, 0, true},
        {"location 5 external", CFilter(2, 5), kLinkValid, 1, 1, 0, true},
        {"html only, html", onlyHtml, kLinkBroken, 1, kElementHtml, 0, false},
        {"html only, gif", onlyHtml, kLinkValid, 0, kElementGif, 0, true},
        {"html only valid internal, html", onlyHtmlValidInternal, kLinkValid, 0, kElementHtml, 0, false},
        {"html only valid internal, broken html", onlyHtmlValidInternal, kLinkBroken, 0, kElementHtml, 0, true},
        {"html only valid internal, external html", onlyHtmlValidInternal, kLinkValid, 1, kElementHtml, 0, true},
        {"flag 0x1 set", g_Flag1Filter, kLinkBroken, 1, kElementGif, 0x1, false},
        {"flag 0x1 missing", g_Flag1Filter, kLinkValid, 0, kElementHtml, 0x2, true},
        {"flag 0x20 set", g_Flag20Filter, kLinkValid, 0, kElementHtml, 0x21, false},
        {"flag 0x10 missing", g_Flag10Filter, kLinkValid, 0, kElementHtml, 0x20, true},
        {"active content 0x1", g_ActiveContentFilter, kLinkBroken, 1, 40, 0x1, false},
        {"active content 0x41", g_ActiveContentFilter, kLinkValid, 0, kElementHtml, 0x41, true},
        {"active content 0x81", g_ActiveContentFilter, kLinkValid, 0, kElementHtml, 0x81, true},
        {"active content frames", g_ActiveContentFilter, kLinkValid, 0, kElementHtml, 0x3, true},
        {"active content no flags", g_ActiveContentFilter, kLinkValid, 0, kElementHtml, 0, true},
    };
    for (const Row& row : rows) {
        const CElement element = MakeElement(row.linkState, row.external, row.kind, row.flags);
        EXPECT_EQ(row.filter.excludes(element), row.excluded) << row.what;
    }
}

TEST(Filter, FlagTestIgnoresSelectorsAndKinds)
{
    // Selectors and kind table would both reject the element used below. It gets through because
    // flag test 3 looks for bit 0x8 and nothing else.
    CFilter filter(CFilter::kBrokenOnly, CFilter::kExternalOnly);
    filter.exclude_all_kinds();
    filter.m_nFlagTest = 3;
    EXPECT_FALSE(filter.excludes(MakeElement(kLinkValid, 0, kElementHtml, 0x8)));
    filter.m_nFlagTest = 42;  // any value other than 0 to 5 and 7 leaves the decision to the selectors
    EXPECT_TRUE(filter.excludes(MakeElement(kLinkValid, 0, kElementHtml, 0x8)));
}

// The plain constructor keeps selectors as given, while the Checked one replaces a status outside
// 0 to 3 or a location outside 0 to 2 by 2, the value for "any". The two are judged separately: 4
// and 1 become 2 and 1.
TEST(Filter, ConstructorsAndReadyMadeFilters)
{
    struct Row {
        const char* what;
        CFilter filter;
        std::int32_t status, location, flagTest;
    };
    const Row rows[] = {
        {"default", CFilter(), 2, 2, 6},
        {"selectors", CFilter(0, 1), 0, 1, 6},
        {"selectors out of range kept", CFilter(7, -1), 7, -1, 6},
        {"checked in range", CFilter(CFilter::Checked{}, 3, 0), 3, 0, 6},
        {"checked status out of range", CFilter(CFilter::Checked{}, 4, 1), 2, 1, 6},
        {"checked location out of range", CFilter(CFilter::Checked{}, 1, 3), 1, 2, 6},
        {"checked negative", CFilter(CFilter::Checked{}, -1, -1), 2, 2, 6},
        {"all nodes", g_AllNodesFilter, 2, 2, 6},
        {"flag 1", g_Flag1Filter, 0, 0, 0},
        {"flag 2", g_Flag2Filter, 0, 0, 1},
        {"flag 4", g_Flag4Filter, 0, 0, 2},
        {"flag 8", g_Flag8Filter, 0, 0, 3},
        {"flag 10", g_Flag10Filter, 0, 0, 4},
        {"flag 20", g_Flag20Filter, 0, 0, 5},
        {"active content", g_ActiveContentFilter, 0, 0, 7},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.filter.m_nUrlStatus, row.status) << row.what;
        EXPECT_EQ(row.filter.m_nLocation, row.location) << row.what;
        EXPECT_EQ(row.filter.m_nFlagTest, row.flagTest) << row.what;
        // Neither a constructor nor a ready-made filter starts with an excluded kind.
        EXPECT_EQ(row.filter.m_bExcludeKind, (std::array<std::int32_t, CFilter::kKindCount>{})) << row.what;
    }
}

// The table covers kinds 0 to 46. Writes just outside it, at -1 and 47, must leave the entries
// alone, and reading must check the range as well, since an element can carry a kind beyond it.
TEST(Filter, KindEntriesOutsideTheTableAreIgnored)
{
    CFilter filter;
    filter.exclude_kind(-1);
    filter.exclude_kind(CFilter::kKindCount);
    EXPECT_EQ(filter.m_bExcludeKind, (std::array<std::int32_t, CFilter::kKindCount>{}));
    // An element of a kind the table does not cover is judged by the selectors alone.
    filter.exclude_all_kinds();
    EXPECT_FALSE(filter.excludes(MakeElement(kLinkValid, 0, 99, 0)));
    // Kind 46 is the last one the table covers, so here the exclusion does apply.
    EXPECT_TRUE(filter.excludes(MakeElement(kLinkValid, 0, 46, 0)));
}

TEST(Filter, CopyAndSelfAssignmentKeepEveryField)
{
    // The four fields differ from their defaults, so one that the copy missed would be seen.
    CFilter source(CFilter::kBrokenOnly, CFilter::kInternalOnly);
    source.exclude_kind(5);
    source.m_nFlagTest = 2;
    CFilter copy(source);
    ExpectSameFields(copy, source);
    CFilter assigned;
    assigned = source;
    ExpectSameFields(assigned, source);
    // Refers to the same object, so the next line assigns the filter to itself. The fields must
    // come out as they were.
    CFilter& self = assigned;
    assigned = self;
    ExpectSameFields(assigned, source);
}
