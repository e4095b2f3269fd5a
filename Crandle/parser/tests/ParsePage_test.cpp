/*
 * Runs one HTML fixture and one image-map fixture through CParse and compares the delivered tokens
 * with fixed tables of kind and first value. The HTML table serves both the file and the memory
 * route, so the two must agree. An initialize call already reads the first token, so the input
 * mode has to be set before it, while title, flags, anchors and base are asked for after the
 * tokens have been walked. The later tests cover the decoding of links in map lines and which tags
 * inside SCRIPT text count as links.
 */
#include <gtest/gtest.h>

#include "ParseTestSupport.h"
#include "TestEnvironment.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using parse_test::Token;

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(VARLO_TEST_SOURCE_DIR) / "fixtures";

using Link = std::pair<int, std::string>;

// The tokens that carry links or page data, as (kind, value 1).
std::vector<Link> linksOf(const std::vector<Token>& tokens)
{
    std::vector<Link> links;
    for (const Token& token : tokens) {
        // The first comparison relies on the numeric order of the kinds: whatever lies at or below
        // META_DATA is kept. A new kind numbered into that range would turn up in the list and
        // break the comparison with kPageLinks.
        if (token.kind <= CParse::META_DATA || token.kind == CParse::TITLE_TOKEN ||
            token.kind == CParse::FLASH_LINK || token.kind == CParse::IMAGE_LINK)
            links.emplace_back(token.kind, token.v1);
    }
    return links;
}

// The order is that of the page, and a link that is missing or delivered twice fails the
// comparison. Title and meta entries have an empty first value: the title text comes from
// title_of(), and a meta tag carries its data in values 2 and 3.
const std::vector<Link> kPageLinks = {
    {CParse::TITLE_TOKEN, ""},
    {CParse::META_DATA, ""},
    {CParse::META_DATA, ""},
    {CParse::SINGLE_LINK, "images/bg.gif"},
    {CParse::HREF_LINK, "about.htm"},
    {CParse::HREF_LINK, "#top"},
    {CParse::IMAGE_LINK, "logo.gif"},
    {CParse::CGI_TOKEN, "/cgi-bin/search"},
    {CParse::SINGLE_LINK, "menu.js"},
    {CParse::ACTIVEX_TOKEN, "swflash.cab"},
    {CParse::JAVA_TOKEN, "Clock.class"},
    {CParse::SINGLE_LINK, "/footer.htm"},
};

TEST(FixturePage, FromAFileGivesItsLinksTitleFlagsAnchorsAndRefresh)
{
    CParse parser;
    CError error;
    parser.initialize_file((kFixtures / "page.htm").string(), error);
    ASSERT_TRUE(error.is_ok());
    // The whole page is walked before the getters below are asked, so they answer for the finished
    // document and not just for its first token.
    const auto tokens = parse_test::visibleTokens(parser);
    EXPECT_TRUE(parser.is_local());
    EXPECT_EQ(linksOf(tokens), kPageLinks);
    EXPECT_EQ(parser.title_of(), "Fixture Page");
    EXPECT_EQ(parser.features_of(),
              CParse::HAS_FORM | CParse::HAS_JAVASCRIPT | CParse::HAS_ACTIVEX | CParse::HAS_APPLET);
    // CLASSID is no id, and the name of a form field no anchor: only whole id attributes and
    // the names of links name anchors.
    EXPECT_EQ(parser.anchors_of(), (std::vector<std::string>{"top", "intro"}));
    EXPECT_EQ(parser.base_of(), "http://www.example.com/docs/");
    EXPECT_EQ(parser.background_of(), "images/bg.gif");

    // The page holds two META_DATA tokens; the search stops at the first, which must be the
    // refresh.
    const auto refresh = std::find_if(tokens.begin(), tokens.end(),
                                      [](const Token& token) { return token.kind == CParse::META_DATA; });
    // An ASSERT and not an EXPECT, because the next lines dereference the iterator.
    ASSERT_NE(refresh, tokens.end());
    EXPECT_EQ(refresh->v2, "refresh");
    // The content is handed on unsplit: delay and address stay together in value 3.
    EXPECT_EQ(refresh->v3, "5; URL=next.htm");
}

TEST(FixturePage, FromMemoryGivesTheSameLinks)
{
    const std::string page = testsupport::readFile(kFixtures / "page.htm");
    EXPECT_EQ(linksOf(parse_test::tokensOf(page)), kPageLinks);
}

TEST(FixturePage, ReaderDeliversTheLastTextBeforeTheEnd)
{
    CParse parser;
    CError error;
    parser.initialize_file((kFixtures / "page.htm").string(), error);
    const auto tokens = parse_test::visibleTokens(parser);
    ASSERT_FALSE(tokens.empty());
    // The walk stops once at_end() is true, so finding the final newline here proves that the file
    // route still reports "not at end" while it delivers its last text. A memory buffer behaves
    // differently: its last text arrives together with the end.
    EXPECT_EQ(tokens.back(), (Token{CParse::TEXT_TOKEN, "\n"}));
    EXPECT_TRUE(error.is_ok());
}

TEST(FixturePage, MissingFileEndsAtOnceWithTheReadersError)
{
    CParse parser;
    CError error;
    parser.initialize_file((kFixtures / "missing.htm").string(), error);
    // No next() is needed to notice the failure: initialize_file itself leaves the parser at its
    // end and passes the error on.
    EXPECT_TRUE(parser.at_end());
    EXPECT_EQ(error.code_of(), CError::FILE_NOT_FOUND);

    // A fresh error object, so that the failure on the missing file cannot pass for one on the
    // folder. Init() then readies the same parser for another document.
    CError folder;
    parser.Init();
    parser.initialize_file(kFixtures.string(), folder);
    EXPECT_TRUE(parser.at_end());
    EXPECT_TRUE(folder.is_error());
}

// NO_TOKEN marks a line that gave no link, while HREF_LINK with an empty value is still a link,
// only without an address. The two must stay distinct.
const std::vector<Link> kMapLinks = {
    {CParse::HREF_LINK, "/index.html"}, {CParse::HREF_LINK, "http://www.example.com/a.htm"},
    {CParse::HREF_LINK, "b c.htm"},     {CParse::NO_TOKEN, ""},
    {CParse::HREF_LINK, ""},            {CParse::HREF_LINK, "last.htm"},
};

// Unlike linksOf this drops nothing, since in map mode a line without a link is also delivered and
// must appear in the comparison.
std::vector<Link> mapTokens(const std::vector<Token>& tokens)
{
    std::vector<Link> links;
    for (const Token& token : tokens)
        links.emplace_back(token.kind, token.v1);
    return links;
}

TEST(ImageMap, FileGivesOneLinkPerLineAndItsLastLineWithoutLineEnd)
{
    CParse parser;
    parser.set_input_mode(CParse::PARSE_MAP_FILE);
    CError error;
    parser.initialize_file((kFixtures / "navigation.map").string(), error);
    EXPECT_EQ(mapTokens(parse_test::visibleTokens(parser)), kMapLinks);
    EXPECT_TRUE(error.is_ok());
}

TEST(ImageMap, MemoryBufferSkipsBlankLinesAndGivesPositions)
{
    std::string page = testsupport::readFile(kFixtures / "navigation.map");
    std::string crlf;
    // Turns each line end into CR LF. The expected links stay the same, so a CR must neither stick
    // to an address nor make an extra line.
    for (char c : page)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    CParse parser;
    parser.set_input_mode(CParse::PARSE_MAP_FILE);
    parser.initialize_input_buffer(crlf.c_str());
    // The first line has been read by the initialize call, so its link position is known before
    // any next(). The walk afterwards still starts with that line.
    EXPECT_EQ(parser.value_position_of(1), 8);
    EXPECT_EQ(mapTokens(parse_test::visibleTokens(parser)), kMapLinks);
}

TEST(ImageMap, OverlongLineIsCutWithError28)
{
    // The second line has kMaxLineLength characters before " b.htm", so the cut falls exactly in
    // front of its address. What remains is one long word without a link, hence NO_TOKEN with a
    // text of the full limit.
    const std::string page = "default /a.htm\n" + std::string(CParse::kMaxLineLength, 'x') + " b.htm\nrect 1 c.htm\n";
    CParse parser;
    parser.set_input_mode(CParse::PARSE_MAP_FILE);
    parser.initialize_input_buffer(page.c_str());
    CError error;
    // The first line was taken by the initialize call, so this call reads the overlong one.
    parser.next(error);
    EXPECT_EQ(error.code_of(), CError::OUT_OF_MEMORY);
    EXPECT_EQ(parser.token_kind_of(), CParse::NO_TOKEN);
    EXPECT_EQ(parser.token_text().size(), CParse::kMaxLineLength);
}

}  // namespace

// Links of map lines are decoded with the common link-text rules: a reference or escape
// that would give a NUL byte stays as written, so no key ever holds a NUL.
TEST(ImageMap, LinksAreDecodedWithoutEverGivingANulByte)
{
    const std::string page = "rect a&#0;b.htm 0,0 1,1\n"
                             "rect c%00d.htm 0,0 1,1\n"
                             "rect e&#00;f&amp;g%20h.htm 0,0 1,1\n"
                             "rect caf&#233;.htm 0,0 1,1\n";
    CParse parser;
    parser.set_input_mode(CParse::PARSE_MAP_FILE);
    parser.initialize_input_buffer(page.c_str());
    // The third line shows that decoding goes piece by piece: "&#00;" stays as written while
    // "&amp;" and "%20" in the same address become "&" and a blank. Reference 233 is U+00E9, which
    // is the two bytes C3 A9 in UTF-8.
    const std::vector<Link> expected = {{CParse::HREF_LINK, "a&#0;b.htm"},
                                        {CParse::HREF_LINK, "c%00d.htm"},
                                        {CParse::HREF_LINK, "e&#00;f&g h.htm"},
                                        {CParse::HREF_LINK, "caf\xC3\xA9.htm"}};
    const std::vector<Link> links = mapTokens(parse_test::visibleTokens(parser));
    EXPECT_EQ(links, expected);
    for (const Link& link : links)
        EXPECT_EQ(link.second.find('\0'), std::string::npos);
}

namespace {

// The link values the parser gives for a page that holds the text inside a SCRIPT element.
std::vector<std::string> scriptLinksOf(const std::string& script)
{
    std::vector<std::string> links;
    // The link after the script shows that parsing recovers: a quote or "<" left open in the
    // script must not swallow the markup behind it.
    for (const Token& token : parse_test::tokensOf("<script>" + script + "</script><a href=\"after.html\">a</a>")) {
        if (token.kind == CParse::HREF_LINK || token.kind == CParse::SINGLE_LINK || token.kind == CParse::IMAGE_LINK)
            links.push_back(token.v1);
    }
    return links;
}

}  // namespace

TEST(ScriptText, OnlyATagWithItsAddressWrittenWholeIsALink)
{
    // Raw strings keep their backslashes, so the parser sees \" just as a script would hold it.
    // The template case is an ordinary literal, so there the parser sees plain quotes around
    // ${root}/y.png. In "built with quotes" the double quotes do enclose a value, but it is an
    // expression, so no link may come of it.
    const struct {
        const char* name;
        const char* script;
        std::vector<std::string> links;  // besides after.html, which follows the script
    } cases[] = {
        {"written whole", R"(document.write("<a href=\"x.html\">x</a>");)", {"x.html"}},
        {"single quotes escaped", R"(document.write('<img src=\'pic.gif\'>');)", {"pic.gif"}},
        {"other quotes", R"(document.write('<img src="pic.gif">');)", {"pic.gif"}},
        {"concatenated", R"(var a = "[<a id='ref" + n + "' href='#note" + n + "'>" + n + "</a>]";)", {}},
        {"built with quotes", R"(var a = '<a href="' + base + '/x.html">';)", {}},
        {"template expression", "var a = `<img src=\"${root}/y.png\">`;", {}},
        {"a comparison",
         R"(for (i=0; i<spans.length; i++) { var href = spans[i].getElementsByTagName("a")[0].getAttribute("href"); })",
         {}},
        {"a comparison with blanks", R"(if (a < b && c > d) { x = "href=y.html"; })", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected = c.links;
        expected.push_back("after.html");
        EXPECT_EQ(scriptLinksOf(c.script), expected) << c.name;
    }
}
