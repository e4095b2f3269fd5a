/*
 * Checks that an element written to an archive reads back unchanged and that records of older
 * layouts still load. Bytes come from two sources: store() runs the element's own writer, while
 * buildRecord() lays a record out by hand, item by item. Both feed load(), whose result tells
 * whether the reader stopped exactly at the record's end. The site map file version is global
 * state that decides how a record is read, so a test that varies it sets it before loading. A
 * change of the record format has to be followed in buildRecord() and kLayouts together.
 */
#include <gtest/gtest.h>

#include "Element.h"
#include "HelperSwitches.h"
#include "SiteManagerDouble.h"
#include "Uri.h"
#include "UriFactory.h"
#include "framework/Archive.h"
#include "framework/ArchiveException.h"
#include "framework/MemFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes a non-const element because writing may change it: a pending address has to become a URI
// before it can be written.
Bytes store(CElement& element)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    element.Serialize(ar);
    // The archive is finished before Detach() takes the bytes out of the file; the other writers
    // here keep the same order.
    ar.Close();
    return file.Detach();
}

// Loads bytes into element; returns the bytes the record left unread.
std::uint64_t load(const Bytes& bytes, CElement& element)
{
    // The file is declared before the archive that points to it, so it is destroyed after it.
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    element.Serialize(ar);
    // 0 means the reader consumed the record exactly. A reader that skips an item leaves a rest
    // here, even if every field it did read looks right.
    return ar.GetBytesLeft();
}

// A key block of the key text padded with "X", then data.
Bytes keyBlockFollowedBy(const std::string& key, const Bytes& data)
{
    // The block is 20 bytes long: "element6" has 8 characters, the terminator makes 9 and 11 "X"
    // follow. A key may have at most 19 characters, as a longer one would make the unsigned
    // subtraction wrap around.
    std::string block = key;
    block += '\0';
    block.append(20 - block.size(), 'X');
    block.append(data.begin(), data.end());
    return Bytes(block.begin(), block.end());
}

// Gives each test a new site double and file version 8. The version outlives a test, so the one
// found at the start is kept and put back.
class ElementArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedVersion = GetSiteMapFileVersion();
        SetSiteMapFileVersion(8);
    }
    // Runs after a failed ASSERT too, so a test that stops while another version is set does not
    // pass that version on.
    void TearDown() override { SetSiteMapFileVersion(m_savedVersion); }

    SiteManagerDouble m_site{"http://127.0.0.1:8080/site/"};

private:
    int m_savedVersion = 0;
};

// Sets every archived field of an element bound to a site to a value of its own.
void fillElement(CElement& element)
{
    // Has to come first: the cookie context below is set through m_pURI, which exists only once an
    // address has been parsed. The capital in "Page" lets the original text and the lower-case key
    // differ.
    element.parse("docs/Page.htm#part", "http://127.0.0.1:8080/site/index.htm", 7);
    element.classify();
    // The three numbers are the cookie state, the response cookie set and the new cookie state, in
    // that order. They differ so that a swap in the record would show.
    element.m_pURI->setCookieContext(7, 8, 9);
    element.set_spare(0, 101);
    element.set_spare(1, -102);
    element.set_spare(2, 103);
    element.set_remote(4);
    element.m_nLinkState = 1;
    element.m_bRobotsExcluded = 1;
    element.m_bParse = 1;
    element.m_sTitle = "Title";
    element.rare_texts_to_edit().author = "Author";
    element.rare_texts_to_edit().generator = "Generator";
    element.rare_texts_to_edit().background = "back.gif";
    element.rare_texts_to_edit().deploy = "Deployed";
    element.rare_texts_to_edit().group = "Group";
    element.rare_texts_to_edit().keywords = "a, b";
    element.rare_texts_to_edit().date = "2001-02-03";
    element.rare_texts_to_edit().alt_text = "Alternative";
    element.m_nFlags = 0x2A;
    element.add_meta("description", "first");
    element.add_meta("keywords", "second");
    element.add_meta("robots", "third");
    element.set_remote_attributes(0x20, 1000, 2000, 3000, 40, 50, "-rw-r--r-- page.htm");
    element.set_spare(3, 104);
    element.set_problems(1 | 16);
    element.rare_texts_to_edit().problem = "Broken";
    element.rare_texts_to_edit().problem2 = "Second";
    // Not part of the record. It is set to 1 so that the round trip can show the loaded element
    // still has 0.
    element.m_bGlobalRule = 1;
}

// Leaves the URI to the callers, since an element may have none. It uses EXPECT throughout, so one
// run reports all fields that differ. A newly archived field has to be added here as well as in
// fillElement().
void expectSameArchivedFields(const CElement& a, const CElement& b)
{
    EXPECT_EQ(a.spare(0), b.spare(0));
    EXPECT_EQ(a.spare(1), b.spare(1));
    EXPECT_EQ(a.spare(2), b.spare(2));
    EXPECT_EQ(a.remote(), b.remote());
    EXPECT_EQ(a.m_nKind, b.m_nKind);
    EXPECT_EQ(a.m_nLinkState, b.m_nLinkState);
    EXPECT_EQ(a.m_bExternal, b.m_bExternal);
    EXPECT_EQ(a.m_bRobotsExcluded, b.m_bRobotsExcluded);
    EXPECT_EQ(a.m_bParse, b.m_bParse);
    EXPECT_EQ(a.m_sTitle, b.m_sTitle);
    EXPECT_EQ(a.rare_texts().author, b.rare_texts().author);
    EXPECT_EQ(a.rare_texts().generator, b.rare_texts().generator);
    EXPECT_EQ(a.rare_texts().background, b.rare_texts().background);
    EXPECT_EQ(a.rare_texts().deploy, b.rare_texts().deploy);
    EXPECT_EQ(a.rare_texts().group, b.rare_texts().group);
    EXPECT_EQ(a.rare_texts().keywords, b.rare_texts().keywords);
    EXPECT_EQ(a.rare_texts().date, b.rare_texts().date);
    EXPECT_EQ(a.rare_texts().alt_text, b.rare_texts().alt_text);
    EXPECT_EQ(a.m_nFlags, b.m_nFlags);
    EXPECT_TRUE(a.m_MetaData == b.m_MetaData);
    EXPECT_EQ(a.m_lLastModified, b.m_lLastModified);
    EXPECT_EQ(a.m_lCreated, b.m_lCreated);
    EXPECT_EQ(a.m_nAttributes, b.m_nAttributes);
    EXPECT_EQ(a.m_lLength, b.m_lLength);
    EXPECT_EQ(a.m_nRequestTime, b.m_nRequestTime);
    EXPECT_EQ(a.m_nReadTime, b.m_nReadTime);
    EXPECT_EQ(a.rare_texts().remote_text, b.rare_texts().remote_text);
    EXPECT_EQ(a.spare(3), b.spare(3));
    EXPECT_EQ(a.problems(), b.problems());
    EXPECT_EQ(a.rare_texts().problem, b.rare_texts().problem);
    EXPECT_EQ(a.rare_texts().problem2, b.rare_texts().problem2);
}

}  // namespace

TEST_F(ElementArchive, RoundTripKeepsFieldsUriTextsAndMetaOrder)
{
    CElement source(&m_site);
    fillElement(source);
    ASSERT_NE(source.uri(), nullptr);
    ASSERT_EQ(source.uri()->fragment(), "part");

    CElement loaded(&m_site);
    // The bytes are stored from one element and loaded into another one of the same site; nothing
    // unread may remain.
    EXPECT_EQ(load(store(source), loaded), 0u);
    expectSameArchivedFields(source, loaded);
    EXPECT_EQ(loaded.m_bGlobalRule, 0) << "the global-rule byte is not archived";

    ASSERT_NE(loaded.uri(), nullptr);
    const CUri& a = *source.uri();
    const CUri& b = *loaded.uri();
    EXPECT_EQ(b.original(), a.original());
    EXPECT_EQ(b.fullOriginal(), a.fullOriginal());
    // Compared with the literal rather than with the source, so a fragment lost on both sides
    // would not pass as equal.
    EXPECT_EQ(b.fragment(), "part");
    EXPECT_EQ(b.normalized(), a.normalized());
    EXPECT_TRUE(b.lowerCase);
    EXPECT_EQ(b.cookieState, 7u);
    EXPECT_EQ(b.responseCookieSet(), 8u);
    EXPECT_EQ(b.newCookieState(), 9u);

    std::vector<std::string> names;
    // The loop has no step of its own: meta_name_at() moves the position on, and the position
    // turns false after the last entry.
    for (auto position = loaded.first_meta_position(); position;)
        names.push_back(loaded.meta_name_at(position));
    // The reverse of the order in which fillElement() adds them: the newest entry stands first,
    // and loading must not turn the list round again.
    EXPECT_EQ(names, (std::vector<std::string>{"robots", "keywords", "description"}));
}

TEST_F(ElementArchive, WriterPutsTheCookieStateWhereNoNewStateIsKnown)
{
    CElement source("page.htm", "http://127.0.0.1:8080/site/index.htm", &m_site, 5);
    // A new state of 0 counts as unknown. The numbers 5, 0, 0 therefore come back with 5 as the
    // new state, whereas the round trip above keeps its 9 apart from its 7.
    source.m_pURI->setCookieContext(5, 0, 0);
    CElement loaded;
    load(store(source), loaded);
    ASSERT_NE(loaded.uri(), nullptr);
    EXPECT_EQ(loaded.uri()->cookieState, 5u);
    EXPECT_EQ(loaded.uri()->newCookieState(), 5u);
}

TEST_F(ElementArchive, ElementWithoutUriRoundTripsWithAnEmptyUrl)
{
    CElement source("javascript:void(0)", "http://127.0.0.1:8080/site/index.htm", &m_site, 0);
    // The script link gives no URI, which is the case under test; without this check the rest
    // could pass for the wrong reason.
    ASSERT_EQ(source.uri(), nullptr);
    source.m_sTitle = "No address";
    source.rare_texts_to_edit().alt_text = "Alt";
    source.set_problems(2);

    const Bytes bytes = store(source);
    // Key block, empty meta list, three spares, then the empty URL text.
    ASSERT_GT(bytes.size(), 34u);
    // The meta-data count follows the 20 key bytes and takes two bytes in its short form.
    EXPECT_EQ(bytes[20], 0) << "no meta data";
    // 20 key bytes, 2 count bytes and three spares of 4 bytes give 20 + 2 + 12 = 34, the place of
    // the URL's length byte.
    EXPECT_EQ(bytes[34], 0) << "an empty URL text";

    // Loading into an element that has a URI leaves it without one.
    CElement loaded("other.htm", "http://127.0.0.1:8080/site/index.htm", &m_site, 0);
    // Makes sure there is a URI to lose, so that the null pointer below is the work of the load.
    ASSERT_NE(loaded.uri(), nullptr);
    EXPECT_EQ(load(bytes, loaded), 0u);
    EXPECT_EQ(loaded.uri(), nullptr);
    EXPECT_TRUE(loaded.pending_url().empty());
    expectSameArchivedFields(source, loaded);
    // Equal bytes on a second store also cover anything the field comparison leaves out.
    EXPECT_EQ(store(loaded), bytes);
}

TEST_F(ElementArchive, TitlesOfAnyLengthAndBytesAreWrittenAsTextsAndLoadBack)
{
    // Titles held in the element's word and in a block, on both sides of the text lengths
    // the record writes in one, three and seven bytes.
    const std::vector<std::string> titles = {
        "a",
        "Welcome",
        std::string("\0\xff x\x01", 4),
        "section-2",
        "Home page",
        "Extract & Test Home",
        std::string("nul\0inside a title", 19),
        std::string(254, 't'),
        std::string(255, 'u'),
        std::string(0xFFFE, 'v'),
    };
    CElement untitled("docs/page.htm", "http://127.0.0.1:8080/site/index.htm", &m_site, 0);
    // The reference record. Its empty title is a single zero length byte, which the comparison
    // below looks for.
    const Bytes withoutTitle = store(untitled);
    for (const std::string& title : titles) {
        SCOPED_TRACE(title.size());
        CElement source("docs/page.htm", "http://127.0.0.1:8080/site/index.htm", &m_site, 0);
        source.m_sTitle = title;
        const Bytes bytes = store(source);

        // The record is the untitled one with the empty text replaced by the title's text.
        CMemFile textFile;
        CArchive textArchive(&textFile, CArchive::store);
        textArchive << title;
        textArchive.Close();
        const Bytes text = textFile.Detach();
        // The two elements differ only in their title, so the records part at the title's length
        // byte: no title here is empty, hence that byte is never 0. For "a" the reference has 00
        // where the record has 01 followed by the letter.
        const auto differ = std::mismatch(bytes.begin(), bytes.end(), withoutTitle.begin(), withoutTitle.end());
        const auto at = static_cast<std::size_t>(differ.first - bytes.begin());
        // The position must lie inside the reference record, because the code below skips one byte
        // from there.
        ASSERT_LT(at, withoutTitle.size());
        Bytes expected(withoutTitle.begin(), withoutTitle.begin() + static_cast<std::ptrdiff_t>(at));
        expected.insert(expected.end(), text.begin(), text.end());
        // The + 1 steps over the empty title's length byte, which the title's own text has
        // replaced.
        expected.insert(expected.end(), withoutTitle.begin() + static_cast<std::ptrdiff_t>(at) + 1, withoutTitle.end());
        EXPECT_EQ(bytes, expected);

        CElement loaded(&m_site);
        // A longer old title makes the load replace a text held in a block, also where the new
        // title is short enough for the word.
        loaded.m_sTitle = "an older title, longer than a word";
        EXPECT_EQ(load(bytes, loaded), 0u);
        EXPECT_EQ(loaded.m_sTitle.str(), title);
        EXPECT_EQ(store(loaded), bytes);
        // The copy constructor has to carry over the title in both of its forms, with embedded
        // zero bytes.
        const CElement copy(loaded);
        EXPECT_EQ(copy.m_sTitle.str(), title);
    }
}

TEST_F(ElementArchive, AddressesWithFragmentsLoadBackAsStored)
{
    // Two "#", and an empty fragment ("page.htm#", as href="#" links give).
    for (const char* link : {"docs/page.htm#a#b", "docs/page.htm#", "#", "docs/page.htm#a"}) {
        SCOPED_TRACE(link);
        CElement source(link, "http://127.0.0.1:8080/site/index.htm", &m_site, 0);
        // Even "#" alone gives a URI, as it is resolved against the parent page.
        ASSERT_NE(source.uri(), nullptr);
        const Bytes bytes = store(source);
        CElement loaded(&m_site);
        EXPECT_EQ(load(bytes, loaded), 0u);
        ASSERT_NE(loaded.uri(), nullptr);
        EXPECT_EQ(loaded.uri()->original(), source.uri()->original());
        EXPECT_EQ(loaded.uri()->fragment(), source.uri()->fragment());
        EXPECT_EQ(loaded.uri()->fullOriginal(), source.uri()->fullOriginal());
        // Storing again must give the same bytes, so repeated saving cannot add or drop a "#".
        EXPECT_EQ(store(loaded), bytes);
    }
}

TEST_F(ElementArchive, PendingUrlIsWrittenAsItsUri)
{
    CElement source(&m_site);
    source.set_pending_url("http://127.0.0.1:8080/site/Old.htm");
    CElement loaded;
    load(store(source), loaded);
    // uri() does not make a URI from a pending text, as the keyless records below show. Finding
    // one here proves that the record held a full address.
    ASSERT_NE(loaded.uri(), nullptr);
    EXPECT_EQ(loaded.uri()->fullOriginal(), "http://127.0.0.1:8080/site/Old.htm");
}

TEST_F(ElementArchive, MetaDataCountTakesTheLongFormFrom0xFFFF)
{
    CMetaDataList list;
    // 70000 entries exceed what the two-byte count can express, and their numbered contents let
    // the last one be recognised.
    for (int i = 0; i < 70000; ++i)
        list.AddTail("n", std::to_string(i));
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        list.Serialize(ar);
        ar.Close();
    }
    // The inner block has ended the archive's life before the file gives up its bytes.
    const Bytes bytes = file.Detach();
    ASSERT_GE(bytes.size(), 6u);
    const Bytes countBytes(bytes.begin(), bytes.begin() + 6);
    // The low byte comes first: 70000 is 0x00011170, written as 70 11 01 00.
    EXPECT_EQ(countBytes, (Bytes{0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}));  // 0xFFFF, then 70000

    CMemFile in(bytes);
    CArchive ar(&in, CArchive::load);
    CMetaDataList loaded;
    loaded.AddTail("kept", "first");  // loading appends
    loaded.Serialize(ar);
    // The 70000 loaded entries plus the one that was there before.
    ASSERT_EQ(loaded.GetCount(), 70001u);
    EXPECT_EQ((*loaded.begin()).name, "kept");
    std::string_view last;
    for (const auto tag : loaded)
        last = tag.content;
    EXPECT_EQ(last, "69999");
}

// In the first record the bytes FF FF announce the long count, and FF FF FF 7F then gives
// 0x7FFFFFFF entries with only four bytes left behind it. The reader has to end with its own
// exception type instead of trusting the count.
TEST_F(ElementArchive, CorruptOrShortDataRaisesArchiveException)
{
    // A meta-data count far beyond what the data can hold.
    const Bytes hugeCount = keyBlockFollowedBy("element6", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0});
    // A record cut short after its URL.
    CElement source(&m_site);
    fillElement(source);
    Bytes cut = store(source);
    cut.resize(cut.size() / 2);

    // The cast gives both pointers the same type, which a braced list in a range loop needs.
    for (const Bytes* bytes : {&hugeCount, static_cast<const Bytes*>(&cut)}) {
        // A new element for each record, so that whatever a failed load leaves behind cannot
        // influence the next one.
        CElement loaded;
        EXPECT_THROW(load(*bytes, loaded), CArchiveException);
    }
}

// Hand-built records of every layout: the key (0 for none) selects the items present, the
// file version the items of later formats.
namespace {

struct LayoutValues {
    std::string url = "http://127.0.0.1:8080/site/Page.htm#part";
    std::string text;  // every text field; empty to test which layouts keep old texts
};

// Key and version are independent switches: the key decides on the address items, the remote mark
// and the alternative text, the version on the later groups, and the document attributes need both
// key 3 and version 6. The order of the writes is the format itself, as nothing in a record names
// its items.
Bytes buildRecord(int key, int version, const LayoutValues& values)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    if (key > 0) {
        std::string block = "element" + std::to_string(key);
        block += '\0';
        // Key 5 shows that the padding is not compared.
        block.append(20 - block.size(), key == 5 ? '\0' : 'X');
        ar.Write(block.data(), block.size());
    }
    // With the prefix "new " the title becomes "new title", so each field has a text of its own
    // and a swap shows. An empty prefix makes all the texts empty.
    const auto text = [&values](const char* name) { return values.text.empty() ? std::string() : values.text + name; };
    ar.WriteCount(2);
    ar << std::string("m1") << std::string("c1") << std::string("m2") << std::string("c2");
    ar << std::int32_t{11} << std::int32_t{12} << std::int32_t{13};
    ar << values.url;
    // An empty URL ends the address part: no full text, case flag or cookie numbers follow it,
    // whatever the key.
    if (!values.url.empty() && key >= 1) {
        ar << values.url;  // the full text with its fragment
        if (key >= 2)
            ar << std::int32_t{1};
        if (key >= 5)
            ar << std::uint32_t{7} << std::uint32_t{8} << std::uint32_t{9};
    }
    if (key <= 2)
        ar << std::int32_t{-77};  // read and ignored
    // The numbers 6, 1 and 1 are the kind, the link state and the external mark.
    ar << text("title") << std::int32_t{6} << std::int32_t{1} << std::int32_t{1} << text("author") << text("generator");
    if (key >= 4)
        ar << std::int32_t{4};
    if (version > 5)
        ar << text("background") << text("deploy") << text("group") << text("keywords") << text("date");
    ar << std::int32_t{0x21};
    if (version > 4)
        ar << std::int32_t{1};
    // The parse mark and the problem items need version 6. The attributes stand between them and
    // also need key 3, so leaving them out moves the problem items forward.
    if (version > 5) {
        ar << std::int32_t{1};
        if (key >= 3) {
            ar << std::int32_t{31} << std::int32_t{32} << std::int32_t{33} << std::int32_t{34} << std::int32_t{35}
               << std::int32_t{36} << text("remote") << std::int32_t{38};
        }
        ar << std::int32_t{39} << text("problem") << text("problem2");
    }
    // Depends on the key alone, so a key 6 record of version 5 has this text although it lacks the
    // other late items.
    if (key == 6)
        ar << text("alt");
    ar.Close();
    return file.Detach();
}

// What each key's layout holds beyond the common items.
struct LayoutRow {
    int key;
    bool madeAtOnce;      // the URI is made on reading (else kept as pending URL)
    bool lowerCase;       // the case flag is stored
    bool cookies;         // the cookie numbers are stored
    // Holds for the title, author, generator and page texts, not for the problem texts, which an
    // empty stored text clears in every layout.
    bool keepsOldTexts;   // an empty stored text leaves the element's text
    bool remote;          // the remote mark is stored
    bool attributes;      // document attributes, remote text and the fourth spare (from version 6)
    bool altText;
};

// Each row changes little from the one before: key 1 makes the URI at once, 2 adds the case flag,
// 3 adds the attributes and stops keeping old texts, 4 adds the remote mark, 5 the cookie numbers
// and 6 the alternative text. The flags must agree with the key conditions in buildRecord().
constexpr LayoutRow kLayouts[] = {
    {0, false, false, false, true, false, false, false},
    {1, true, false, false, true, false, false, false},
    {2, true, true, false, true, false, false, false},
    {3, true, true, false, false, false, true, false},
    {4, true, true, false, false, true, true, false},
    {5, true, true, true, false, true, true, false},
    {6, true, true, true, false, true, true, true},
};

// Gives every field a value no record writes.
void fillOldValues(CElement& element)
{
    element.m_sTitle = "old";
    CElement::RareTexts& texts = element.rare_texts_to_edit();
    for (CompactText* text : {&texts.author, &texts.generator, &texts.background, &texts.deploy, &texts.group,
                              &texts.keywords, &texts.date, &texts.alt_text, &texts.remote_text, &texts.problem,
                              &texts.problem2})
        *text = "old";
    // A -1 that survives the load shows a field the record did not touch, as distinct from one
    // that was reset to 0.
    element.set_remote(-1);
    element.m_bRobotsExcluded = -1;
    element.m_bParse = -1;
    element.set_remote_attributes(-1, -1, -1, -1, -1, -1, "old");
    element.set_spare(3, -1);
    element.set_problems(-1);
}

}  // namespace

TEST_F(ElementArchive, HandBuiltRecordsOfEveryKeyLoadUnderVersions5To8)
{
    for (const LayoutRow& layout : kLayouts) {
        for (const int version : {5, 6, 8}) {
            for (const bool emptyTexts : {false, true}) {
                SCOPED_TRACE("key " + std::to_string(layout.key) + ", version " + std::to_string(version) +
                             (emptyTexts ? ", empty texts" : ""));
                // The reader takes the version from this global setting and not from the record,
                // so it has to match the one given to buildRecord().
                SetSiteMapFileVersion(version);
                LayoutValues values;
                values.text = emptyTexts ? "" : "new ";
                const auto text = [&](const char* name) -> std::string {
                    return values.text.empty() ? std::string() : values.text + name;
                };
                // A text the layout stores: empty ones replace the old text unless the
                // layout keeps old texts.
                const auto stored = [&](const char* name, bool keepsOld) {
                    return values.text.empty() && keepsOld ? std::string("old") : text(name);
                };
                const bool pageTexts = version > 5;

                CElement element;
                fillOldValues(element);
                // ASSERT leaves the whole test, since after a misread record the field checks
                // would only report follow-up errors.
                ASSERT_EQ(load(buildRecord(layout.key, version, values), element), 0u) << "the whole record is read";

                EXPECT_EQ(element.m_MetaData.GetCount(), 2u);
                auto position = element.first_meta_position();
                EXPECT_EQ(element.meta_name_at(position), "m1");
                EXPECT_EQ(element.spare(2), 13);
                EXPECT_EQ(element.m_nKind, 6);
                EXPECT_EQ(element.m_nLinkState, 1);
                EXPECT_EQ(element.m_bExternal, 1);
                EXPECT_EQ(element.m_nFlags, 0x21);
                EXPECT_EQ(element.m_bRobotsExcluded, 1);
                EXPECT_EQ(element.m_sTitle, stored("title", layout.keepsOldTexts));
                EXPECT_EQ(element.rare_texts().author, stored("author", layout.keepsOldTexts));
                EXPECT_EQ(element.rare_texts().generator, stored("generator", layout.keepsOldTexts));
                // Unlike the other absent items, a missing remote mark does not leave the old -1:
                // the load resets it to 0.
                EXPECT_EQ(element.remote(), layout.remote ? 4 : 0);
                EXPECT_EQ(element.rare_texts().background, pageTexts ? stored("background", layout.keepsOldTexts) : "old");
                EXPECT_EQ(element.rare_texts().date, pageTexts ? stored("date", layout.keepsOldTexts) : "old");
                EXPECT_EQ(element.m_bParse, pageTexts ? 1 : -1);
                const bool attributes = pageTexts && layout.attributes;
                EXPECT_EQ(element.m_lLastModified, attributes ? 31 : -1);
                EXPECT_EQ(element.m_nReadTime, attributes ? 36 : -1);
                EXPECT_EQ(element.rare_texts().remote_text, attributes ? text("remote") : "old");
                EXPECT_EQ(element.spare(3), attributes ? 38 : -1);
                EXPECT_EQ(element.problems(), pageTexts ? 39 : -1);
                // With key 1, version 6 and empty texts, the background stays "old" while this
                // text becomes empty.
                EXPECT_EQ(element.rare_texts().problem2, pageTexts ? text("problem2") : "old");
                EXPECT_EQ(element.rare_texts().alt_text, layout.altText ? text("alt") : "old");

                if (!layout.madeAtOnce) {
                    EXPECT_EQ(element.uri(), nullptr);
                    EXPECT_EQ(element.pending_url().str(), values.url);
                    // Asking for the key turns the pending text into a URI, so the address checks
                    // below can serve all layouts alike.
                    ASSERT_NE(element.key(), nullptr) << "made on first use";
                    EXPECT_TRUE(element.pending_url().empty());
                }
                ASSERT_NE(element.uri(), nullptr);
                const CUri& uri = *element.uri();
                // The stored full text ended in "#part"; on loading, the fragment is split off and
                // kept apart.
                EXPECT_EQ(uri.fullOriginal(), "http://127.0.0.1:8080/site/Page.htm");
                EXPECT_EQ(uri.fragment(), "part");
                EXPECT_EQ(uri.lowerCase, layout.lowerCase);
                // Without a stored case flag the key keeps the capital "P", so the same page can
                // have different keys in old and new records.
                EXPECT_EQ(uri.normalized(), layout.lowerCase ? "http://127.0.0.1:8080/site/page.htm"
                                                           : "http://127.0.0.1:8080/site/Page.htm");
                EXPECT_EQ(uri.cookieState, layout.cookies ? 7u : 0u);
                EXPECT_EQ(uri.newCookieState(), layout.cookies ? 9u : 0u);
            }
        }
    }
}

TEST_F(ElementArchive, WriterWritesTheNewestLayoutWhateverTheVersion)
{
    // The hand-built "element6" record of version 8 is exactly what the writer produces.
    LayoutValues values;
    values.text = "new ";
    for (int version : {5, 8}) {
        CElement element;
        // The record is of version 8 and has to be read as such; only then is the version under
        // test set for writing.
        SetSiteMapFileVersion(8);
        load(buildRecord(6, 8, values), element);
        SetSiteMapFileVersion(version);
        // Compares whole records, so the padding of the key block and the order of the items are
        // checked too.
        EXPECT_EQ(store(element), buildRecord(6, 8, values)) << "version " << version;
    }
}

TEST_F(ElementArchive, KeylessRecordsOfEarlyVersionsTurnBackslashesIntoSlashes)
{
    LayoutValues values;
    values.url = "http://127.0.0.1:8080/site\\docs\\a.htm";
    const struct {
        int version;
        const char* pending;
    } cases[] = {
        {2, "http://127.0.0.1:8080/site/docs/a.htm"},
        {3, "http://127.0.0.1:8080/site\\docs\\a.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        SetSiteMapFileVersion(c.version);
        CElement element;
        load(buildRecord(0, c.version, values), element);
        // Looks at the pending text itself, before any use of the address could turn it into a
        // URI. Version 2 converts the backslashes and version 3 no longer does.
        EXPECT_EQ(element.pending_url().str(), c.pending);
    }
}

TEST_F(ElementArchive, UnknownKeyTextIsReadAsData)
{
    // A block of a newer key is not a key this reader knows: its bytes are read as a keyless
    // record, whose meta-data count ("el") the rest of the data cannot hold.
    const Bytes bytes = buildRecord(0, 8, LayoutValues{});
    // The letters "el" are the bytes 65 6C, read as the count 0x6C65 = 27749. Each entry needs at
    // least two length bytes, far more than this short record has.
    const Bytes unknown = keyBlockFollowedBy("element7", bytes);
    CElement other;
    EXPECT_THROW(load(unknown, other), CArchiveException);
}

TEST_F(ElementArchive, AddressesGivenWholeKeepTheirOriginalOverStoreAndLoad)
{
    // Records whose address was stored as one text (original and full alike), keyed and
    // keyless: malformed ones (one slash, no host, a file address without path), empty
    // fragments, two "#".
    const char* const urls[] = {
        "http:/+host.#",         "http:/+host.",          "http:/host/page.htm#", "http://host/page.htm#",
        "http:///page.htm#",     "http://#",              "http:#",               "https:/host/a#b#",
        "http:/host/a##",        "http://host/a#b",       "http:/host/a#b#c",     "http://host/a?q=1#",
        "ftp:/host/file.txt#",   "file:///tmp/page.htm#", "file:///#top",         "file://#",
        "file:///",              "file:page.htm#part",
    };
    for (const char* url : urls) {
        for (const int key : {6, 0}) {
            SCOPED_TRACE(std::string(url) + " key " + std::to_string(key));
            LayoutValues values;
            values.url = url;
            CElement first(&m_site);
            ASSERT_EQ(load(buildRecord(key, 8, values), first), 0u);
            // Stored before uri() is asked: a keyless record leaves its address pending, and it is
            // the writing that needs it as a URI.
            const Bytes stored = store(first);
            if (!first.uri())
                continue;  // no URI for this text: nothing address-like is stored
            CElement second(&m_site);
            ASSERT_EQ(load(stored, second), 0u);
            ASSERT_NE(second.uri(), nullptr);
            EXPECT_EQ(second.uri()->original(), first.uri()->original());
            EXPECT_EQ(second.uri()->fullOriginal(), first.uri()->fullOriginal());
            EXPECT_EQ(second.uri()->fragment(), first.uri()->fragment());
            // The reference is the first element's own record and not the hand-built one, whose
            // keyless form has another layout. One pass through the writer must already give the
            // final form.
            EXPECT_EQ(store(second), stored);
        }
    }
}

TEST_F(ElementArchive, LinksMadeAbsoluteKeepTheirFragment)
{
    // Classifying makes an external link's original absolute and keeps the fragment apart.
    CElement source("http://other.example/page.htm#sec", "http://127.0.0.1:8080/site/index.htm", &m_site, 0);
    source.classify();
    ASSERT_NE(source.uri(), nullptr);
    ASSERT_EQ(source.uri()->original(), "http://other.example/page.htm");
    // The original no longer contains the fragment, so a record that kept only the original would
    // lose it.
    ASSERT_EQ(source.uri()->fragment(), "sec");
    CElement loaded(&m_site);
    EXPECT_EQ(load(store(source), loaded), 0u);
    ASSERT_NE(loaded.uri(), nullptr);
    EXPECT_EQ(loaded.uri()->fragment(), "sec");
    EXPECT_EQ(loaded.uri()->fullOriginal(), source.uri()->fullOriginal());
    EXPECT_EQ(loaded.uri()->normalized(), source.uri()->normalized());
}
