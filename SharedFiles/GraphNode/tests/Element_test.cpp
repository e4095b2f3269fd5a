/*
 * Exercises CElement against a site manager double: how link text becomes an address and a kind,
 * how texts, meta tags and rarely used numbers are stored, copied and reset, and how Notes
 * addresses are shortened or extended. Elements come either bare, with the tests writing their
 * public fields directly, or from link text plus a base page, which resolves and classifies the
 * link in one step. The double is declared ahead of the elements that point to it, so it outlives
 * them. Most of the larger tests loop over a table of rows, with a trace that tells which row
 * failed.
 */
#include <gtest/gtest.h>

#include "Element.h"
#include "SiteManagerDouble.h"
#include "UriFactory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Start folder given to the doubles. It is 27 characters long including the final slash, a length
// the relative path test depends on.
constexpr const char* kSiteRoot = "http://127.0.0.1:8080/site/";
// Base page for relative links. It lies directly in the start folder, so "docs/a.htm" resolves to
// an address inside the site.
constexpr const char* kStartPage = "http://127.0.0.1:8080/site/index.htm";

// Collects the tag names from front to back. The loop has no step of its own: meta_name_at takes
// the position by reference and moves it on, and the position tests false once the last tag was
// read.
std::vector<std::string> metaNames(const CElement& element)
{
    std::vector<std::string> names;
    for (auto position = element.first_meta_position(); position;)
        names.push_back(element.meta_name_at(position));
    return names;
}

}  // namespace

TEST(Element, WithoutUriTheAddressQueriesAnswerNothing)
{
    CElement element;
    // Link state 2 is the starting state, and also the one reset_scan_state returns to.
    EXPECT_EQ(element.m_nLinkState, 2);
    EXPECT_EQ(element.URL_of(), nullptr);
    EXPECT_EQ(element.key(), nullptr);
    // Filled beforehand to show that the string overload empties its argument when there is no
    // address, instead of leaving the old text in it.
    std::string url = "stale";
    element.URL_of(url);
    EXPECT_EQ(url, "");
    EXPECT_EQ(element.path_text_of(), "");
    // The placeholder is the same one that a link to the start folder itself gives.
    EXPECT_EQ(element.relative_path_of(), "/<default>");
    CElement other;
    // Two elements that both lack an address do not count as having the same one.
    EXPECT_FALSE(element.same_URI_as(other));
}

TEST(Element, SetUrlParsesWithoutClassifying)
{
    SiteManagerDouble site(kSiteRoot);
    CElement element(&site);
    element.set_URL("http://127.0.0.1:8080/site/a.gif");
    ASSERT_NE(element.URL_of(), nullptr);
    EXPECT_EQ(std::string(element.key()), "http://127.0.0.1:8080/site/a.gif");
    // The address is parsed but the kind stays 0, although the extension gif would give kind 3 in
    // set_kind_from_extension.
    EXPECT_EQ(element.m_nKind, 0);

    // The cast is needed because the braced list must have one element type; a plain nullptr next
    // to a string literal would not deduce.
    for (const char* empty : {"", static_cast<const char*>(nullptr)}) {
        element.set_URL(empty);
        EXPECT_EQ(std::string(element.key()), "http://127.0.0.1:8080/site/a.gif") << "unchanged";
    }
}

// When an element is parsed again, the cookie state is chosen in a fixed order: a non-zero state
// passed to parse, then the new state left by the last response, then the state of the old
// request. A change to parse must read the old URI's values before it gives that URI up.
TEST(Element, ParsingAgainKeepsTheCookieStateOfTheLastResponse)
{
    SiteManagerDouble site(kSiteRoot);
    // The last constructor argument is the cookie state; 0 means that none is given.
    CElement element("a.htm", kStartPage, &site, 3);
    ASSERT_NE(element.uri(), nullptr);
    EXPECT_EQ(element.uri()->cookieState, 3u);

    // The first argument is the state of the request and the third the new state from the
    // response. With 3 and 5 stored and 0 passed to parse, the result is 5; with 6 and 0 stored it
    // is 6.
    element.m_pURI->setCookieContext(3, 4, 5);
    element.parse("b.htm", kStartPage, 0);
    ASSERT_NE(element.uri(), nullptr);
    EXPECT_EQ(element.uri()->cookieState, 5u) << "the new state of the last response";

    element.m_pURI->setCookieContext(6, 0, 0);
    element.parse("c.htm", kStartPage, 0);
    EXPECT_EQ(element.uri()->cookieState, 6u) << "no new state: the state it was requested in";

    element.parse("d.htm", kStartPage, 9);
    EXPECT_EQ(element.uri()->cookieState, 9u) << "a state given wins";
}

// The element works on its own copy of the URI, because classifying changes it: a fragment is
// dropped unless the kind is a page. The caller's object must come through unchanged.
TEST(Element, ElementMadeFromAUriClassifiesAClone)
{
    SiteManagerDouble site(kSiteRoot);
    const auto uri = createURIObject("http://127.0.0.1:8080/site/pics/a.PNG#top");
    ASSERT_NE(uri, nullptr);
    CElement element(*uri, &site);
    ASSERT_NE(element.uri(), nullptr);
    EXPECT_NE(element.uri(), uri.get());
    // The extension is matched without regard to case, so "PNG" gives 30, one of the image kinds.
    // The normalized address comes out in lower case as well.
    EXPECT_EQ(element.m_nKind, 30);
    EXPECT_EQ(element.uri()->normalized(), "http://127.0.0.1:8080/site/pics/a.png");
    EXPECT_EQ(element.uri()->fragment(), "") << "only pages keep a fragment";
    EXPECT_EQ(uri->fragment(), "top") << "the given URI is not touched";

    // The counterpart to the image: "about.htm" is a page, so "team" survives the classification.
    CElement page("about.htm#team", kStartPage, &site, 0);
    ASSERT_NE(page.uri(), nullptr);
    EXPECT_EQ(page.uri()->fragment(), "team");
}

// These setters ignore an empty or null text, so a later empty value cannot wipe out one found
// earlier. set_rare_text differs: there an empty text clears the field.
TEST(Element, TextSettersKeepTheOldTextForAnEmptyOne)
{
    using Setter = void (CElement::*)(const char*);
    using Field = std::string (*)(const CElement&);
    // Pairs a setter with a reader for the field it writes. The title is a member of the element,
    // while the other seven texts live in the rare block, so both storage places go through the
    // same checks.
    const struct {
        Setter set;
        Field field;
    } texts[] = {
        {&CElement::set_title, [](const CElement& e) { return e.m_sTitle.str(); }},
        {&CElement::set_author, [](const CElement& e) { return e.rare_texts().author.str(); }},
        {&CElement::set_generator, [](const CElement& e) { return e.rare_texts().generator.str(); }},
        {&CElement::set_background, [](const CElement& e) { return e.rare_texts().background.str(); }},
        {&CElement::set_deploy, [](const CElement& e) { return e.rare_texts().deploy.str(); }},
        {&CElement::set_group, [](const CElement& e) { return e.rare_texts().group.str(); }},
        {&CElement::set_keywords, [](const CElement& e) { return e.rare_texts().keywords.str(); }},
        {&CElement::set_date, [](const CElement& e) { return e.rare_texts().date.str(); }},
    };
    CElement element;
    for (const auto& t : texts) {
        (element.*t.set)("first");
        (element.*t.set)("");
        (element.*t.set)(nullptr);
        EXPECT_EQ(t.field(element), "first");
    }

    // Gives the remaining fields values other than their defaults, so that the checks after the
    // reset can tell a cleared field from one that was left alone.
    element.m_nLinkState = 1;
    element.m_nFlags = 0x41;
    element.m_nKind = 4;
    element.m_lLength = 10;
    element.add_meta("robots", "none");
    element.set_rare_text(&CElement::RareTexts::problem, "Broken");
    element.set_rare_text(&CElement::RareTexts::remote_text, "remote");
    element.set_rare_text(&CElement::RareTexts::virus_name, "virus");
    // The reset clears the eight texts of the table, the flags and the meta tags, and puts the
    // link state back to 2. It must not drop the rare block as a whole, since three texts in it
    // have to survive.
    element.reset_scan_state();
    for (const auto& t : texts)
        EXPECT_EQ(t.field(element), "");
    EXPECT_EQ(element.rare_texts().problem, "Broken") << "the report engine's texts stay";
    EXPECT_EQ(element.rare_texts().remote_text, "remote");
    EXPECT_EQ(element.rare_texts().virus_name, "virus");
    EXPECT_EQ(element.m_nLinkState, 2);
    EXPECT_EQ(element.m_nFlags, 0);
    EXPECT_TRUE(element.m_MetaData.IsEmpty());
    EXPECT_EQ(element.m_nKind, 4) << "kind and attributes stay";
    EXPECT_EQ(element.m_lLength, 10);
}

// add_meta compares names without regard to case. Author and generator go to their rare texts and
// do not appear in the tag list; other tags are put in front, so the list runs from newest to
// oldest.
TEST(Element, MetaTagsGoToTheFrontAndAuthorAndGeneratorToTheirTexts)
{
    CElement element;
    element.add_meta("description", "A page");
    element.add_meta("AUTHOR", "Ann");
    element.add_meta("Generator", "Editor 2");
    element.add_meta("keywords", "k");
    element.add_meta("author", "");  // an empty author keeps the old one
    EXPECT_EQ(element.rare_texts().author, "Ann");
    EXPECT_EQ(element.rare_texts().generator, "Editor 2");
    // Description was added before keywords, and so comes out after it.
    EXPECT_EQ(metaNames(element), (std::vector<std::string>{"keywords", "description"}));
    // Ordinary tags leave the kind alone, in contrast to the bookmark tag added further down.
    EXPECT_EQ(element.m_nKind, 0);

    auto position = element.first_meta_position();
    // Reading the content moves the position too: it starts at "keywords", yields "k" and then
    // stands at "description". The next call steps past that last tag, which is why the position
    // is empty afterwards.
    EXPECT_EQ(element.meta_content_at(position), "k");
    element.next_meta_position(position);
    EXPECT_FALSE(position.has_value()) << "null after the last";
    // Reading at an ended position is allowed and gives an empty text.
    EXPECT_EQ(element.meta_name_at(position), "");

    // This tag name turns the element into kind 19, and the tag is still entered at the front of
    // the list like the others.
    element.add_meta("Tessarine Bookmark", "yes");
    EXPECT_EQ(element.m_nKind, 19);
    EXPECT_EQ(metaNames(element).front(), "Tessarine Bookmark");
}

// Copy construction and assignment follow the same rules for what is left out, but differ in the
// site manager: a new copy takes the source's, while a target that already has one keeps it.
TEST(Element, CopyTakesAllButAltTextPendingUrlAndGlobalRule)
{
    SiteManagerDouble site(kSiteRoot);
    SiteManagerDouble otherSite(kSiteRoot);
    CElement source("docs/a.htm", kStartPage, &site, 0);
    source.add_meta("one", "1");
    source.add_meta("two", "2");
    source.add_meta("three", "3");
    source.m_sTitle = "Title";
    // This text, the pending address and the global rule mark are the three values a copy must not
    // take over. They are set here so that their absence in the copy means something.
    source.rare_texts_to_edit().alt_text = "Alt";
    source.set_pending_url("http://127.0.0.1:8080/site/pending.htm");
    source.m_bGlobalRule = 1;
    source.set_remote(2);
    source.set_problems(16);
    source.rare_texts_to_edit().problem2 = "p2";
    source.set_document_attributes2(1, 2, 3, 4);

    const CElement copy(source);
    EXPECT_EQ(copy.site_manager(), &site);
    ASSERT_NE(copy.uri(), nullptr);
    // The site manager pointer is shared, but the URI is cloned, so parsing one element again
    // cannot change the address of the other.
    EXPECT_NE(copy.uri(), source.uri());
    EXPECT_EQ(copy.uri()->normalized(), source.uri()->normalized());
    EXPECT_EQ(metaNames(copy), metaNames(source));
    EXPECT_EQ(copy.m_sTitle, "Title");
    EXPECT_EQ(copy.m_nKind, 1);
    EXPECT_EQ(copy.remote(), 2);
    EXPECT_EQ(copy.problems(), 16);
    EXPECT_EQ(copy.rare_texts().problem2, "p2");
    // The creation value is the second argument of set_document_attributes2.
    EXPECT_EQ(copy.m_lCreated, 2);
    EXPECT_EQ(copy.rare_texts().alt_text, "");
    EXPECT_TRUE(copy.pending_url().empty());
    EXPECT_EQ(copy.m_bGlobalRule, 0);

    CElement target(&otherSite);
    // Assignment does not merely skip the alt text: the target's own "mine" has to be gone
    // afterwards, although the source's "Alt" does not replace it.
    target.rare_texts_to_edit().alt_text = "mine";
    target.add_meta("old", "x");
    target = source;
    EXPECT_EQ(target.site_manager(), &otherSite) << "a bound element keeps its site manager";
    EXPECT_EQ(metaNames(target), metaNames(source)) << "the target's own tags are gone";
    EXPECT_EQ(target.rare_texts().alt_text, "");
    // The copies' tag lists are their own.
    target.add_meta("new", "y");
    EXPECT_EQ(metaNames(copy), metaNames(source));
}

// These numbers live in the rare block beside the rare texts. Writing 0 must not create a block,
// and writing 0 over the last value must leave it empty again, so that elements without such data
// stay small.
TEST(Element, RareNumbersAreCopiedAndOnlyANonZeroOneMakesTheRareBlock)
{
    using Get = std::int32_t (*)(const CElement&);
    using Set = void (*)(CElement&, std::int32_t);
    const struct {
        const char* name;
        Get get;
        Set set;
    } numbers[] = {
        {"spare 0", [](const CElement& e) { return e.spare(0); }, [](CElement& e, std::int32_t v) { e.set_spare(0, v); }},
        {"spare 1", [](const CElement& e) { return e.spare(1); }, [](CElement& e, std::int32_t v) { e.set_spare(1, v); }},
        {"spare 2", [](const CElement& e) { return e.spare(2); }, [](CElement& e, std::int32_t v) { e.set_spare(2, v); }},
        {"spare 3", [](const CElement& e) { return e.spare(3); }, [](CElement& e, std::int32_t v) { e.set_spare(3, v); }},
        {"remote", [](const CElement& e) { return e.remote(); }, [](CElement& e, std::int32_t v) { e.set_remote(v); }},
        {"problems", [](const CElement& e) { return e.problems(); },
         [](CElement& e, std::int32_t v) { e.set_problems(v); }},
    };
    SiteManagerDouble site(kSiteRoot);
    for (const auto& number : numbers) {
        SCOPED_TRACE(number.name);
        CElement element("docs/a.htm", kStartPage, &site, 0);
        number.set(element, 0);
        EXPECT_EQ(number.get(element), 0);
        EXPECT_TRUE(element.rare_texts().empty()) << "a 0 makes no block";
        // A negative value also shows that the sign survives storing and copying.
        number.set(element, -7);
        const CElement copy(element);
        // Each number keeps a place of its own.
        for (const auto& other : numbers) {
            // Comparing the row addresses tells whether both loops stand on the same number. With
            // "remote" set to -7, the four spares and the problems must still read 0, in the
            // element and in its copy.
            EXPECT_EQ(other.get(element), &other == &number ? -7 : 0) << other.name;
            EXPECT_EQ(other.get(copy), &other == &number ? -7 : 0) << other.name;
        }
        number.set(element, 0);
        EXPECT_EQ(number.get(element), 0);
        EXPECT_TRUE(element.rare_texts().empty());
        // The copy has a block of its own, so clearing the number in the source leaves -7 here.
        EXPECT_EQ(number.get(copy), -7);
    }
}

// Runs the rare texts one at a time through storing, copying, assigning and clearing. A text added
// to the block but forgotten in the copy or in the empty test shows up only when it is the sole
// one set.
TEST(Element, EachRareTextAloneIsCopiedStoredAndClearedLikeTheOthers)
{
    using Field = CompactText CElement::RareTexts::*;
    // The flag says whether a copy takes the text over; alt_text is the exception.
    const struct {
        Field field;
        bool copied;
    } cases[] = {
        {&CElement::RareTexts::author, true},      {&CElement::RareTexts::generator, true},
        {&CElement::RareTexts::background, true},  {&CElement::RareTexts::deploy, true},
        {&CElement::RareTexts::group, true},       {&CElement::RareTexts::keywords, true},
        {&CElement::RareTexts::date, true},        {&CElement::RareTexts::remote_text, true},
        {&CElement::RareTexts::problem, true},     {&CElement::RareTexts::problem2, true},
        {&CElement::RareTexts::virus_name, true},  {&CElement::RareTexts::alt_text, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Field field = cases[i].field;
        CElement source;
        source.set_rare_text(field, "text");
        EXPECT_EQ(source.rare_texts().*field, "text");
        EXPECT_FALSE(source.rare_texts().empty());

        const CElement copy(source);
        EXPECT_EQ(copy.rare_texts().*field, cases[i].copied ? "text" : "");
        CElement target;
        // The target starts with a text of its own, which shows whether assignment replaces the
        // block or merges into it.
        target.set_rare_text(&CElement::RareTexts::problem, "mine");
        target = source;
        EXPECT_EQ(target.rare_texts().*field, cases[i].copied ? "text" : "");
        // Left out when problem is the text under test, since the target then rightly holds
        // "text".
        if (field != &CElement::RareTexts::problem) {
            EXPECT_EQ(target.rare_texts().problem, "") << "the target's own texts are gone";
        }

        // No other text of the block was touched.
        for (const auto& other : cases) {
            if (other.field != field) {
                EXPECT_TRUE((source.rare_texts().*other.field).empty());
            }
        }
        // Clearing the single text in use must make the block count as empty, just as a 0 does for
        // the numbers.
        source.set_rare_text(field, "");
        EXPECT_TRUE(source.rare_texts().empty());
    }
}

// Pins down which kinds belong to which group. The groups overlap and do not follow from each
// other, so a change to one must be checked against the whole table.
TEST(Element, GroupsOfKinds)
{
    struct Row {
        int kind;
        bool page, image, notes, query, notFetched, parseable, parseableForced;
    };
    // The last two columns are is_parseable without and with force. Kinds 10, 32 and 38 are parsed
    // only when forced; 27 is a page yet is not parsed even then; 26 is parsed without being a
    // page.
    const Row rows[] = {
        {0, false, false, false, false, false, false, false},
        {1, true, false, false, false, false, true, true},
        {3, false, true, false, false, false, false, false},
        {4, false, true, false, false, false, false, false},
        {5, false, true, false, false, false, false, false},
        {6, false, false, false, false, false, false, false},
        {9, false, false, false, false, true, false, false},
        {10, true, false, false, true, false, false, true},
        {17, false, false, false, false, true, false, false},
        {19, true, false, false, false, false, true, true},
        {20, false, false, false, false, true, false, false},
        {21, false, false, false, false, true, false, false},
        {22, false, false, false, false, true, false, false},
        {26, false, false, false, false, false, true, true},
        {27, true, false, false, false, false, false, false},
        {30, false, true, false, false, false, false, false},
        {32, true, false, true, false, false, false, true},
        {38, true, false, true, false, false, false, true},
        {39, false, false, false, false, false, false, false},
        {44, false, false, false, false, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        CElement element;
        element.m_nKind = row.kind;
        EXPECT_EQ(element.is_page_kind(), row.page);
        EXPECT_EQ(element.is_image_kind(), row.image);
        EXPECT_EQ(element.is_notes_kind(), row.notes);
        EXPECT_EQ(element.is_query_kind(), row.query);
        EXPECT_EQ(element.is_not_fetched_kind(), row.notFetched);
        EXPECT_EQ(element.is_parseable(false), row.parseable);
        EXPECT_EQ(element.is_parseable(true), row.parseableForced);
        // Set after the unforced check above. From here on, is_parseable(false) has to answer as
        // if force had been passed.
        element.m_bParse = 1;
        EXPECT_EQ(element.is_parseable(false), row.parseableForced) << "the parse mark forces";
    }
}

TEST(Element, ViewableSourceOnlyForInternalLinksThatAreNotBroken)
{
    SiteManagerDouble httpSite(kSiteRoot);
    SiteManagerDouble localSite("file:///srv/site/");
    // States 1 and 2 both pass while 0 does not, and an external link fails even with a suitable
    // kind. Kind 18 depends on the site: it is viewable when the start folder is a file address,
    // but not over HTTP.
    const struct {
        int kind;
        int external;
        int state;
        SiteManagerDouble* site;
        bool viewable;
    } cases[] = {
        {1, 0, 2, &httpSite, true},   {2, 0, 1, &httpSite, true},   {31, 0, 2, &httpSite, true},
        {34, 0, 2, &httpSite, true},  {1, 1, 2, &httpSite, false},  {1, 0, 0, &httpSite, false},
        {3, 0, 1, &httpSite, false},  {18, 0, 2, &httpSite, false}, {18, 0, 2, &localSite, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CElement element(c.site);
        element.m_nKind = c.kind;
        element.m_bExternal = c.external;
        element.m_nLinkState = c.state;
        EXPECT_EQ(element.has_viewable_source(), c.viewable);
    }
}

// The path is found by cutting characters, not by comparing folders. The root has 27 characters,
// and 26 are cut so that the slash stays: "docs/a.htm" resolves to 37 characters, which leaves the
// 11 of "/docs/a.htm".
TEST(Element, RelativePathBelowTheStartFolder)
{
    SiteManagerDouble site(kSiteRoot);
    const struct {
        const char* link;
        const char* relative;
    } cases[] = {
        {"docs/a.htm", "/docs/a.htm"},
        {"./", "/<default>"},
        {"index.htm?x=1", "/index.htm?x=1"},
        {"mailto:a@example.org", "/<default>"},  // shorter than the folder: all is cut
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        CElement element(c.link, kStartPage, &site, 0);
        EXPECT_EQ(element.relative_path_of(), c.relative);
    }
    // A start folder without its final slash cuts as many characters.
    site.setStartFolder("http://127.0.0.1:8080/site");
    // This folder has 26 characters, and 26 are cut here too, so the result is the same as with
    // the slash.
    EXPECT_EQ(CElement("docs/a.htm", kStartPage, &site, 0).relative_path_of(), "/docs/a.htm");

    SiteManagerDouble local("file:///srv/site/");
    // The link is absolute, so it needs no base page and null can be passed.
    CElement file("file:///srv/site/sub/b.htm", nullptr, &local, 0);
    EXPECT_EQ(file.relative_path_of(), "/sub/b.htm");
}

TEST(Element, KindFromExtension)
{
    SiteManagerDouble site(kSiteRoot);
    // Extra HTML extensions are accepted with or without a leading dot and in either case. Listing
    // "gif" does not make it HTML: the built-in kind 3 comes first.
    site.extensions.add_html_extensions({"PHP", ".xhtml", "gif"});
    const struct {
        const char* extension;
        int kind;
        int parse;
    } cases[] = {
        {"HTM", 1, 0}, {"gif", 3, 0}, {"php", 1, 0}, {"xhtml", 1, 0}, {"unknown", 0, 0}, {"", 0, 0}, {"ASP", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        CElement element(&site);
        // A value no row expects, which shows that an unknown or empty extension writes 0 and does
        // not keep the old kind.
        element.m_nKind = 99;
        element.set_kind_from_extension(c.extension);
        EXPECT_EQ(element.m_nKind, c.kind);
        EXPECT_EQ(element.m_bParse, c.parse);
    }
    // With a local root set, an ASP page gets the parse mark; the same extension left the mark at
    // 0 in the table above. The kind is not checked again here.
    site.localRoot = "/srv/site";
    CElement asp(&site);
    asp.set_kind_from_extension("Asp");
    EXPECT_EQ(asp.m_bParse, 1) << "an ASP page of a local site goes through the web server";
}

// The element's address is rebuilt so that its query holds the bare command, which makes links to
// the same Notes object with different parameters equal.
TEST(Element, TreatNotesObjectSameReducesToTheCommand)
{
    SiteManagerDouble site(kSiteRoot);
    CElement element("http://notes.example.com/db.nsf/V?OpenView&Count=3", kStartPage, &site, 0);
    ASSERT_NE(element.uri(), nullptr);
    const std::string before = element.uri()->normalized();

    element.TreatNotesObjectSame(nullptr, "OpenView");
    // The element's own URI is passed in, as in the last call below. The method therefore has to
    // finish reading its argument before it replaces the URI it may point to.
    element.TreatNotesObjectSame(element.uri(), "");
    EXPECT_EQ(element.uri()->normalized(), before) << "invalid parameters change nothing";

    const auto noQuery = createURIObject("http://notes.example.com/db.nsf/V");
    element.TreatNotesObjectSame(noQuery.get(), "OpenView");
    EXPECT_EQ(element.uri()->normalized(), before) << "an address without query changes nothing";

    element.TreatNotesObjectSame(element.uri(), "OpenView");
    // "&Count=3" is gone, while the path and the spelling of the command are kept.
    EXPECT_EQ(element.uri()->fullOriginal(), "http://notes.example.com/db.nsf/V?OpenView");
}

// The kind selects the command, the flag bit and the suffix. The command is matched without regard
// to case, as "OPENVIEW" shows, and the URL keeps its spelling. Kind 18 needs no flag: it gets
// "?1,1" with flags 0.
TEST(Element, NotesViewSuffixes)
{
    const struct {
        int kind;
        const char* url;
        int flags;
        const char* result;
    } cases[] = {
        {18, "http://h/map.map", 0, "http://h/map.map?1,1"},
        {32, "http://h/db.nsf?OpenDatabase", kLotusOpenDatabase, "http://h/db.nsf?OpenDatabase&start=1&count=10000000&expandall"},
        {33, "http://h/db.nsf/d?opendocument", kLotusOpenDocument, "http://h/db.nsf/d?opendocument&expandsection=0"},
        {34, "http://h/db.nsf/v?OPENVIEW", kLotusOpenView, "http://h/db.nsf/v?OPENVIEW&start=1&count=10000000&expandview"},
        {35, "http://h/db.nsf/f?ReadForm", kLotusReadForm, "http://h/db.nsf/f?ReadForm&expandsection=0"},
        {36, "http://h/db.nsf/n?OpenNavigator", kLotusOpenNavigator, "http://h/db.nsf/n?OpenNavigator&start=1&count=10000000&expandview"},
        // The bit must be set and the URL must end with the command.
        {34, "http://h/db.nsf/v?OpenView", 0x1FF & ~kLotusOpenView, "http://h/db.nsf/v?OpenView"},
        {34, "http://h/db.nsf/v?OpenView&Count=3", kLotusOpenView, "http://h/db.nsf/v?OpenView&Count=3"},
        {35, "http://h/db.nsf/f?OpenForm", 0x1FF, "http://h/db.nsf/f?OpenForm"},
        {1, "http://h/a.htm", 0x1FF, "http://h/a.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The suffix is appended in place, so the row's text is copied first.
        std::string url = c.url;
        CElement::append_notes_view_suffix(c.kind, url, c.flags);
        EXPECT_EQ(url, c.result);
    }
}

// A pending address is kept as plain text until an address query needs it; that query builds the
// URI and empties the text. The comparison below is the first use, so it has to come before the
// check that nothing is pending.
TEST(Element, PendingUrlBecomesTheUriOnFirstUse)
{
    SiteManagerDouble site(kSiteRoot);
    CElement element(&site);
    element.set_pending_url("http://127.0.0.1:8080/site/Page.htm");
    CElement other("page.htm", kStartPage, &site, 0);
    EXPECT_TRUE(element.same_URI_as(other)) << "made under the scan's case rule";
    EXPECT_TRUE(element.pending_url().empty());
    // Equality ignored the capital P, but the address given out keeps it.
    EXPECT_EQ(std::string(element.URL_of()), "http://127.0.0.1:8080/site/Page.htm");
}
