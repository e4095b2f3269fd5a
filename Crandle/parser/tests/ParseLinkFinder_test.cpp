/*
 * Checks how CParse classifies the tags of an HTML page and how the tag_text helpers search the
 * text of a tag. Most parser tests are tables: a row gives a page and the expected result, and a
 * shared body feeds the page to a parser and compares. The parser stands on the first token as
 * soon as initialize_input_buffer returns, so settings of the FakeOwner have to be in place before
 * that call. Tests that need later tags step on or let parse_test helpers walk the page. The
 * tag_text tests use fixed tables, and for the block searches a plain search as reference or a
 * keyword moved through a long text.
 */
#include <gtest/gtest.h>

#include "ParseTestSupport.h"
#include "TagText.h"

#include <span>
#include <string>
#include <vector>

using parse_test::FakeOwner;
using parse_test::Token;

namespace {

// Expected outcome for one tag. Fields a row leaves out keep their empty or zero defaults and are
// still compared, so leaving one out claims that the parser sets nothing there.
struct TagCase {
    const char* name;
    std::string tag;
    int kind;
    std::string v1 = {}, v2 = {}, v3 = {}, v4 = {};
    int features = 0;
    std::string background = {};
};

class TagClassification : public testing::TestWithParam<TagCase> {};

// Only the first token is looked at. The snapshot compares its kind, its text and its four values
// in one go, and the features are compared as a whole, so an extra bit fails as well as a lacking
// one.
TEST_P(TagClassification, SetsKindValuesAndPageFeatures)
{
    const TagCase& c = GetParam();
    CParse parser;
    // Another tag follows, so the expected token text, which is the tag alone, also shows that the
    // token ends where its own tag does.
    const std::string page = c.tag + "<br>";
    parser.initialize_input_buffer(page.c_str());
    EXPECT_EQ(parse_test::snapshot(parser), (Token{c.kind, c.tag, c.v1, c.v2, c.v3, c.v4}));
    EXPECT_EQ(parser.features_of(), c.features);
    EXPECT_EQ(parser.background_of(), c.background);
}

// The value slots depend on the tag. An archive list is split at its first comma: "one.jar,
// two.jar, three.jar" gives "one.jar" in v3 and "two.jar, three.jar" in v4. A usemap of
// "maps/nav.map#top" is cut to "maps/nav.map", but "#nav" stays whole, as nothing stands before
// its hash. For an object, classid or else data goes to v2, and codebase to v1. The lambda takes
// the test name from the row, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Tags, TagClassification,
    testing::Values(
        TagCase{"HrefAndName", R"(<a href="page.htm" name="top">)", CParse::HREF_LINK, "page.htm", "top"},
        TagCase{"NameAlone", "<a name=intro>", CParse::NO_TOKEN, "intro"},
        TagCase{"MapName", R"(<map name="nav">)", CParse::MAP_TOKEN, "nav"},
        TagCase{"AreaHref", R"(<area shape=rect coords="0,0,9,9" href='a b.htm'>)", CParse::HREF_LINK, "a b.htm"},
        TagCase{"LinkHref", "<LINK REL=stylesheet HREF=site.css>", CParse::HREF_LINK, "site.css"},
        TagCase{"HrefWithoutValue", "<a href title=x>", CParse::NO_TOKEN},
        TagCase{"ImageKeepsItsKindAndIgnoresUsemap", R"(<img src="logo.gif" alt="Logo" usemap="#m">)",
                CParse::IMAGE_LINK, "logo.gif", "Logo"},
        TagCase{"ImageWithoutSourceValue", "<img alt=x src >", CParse::SINGLE_LINK, "", "x"},
        TagCase{"UsemapIsCutBeforeItsHash", R"(<input type=image src="b.gif" usemap="maps/nav.map#top">)",
                CParse::DOUBLE_LINK, "b.gif", "maps/nav.map"},
        TagCase{"UsemapThatIsOnlyAFragment", R"(<input src="b.gif" usemap="#nav">)", CParse::DOUBLE_LINK, "b.gif",
                "#nav"},
        TagCase{"Lowsrc", "<input src=hi.gif lowsrc=low.gif>", CParse::DOUBLE_LINK, "hi.gif", "low.gif"},
        TagCase{"Frame", R"(<FRAME SRC="left.htm">)", CParse::FRAME_LINK, "left.htm", "", "", "",
                CParse::HAS_FRAMES},
        TagCase{"Iframe", R"(<iframe src="in.htm">)", CParse::SINGLE_LINK, "in.htm"},
        TagCase{"FlashMovie", R"(<embed src="movie.swf" quality=high>)", CParse::FLASH_LINK, "movie.swf"},
        TagCase{"OtherEmbed", R"(<embed src="clip.mov">)", CParse::SINGLE_LINK, "clip.mov"},
        TagCase{"EmbedWithoutSource", "<embed width=10>", CParse::EMBED_TOKEN},
        TagCase{"ScriptWithSource", R"(<script src="a.js">)", CParse::SINGLE_LINK, "a.js", "", "", "",
                CParse::HAS_JAVASCRIPT},
        TagCase{"BodyBackground", R"(<body background="bg.gif" bgcolor="#fff">)", CParse::SINGLE_LINK, "bg.gif",
                "", "", "", 0, "bg.gif"},
        TagCase{"BodyColourOnly", R"(<body bgcolor="#ffffff">)", CParse::NO_TOKEN, "", "", "", "", 0, "#ffffff"},
        TagCase{"Form", R"(<form action="/cgi-bin/f" method="POST">)", CParse::CGI_TOKEN, "/cgi-bin/f", "", "", "",
                CParse::HAS_FORM},
        TagCase{"Applet", R"(<applet code="a.class" codebase="classes" archive="one.jar, two.jar, three.jar">)",
                CParse::JAVA_TOKEN, "a.class", "classes", "one.jar", "two.jar, three.jar", CParse::HAS_APPLET},
        TagCase{"ActiveXObject", R"(<object classid="clsid:12AB" codebase="http://h/c.cab">)",
                CParse::ACTIVEX_TOKEN, "http://h/c.cab", "clsid:12AB", "", "", CParse::HAS_ACTIVEX},
        TagCase{"ObjectWithoutClassId", R"(<OBJECT data="movie.mov">)", CParse::ACTIVEX_TOKEN, "", "movie.mov"},
        TagCase{"ObjectInMixedCase", R"(<Object classid="clsid:1">)", CParse::NO_TOKEN},
        TagCase{"MetaRefresh", R"(<meta http-equiv="refresh" content="5; URL=next.htm">)", CParse::META_DATA, "",
                "refresh", "5; URL=next.htm"},
        TagCase{"MetaName", R"(<META NAME="keywords" CONTENT="maps, links">)", CParse::META_DATA, "", "keywords",
                "maps, links"},
        TagCase{"BaseSetsNoLink", R"(<base href="http://www.example.com/docs/">)", CParse::NO_TOKEN},
        TagCase{"OtherTag", "<p class=intro>", CParse::NO_TOKEN},
        // The link finder's attribute rows are tried only where the tag holds their word.
        TagCase{"KeywordOnlyInsideOtherWords", R"(<td class="srcname" title="hrefs">)", CParse::NO_TOKEN},
        TagCase{"KeywordInCapitalsAfterAnother", "<A TITLE=x HREF=up.htm>", CParse::HREF_LINK, "up.htm"},
        TagCase{"AttributeWithoutAnyValueInTheTag", "<a href>", CParse::NO_TOKEN},
        TagCase{"SourceInCapitals", "<IMG ALT=pic SRC=pic.gif>", CParse::IMAGE_LINK, "pic.gif", "pic"}),
    [](const testing::TestParamInfo<TagCase>& info) { return info.param.name; });

TEST(FormMethod, PostMarksOnlyItsOwnToken)
{
    CParse parser;
    // The method is unquoted and in mixed case, and must still count as a post form.
    parser.initialize_input_buffer("<form action=send.cgi method=Post><p>");
    EXPECT_TRUE(parser.is_post_form());
    CError error;
    // Stepping on to the paragraph tag must clear the mark, or later tokens would look like post
    // forms too.
    parser.next(error);
    EXPECT_FALSE(parser.is_post_form());
}

struct ScriptCase {
    const char* name;
    std::string page;
    int features;
};

class ScriptLanguage : public testing::TestWithParam<ScriptCase> {};

// The features are read after the page has been walked, because in the rows with a META tag the
// script tag that depends on it comes second. The tokens themselves are not needed, so the result
// of the walk is dropped.
TEST_P(ScriptLanguage, SetsTheFeatureOfTheLanguage)
{
    CParse parser;
    const std::string page = GetParam().page + "<br>";
    parser.initialize_input_buffer(page.c_str());
    parse_test::visibleTokens(parser);
    EXPECT_EQ(parser.features_of(), GetParam().features);
}

// The language attribute is accepted as "VBScript", while the content of the META tag has to hold
// "vb" in small letters: "text/vbscript" switches the default and "text/VBScript" leaves it at
// JavaScript.
INSTANTIATE_TEST_SUITE_P(
    Pages, ScriptLanguage,
    testing::Values(
        ScriptCase{"DefaultIsJavaScript", "<script>", CParse::HAS_JAVASCRIPT},
        ScriptCase{"LanguageVbScript", R"(<script language="VBScript">)", CParse::HAS_VBSCRIPT},
        ScriptCase{"TypeJavaScript", R"(<script type="text/javascript">)", CParse::HAS_JAVASCRIPT},
        ScriptCase{"LanguageAndTypeToggleTwice", R"(<script language="JavaScript" type="text/javascript">)",
                   CParse::HAS_JAVASCRIPT},
        ScriptCase{"MetaSwitchesTheDefaultToVbScript",
                   R"(<meta http-equiv="Content-Script-Type" content="text/vbscript"><script>)", CParse::HAS_VBSCRIPT},
        ScriptCase{"MetaComparesVbWithItsCase",
                   R"(<meta http-equiv="Content-Script-Type" content="text/VBScript"><script>)",
                   CParse::HAS_JAVASCRIPT}),
    [](const testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });

// One BASE tag with the settings it is read under, the base that should result, and the address
// that the owner should be asked to resolve against.
struct BaseCase {
    const char* name;
    std::string href;
    bool rawBase;
    bool caseSensitive;
    std::string base;
    std::string resolvedAgainst;  // empty: no resolution asked
};

class BaseTag : public testing::TestWithParam<BaseCase> {};

// The tag is the first of the page and is handled inside initialize_input_buffer, so the case
// setting and the raw flag are set before it. The token itself must carry no link; the effect
// shows in base_of and in what the owner recorded.
TEST_P(BaseTag, SetsTheBaseOfThePage)
{
    const BaseCase& c = GetParam();
    FakeOwner owner;
    owner.scan.case_sensitive = c.caseSensitive;
    CParse parser(&owner);
    parser.set_raw_base(c.rawBase);
    const std::string page = "<base href=\"" + c.href + "\"><p>";
    parser.initialize_input_buffer(page.c_str());
    EXPECT_EQ(parser.token_kind_of(), CParse::NO_TOKEN);
    EXPECT_EQ(parser.token_value_of(), "");
    EXPECT_EQ(parser.base_of(), c.base);
    // Whole lists are compared, so a second resolution would fail the test just as a needless one
    // would.
    const std::vector<std::string> expected =
        c.resolvedAgainst.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.resolvedAgainst};
    EXPECT_EQ(owner.resolvedAgainst, expected);
}

// Backslashes become slashes and the file name is dropped: "docs\sub\page.htm" counts as
// "docs/sub/" and, resolved against the start folder, gives ".../start/docs/sub/". A rooted path
// is resolved against the site root instead. Scheme and host are put in small letters in both
// settings, the path only when case does not matter. "page.htm" has no folder part, so there is no
// base and the owner is not asked.
INSTANTIATE_TEST_SUITE_P(
    Pages, BaseTag,
    testing::Values(
        BaseCase{"BackslashesAndFileName", R"(docs\sub\page.htm)", false, false,
                 "http://www.example.com/start/docs/sub/", "http://www.example.com/start/index.htm"},
        BaseCase{"AbsoluteWithBackslashesIsLowerCased", R"(HTTP:\\WWW.Example.COM\Docs\Page.htm)", false, false,
                 "http://www.example.com/docs/", "http://www.example.com/start/index.htm"},
        BaseCase{"CaseSensitiveKeepsThePath", "HTTP://WWW.Example.COM/Docs/Page.htm", false, true,
                 "http://www.example.com/Docs/", "http://www.example.com/start/index.htm"},
        BaseCase{"RootedIsResolvedAgainstTheSiteRoot", "/shop/item.htm", false, false,
                 "http://www.example.com/shop/", "http://www.example.com/"},
        BaseCase{"RawBaseIsKeptAsFound", R"(sub\page.htm)", true, false, "sub/", ""},
        BaseCase{"FileNameWithoutFolderGivesNoBase", "page.htm", false, false, "", ""}),
    [](const testing::TestParamInfo<BaseCase>& info) { return info.param.name; });

TEST(BaseTagResolution, ThatFailsGivesNoBase)
{
    FakeOwner owner;
    // The text is no usable address, so the resolution fails. The base must then be empty and not
    // the unresolved "sub/".
    owner.site = "no address";
    CParse parser(&owner);
    parser.initialize_input_buffer(R"(<base href="sub/page.htm"><p>)");
    EXPECT_EQ(parser.base_of(), "");
}

// With no owner there is nothing to resolve against, so the folder stays relative; the slash is
// still turned and the file name still cut.
TEST(BaseTagWithoutOwner, IsKeptAsFound)
{
    CParse parser;
    parser.initialize_input_buffer(R"(<base href="docs\page.htm">)");
    EXPECT_EQ(parser.base_of(), "docs/");
}

// Scan settings for SELECT lists, with the kind the SELECT tag should get under them and the
// option values that should come out as tokens.
struct OptionCase {
    const char* name;
    bool parseOptionValue;
    // When this and the onchange text are both empty, each select is taken. Otherwise one match is
    // enough, and an empty setting does not count as a match: "menu" with no onchange text follows
    // nothing here.
    std::string selectName;
    std::string selectOnchange;
    int selectKind;
    std::vector<std::string> followed;
};

class OptionValues : public testing::TestWithParam<OptionCase> {};

// The same page is read under each setting. The name and onchange values of the select are
// expected in v2 and v3 even when options are not followed; the settings change the kind of the
// select and whether options become OPTION_TOKEN.
TEST_P(OptionValues, AreFollowedForTheChosenSelect)
{
    const OptionCase& c = GetParam();
    FakeOwner owner;
    owner.scan.parse_option_value = c.parseOptionValue;
    owner.scan.select_name = c.selectName;
    owner.scan.select_onchange = c.selectOnchange;
    // The leading paragraph is token 0, which puts the select at index 1. The paragraph between
    // "c.htm" and "d.htm" closes the select, so "d.htm" is in none of the expected lists.
    const auto tokens = parse_test::tokensOf(R"html(<p><select name="nav" onchange="go(this)">)html"
                                             R"(<option value="a.htm">A<option value="b.htm">B</select>)"
                                             R"(<option value="c.htm"><p><option value="d.htm"><br>)",
                                             &owner);
    // An assertion that stops the test, since the lines below index the second token.
    ASSERT_GT(tokens.size(), 1u);
    EXPECT_EQ(tokens[1].kind, c.selectKind);
    EXPECT_EQ(tokens[1].v2, "nav");
    EXPECT_EQ(tokens[1].v3, "go(this)");
    // Kept in page order and with repeats, so the comparison also checks the order of the options.
    std::vector<std::string> followed;
    for (const Token& token : tokens) {
        if (token.kind == CParse::OPTION_TOKEN)
            followed.push_back(token.v1);
    }
    EXPECT_EQ(followed, c.followed);
}

// A closing SELECT tag leaves the select open; the next other tag closes it.
INSTANTIATE_TEST_SUITE_P(
    Settings, OptionValues,
    testing::Values(
        OptionCase{"Off", false, "", "", CParse::NO_TOKEN, {}},
        OptionCase{"EverySelect", true, "", "", CParse::SELECT_TOKEN, {"a.htm", "b.htm", "c.htm"}},
        OptionCase{"ByName", true, "nav", "", CParse::SELECT_TOKEN, {"a.htm", "b.htm", "c.htm"}},
        OptionCase{"OtherName", true, "menu", "", CParse::SELECT_TOKEN, {}},
        OptionCase{"ByOnchange", true, "", "go(this)", CParse::SELECT_TOKEN, {"a.htm", "b.htm", "c.htm"}},
        OptionCase{"OnchangeMatchesWhereTheNameDoesNot", true, "menu", "go(this)", CParse::SELECT_TOKEN,
                   {"a.htm", "b.htm", "c.htm"}},
        OptionCase{"NamesCompareWithCase", true, "NAV", "", CParse::SELECT_TOKEN, {}}),
    [](const testing::TestParamInfo<OptionCase>& info) { return info.param.name; });

TEST(SelectState, BelongsToTheDocument)
{
    FakeOwner owner;
    owner.scan.parse_option_value = true;
    // A document that ends inside a SELECT leaves nothing behind for the next one, whether
    // the same parser or another one on the same thread reads it.
    CParse parser(&owner);
    // The page ends right after an option, with the select still open.
    parser.initialize_input_buffer("<p><select name=s><option value=in.htm>");
    parser.Init();
    // This option has no select in its own page, so a token other than NO_TOKEN would mean that
    // state came over from the page before.
    parser.initialize_input_buffer("<option value=next.htm>");
    EXPECT_EQ(parser.token_kind_of(), CParse::NO_TOKEN);
    // The same check across two parsers: the first page is read to its end with its select open,
    // then a new page starts with an option.
    parse_test::tokensOf("<p><select name=s>", &owner);
    EXPECT_EQ(parse_test::firstToken("<option value=same.htm>", &owner).kind, CParse::NO_TOKEN);
    // Within one document the select stays open until another tag.
    EXPECT_EQ(parse_test::tokensOf("<select name=s><option value=a.htm>", &owner).back().kind, CParse::OPTION_TOKEN);
}

// A comment and the file it should yield; rows without a link expect NO_TOKEN and an empty value.
struct IncludeCase {
    const char* name;
    std::string comment;
    int kind;
    std::string link;
};

class ServerSideInclude : public testing::TestWithParam<IncludeCase> {};

// The comment stands first in the page, so its token is the current one right after the buffer is
// set.
TEST_P(ServerSideInclude, TakesTheFileItNames)
{
    const IncludeCase& c = GetParam();
    CParse parser;
    const std::string page = c.comment + "<p>";
    parser.initialize_input_buffer(page.c_str());
    EXPECT_EQ(parser.token_kind_of(), c.kind);
    EXPECT_EQ(parser.token_value_of(), c.link);
    // The position belongs to the "#" that starts the directive, not to the file name: 4 in
    // "<!--#include", 5 when a blank comes before the "#". Rows without a link have no position to
    // check.
    if (c.kind == CParse::SINGLE_LINK) {
        EXPECT_EQ(parser.value_position_of(1), static_cast<std::int32_t>(c.comment.find('#')));
    }
}

// A virtual path is made to start with a slash unless it has a scheme, and exec cgi is treated the
// same way. A file path goes the other way and loses its leading slash: "/inc/foot.htm" becomes
// "inc/foot.htm". When both are given, file is taken although virtual comes first.
INSTANTIATE_TEST_SUITE_P(
    Comments, ServerSideInclude,
    testing::Values(
        IncludeCase{"RelativeVirtualGetsALeadingSlash", R"(<!--#include virtual="inc/head.htm" -->)",
                    CParse::SINGLE_LINK, "/inc/head.htm"},
        IncludeCase{"RootedVirtualStays", R"(<!-- #include virtual="/inc/head.htm" -->)", CParse::SINGLE_LINK,
                    "/inc/head.htm"},
        IncludeCase{"VirtualWithASchemeStays", R"(<!--#include virtual="http://h/y.htm" -->)", CParse::SINGLE_LINK,
                    "http://h/y.htm"},
        IncludeCase{"RootedFileLosesItsSlash", R"(<!--#include file="/inc/foot.htm" -->)", CParse::SINGLE_LINK,
                    "inc/foot.htm"},
        IncludeCase{"FileWinsOverVirtual", R"(<!--#include virtual="v.htm" file="f.htm" -->)", CParse::SINGLE_LINK,
                    "f.htm"},
        IncludeCase{"ExecCmdIsIgnored", R"(<!--#exec cmd="ls -l /" -->)", CParse::NO_TOKEN, ""},
        IncludeCase{"ExecCgi", R"(<!--#exec cgi="cgi-bin/counter.pl" -->)", CParse::SINGLE_LINK,
                    "/cgi-bin/counter.pl"},
        IncludeCase{"Fsize", R"(<!--#fsize file="doc.pdf" -->)", CParse::SINGLE_LINK, "doc.pdf"},
        IncludeCase{"Flastmod", R"(<!--#flastmod virtual="a.htm" -->)", CParse::SINGLE_LINK, "/a.htm"},
        IncludeCase{"DirectiveWithoutValue", "<!--#include virtual -->", CParse::NO_TOKEN, ""},
        IncludeCase{"PlainComment", "<!-- include this file -->", CParse::NO_TOKEN, ""}),
    [](const testing::TestParamInfo<IncludeCase>& info) { return info.param.name; });

// The anchors are listed in page order; an empty list means that nothing in the page may be taken
// for an anchor.
struct AnchorCase {
    const char* name;
    std::string page;
    int agent;
    std::vector<std::string> anchors;
};

class AnchorNames : public testing::TestWithParam<AnchorCase> {};

// Anchors pile up in the parser while the page is walked, so they are compared after the walk and
// its tokens are ignored. The agent number is set before the buffer because it changes how names
// are stored.
TEST_P(AnchorNames, AreCollectedFromNameAndIdValues)
{
    FakeOwner owner;
    owner.scan.agent = GetParam().agent;
    CParse parser(&owner);
    const std::string page = GetParam().page + "<br>";
    parser.initialize_input_buffer(page.c_str());
    parse_test::visibleTokens(parser);
    EXPECT_EQ(parser.anchors_of(), GetParam().anchors);
}

// An id counts on these elements, a name only on an opening A tag. Character references are
// decoded in one pass: "s&amp;amp;t" gives "s&amp;t" and is not decoded again. Control characters
// are removed and blanks at the ends trimmed, and what is empty after that is no anchor. For agent
// 6 the trimming comes before the escaping: "  A B " gives "A%20B", where the other order would
// leave "%20" at both ends.
INSTANTIATE_TEST_SUITE_P(
    Tags, AnchorNames,
    testing::Values(AnchorCase{"Name", R"(<a name="top">)", 0, {"top"}},
                    AnchorCase{"Id", R"(<div id="main" class="x">)", 0, {"main"}},
                    AnchorCase{"NameAndIdInOrder", R"(<a name="one"><h2 id='two'>)", 0, {"one", "two"}},
                    AnchorCase{"WidthIsNoId", "<td width=10>", 0, {}},
                    AnchorCase{"QueryParameterEndingInIdIsNoId", R"(<a href="page.htm?sid=42">)", 0, {}},
                    AnchorCase{"AttributeEndingInIdIsNoId", R"(<input valid="yes" data-id="z">)", 0, {}},
                    AnchorCase{"IdInsideAnotherValueIsNoId", R"(<img alt="see id=x" src=a.png>)", 0, {}},
                    AnchorCase{"DotsAndPlusesAreKept", R"(<a name="file.htm"><p id="id-1.11.7.11.10"><dt id=str.join>)",
                               0, {"file.htm", "id-1.11.7.11.10", "str.join"}},
                    AnchorCase{"UnquotedValueEndsAtBlankOrEnd", R"(<h2 ID=a+b class=x><a name=module-os.path>)", 0,
                               {"a+b", "module-os.path"}},
                    AnchorCase{"ApostrophesAndBlanksAroundEquals", R"(<span id = 'x.y'><a name= "z">)", 0, {"x.y", "z"}},
                    AnchorCase{"NamesOfOtherElementsAreNoAnchors",
                               R"(<meta name="generator"><form name="f"><input name="q"><map name="m"><A NAME=up>)", 0,
                               {"up"}},
                    AnchorCase{"ReferencesAreDecodedOnce", R"(<p id="p&lt;q&gt;r"><p id="s&amp;amp;t"><a name="&#65;b">)", 0,
                               {"p<q>r", "s&amp;t", "Ab"}},
                    AnchorCase{"ABracketInAQuotedValueDoesNotEndTheTag", R"(<p title="a > b" id="after"><p id='k>l'>)", 0,
                               {"after", "k>l"}},
                    AnchorCase{"EmptyValueIsNoName", R"(<a name="" id>)", 0, {}},
                    AnchorCase{"BlanksAreTrimmed", R"(<a name=" Chapter Two ">)", 0, {"Chapter Two"}},
                    AnchorCase{"AgentSixEscapesBlanks", R"(<a name="Chapter Two">)", 6, {"Chapter%20Two"}},
                    AnchorCase{"AgentSixTrimsBeforeEscaping", R"(<a name="  A B "><p id=" c">)", 6, {"A%20B", "c"}},
                    AnchorCase{"ControlCharactersAreDropped", "<p id=\"a\nb\x01" "c\x7F\"><p id=\"\r\n x \n\">", 0,
                               {"abc", "x"}},
                    AnchorCase{"BlanksOnlyAreNoName", R"(<a name="   "><p id=" ">)", 0, {}},
                    AnchorCase{"NameInAClassIsNoAnchor", R"(<td class="memname"><span class="sig-name" id="f">)", 0,
                               {"f"}},
                    AnchorCase{"CommentsAreNotSearched", R"(<!-- <a name="c"> -->)", 0, {}},
                    AnchorCase{"AnIdInAClosingTagIsAnAnchorName", R"(</p id="end"></a name=n>)", 0, {"end"}}),
    [](const testing::TestParamInfo<AnchorCase>& info) { return info.param.name; });

TEST(TagWords, OnePassFindsEachWordInAnyCaseAnywhereInTheTag)
{
    // The place of a word in this list is its bit in the result: "id" is 1, "name" 2, "srcset" 4,
    // "poster" 8 and "style" 16.
    static constexpr std::string_view kWords[] = {"id", "name", "srcset", "poster", "style"};
    const struct {
        std::string_view tag;
        std::uint32_t words;
    } cases[] = {
        {"<br>", 0},
        {R"(<IMG SRCSET="a.png 2x" Style="x">)", 4 | 16},
        {R"(<video poster=p.jpg><a name=n id=i>)", 1 | 2 | 8},
        {"<p class=srcse", 0},          // a word cut by the end of the text
        {"<p data-x=srcset", 4},        // a word that ends the text
        {"<p sstyle=1 iid=2>", 1 | 16},  // a word right after a byte that starts it too
        {"<p x=@[{`^~ID>", 1},            // bytes that fold near letters start no word
        {"", 0},
    };
    // Words count wherever their letters stand, inside other words too: "sstyle" and "iid" give 16
    // | 1. It is a quick test for what a tag may hold, and tells nothing about attributes.
    for (const auto& c : cases)
        EXPECT_EQ(tag_text::ContainsEachNoCase(c.tag, kWords), c.words) << c.tag;

    // A word of one letter: any byte, or the end of the text, may follow it.
    static constexpr std::string_view kShort[] = {"a", "id"};
    // The "a" is the last byte of the text and gives bit 1. In the next line "ID" and the "a"
    // right behind it give 2 | 1, and in the last one "i" and "d" are parted by "=", so no word is
    // found.
    EXPECT_EQ(tag_text::ContainsEachNoCase("<p x=A", kShort), 1u);
    EXPECT_EQ(tag_text::ContainsEachNoCase("<b ID=a1>", kShort), 3u);
    EXPECT_EQ(tag_text::ContainsEachNoCase("<b i=d>", kShort), 0u);
}

// A word is found wherever it starts in a long text: in each of the sixteen places of a block,
// across the end of a block, in the last bytes, next to bytes that fold near letters, in any
// case; one letter short of a word at the end is no word. The set of the tag readers has a few
// pairs of first letters, the second more than are laid out one by one. The search 16 bytes at
// a time and, where the processor has AVX2, the one 32 at a time are each checked.
TEST(TagWords, LongTextsFindEachWordAtEveryPlace)
{
    using Width = tag_text::NeedleSet::Width;
    // The narrow search is checked on any machine, the wide one only where the processor can run
    // it.
    std::vector<Width> widths {Width::Narrow};
    if (tag_text::NeedleSet::WideSearchAvailable())
        widths.push_back(Width::Wide);
    // "src" is the beginning of "srcset", so one place in the text can set two bits, 4 and 64.
    static constexpr std::string_view kWords[] = {"id", "name", "srcset", "poster", "style", "href", "src"};
    static constexpr std::string_view kMany[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot",
                                                 "golf",  "hotel", "india",   "juliet", "kilo"};
    // Being constexpr, both sets are built when the test is compiled, which also checks that the
    // constructor works there.
    static constexpr tag_text::NeedleSet kWordSet {kWords};
    static constexpr tag_text::NeedleSet kManySet {kMany};
    const struct {
        const tag_text::NeedleSet& set;
        std::span<const std::string_view> words;
        // The spellings to plant, in mixed case. The last of each list is a word cut short:
        // "srcse" must not count as "srcset" but still holds "src", and "kil" holds no word at
        // all.
        std::vector<std::string_view> spelled;
    } sets[] = {
        {kWordSet, kWords, {"id", "Name", "SRCSET", "posteR", "sTyle", "href", "src", "srcse"}},
        {kManySet, kMany, {"Alpha", "bravo", "CHARLIE", "delta", "echo", "foxtroT", "golf", "hotel", "india", "juliet", "kilo", "kil"}},
    };
    // The last filler holds "id" itself, so a text may have hits besides the planted word; this is
    // why the expected bits are computed and not written down.
    const std::string_view fillers[] = {"x", "@[{`^~", "\xC3\xA9", "<p class=memItemLeft valign=top>", "ID=\"s\""};
    for (const auto& set : sets) {
        // The reference result: a lower-case copy is searched for one word after the other, with
        // the same bit order as the set.
        const auto naive = [&](std::string_view text) {
            std::string lower(text);
            tag_text::LowerInPlace(lower);
            std::uint32_t found = 0;
            for (std::size_t i = 0; i < set.words.size(); ++i) {
                if (lower.find(set.words[i]) != std::string::npos)
                    found |= 1u << i;
            }
            return found;
        };
        for (const std::string_view filler : fillers) {
            // Lengths from 0 to 100 take in texts shorter than one block, exact multiples of 16
            // and 32, and blocks followed by a rest, such as 100 = 3 * 32 + 4.
            for (std::size_t length = 0; length <= 100; ++length) {
                std::string base;
                while (base.size() < length)
                    base += filler;
                // The last filler usually runs past the wanted length, so it is cut, which may
                // leave part of a word at the end.
                base.resize(length);
                for (const std::string_view word : set.spelled) {
                    // Written as a sum because the sizes are unsigned: length - word.size() would
                    // wrap round when the word is longer than the text.
                    for (std::size_t at = 0; at + word.size() <= length; ++at) {
                        std::string text = base;
                        text.replace(at, word.size(), word);
                        for (const Width width : widths)
                            EXPECT_EQ(set.set.FoundIn(text, width), naive(text)) << text;
                    }
                }
                // The filler alone, to catch hits where no word was planted.
                for (const Width width : widths)
                    EXPECT_EQ(set.set.FoundIn(base, width), naive(base)) << base;
            }
        }
    }
}

// Long tags are searched 16 bytes at a time: the keyword is found in every place of a block
// and across the end of one, in either case, up to the very end of the text; a place where it
// stands inside another word is passed over for a later one.
TEST(TagWords, AttributeKeywordIsFoundAtEveryPlaceOfALongTag)
{
    const std::string filler = "<td class=\"memItemLeft\" align=\"right\" valign=\"top\">";
    // Starts at 1 because the byte before the keyword is overwritten below.
    for (std::size_t at = 1; at + 4 <= filler.size(); ++at) {
        for (const std::string_view spelled : {"href", "HREF", "hReF"}) {
            std::string text = filler;
            text.replace(at, 4, spelled);
            text[at - 1] = ' ';
            // At the last place no byte follows, and the end of the text has to serve as the end
            // of the keyword.
            if (at + 4 < text.size())
                text[at + 4] = '=';
            EXPECT_EQ(tag_text::FindAttributeKeyword(text, "href"), at) << text;
            // With a letter before it the planted keyword is only the tail of another word. The
            // search has to go on to the one appended at the end, which starts one past the old
            // size because of its blank.
            text[at - 1] = 'x';
            const std::size_t later = text.size();
            text += " href";
            EXPECT_EQ(tag_text::FindAttributeKeyword(text, "href"), later + 1) << text;
        }
    }
    // These searches return an index, and the length of the text when nothing is found: 32 for the
    // text of 32 digits and letters. A start past the end gives the length too, 2 for "ab" from 5.
    // Starting at 17 skips the ">" at 16 and finds the "=" at 32.
    EXPECT_EQ(tag_text::FindEitherByte("0123456789abcdef0123456789abcdef=", 0, '>', '='), 32u);
    EXPECT_EQ(tag_text::FindEitherByte("0123456789abcdef>123456789abcdef=", 3, '>', '='), 16u);
    EXPECT_EQ(tag_text::FindEitherByte("0123456789abcdef>123456789abcdef=", 17, '>', '='), 32u);
    EXPECT_EQ(tag_text::FindEitherByte("0123456789abcdef0123456789abcdef", 0, '>', '='), 32u);
    EXPECT_EQ(tag_text::FindEitherByte("ab", 5, 'a', 'b'), 2u);
    // The tab stands at 31, just before the "=". In the next line ">" is given twice, so the tab
    // is not looked for and the result moves to 32.
    EXPECT_EQ(tag_text::FindAnyOfThree("0123456789abcdef0123456789abcde\t=", 0, '>', '=', '\t'), 31u);
    EXPECT_EQ(tag_text::FindAnyOfThree("0123456789abcdef0123456789abcde\t=", 0, '>', '=', '>'), 32u);
    EXPECT_EQ(tag_text::FindAnyOfThree("0123\t", 1, '>', '=', '\t'), 4u);
}

// Case is folded for ASCII letters only: every pair of bytes compares equal exactly when the
// two are one byte or one letter in its two cases. Bytes that differ in the case bit alone but
// are no letters ("@" and "`", "[" and "{", bytes from 128 on) stay apart, in every place of a
// word and whichever side is the prefix.
TEST(TagWords, CaseIsFoldedForAsciiLettersOnly)
{
    // All 65536 pairs of bytes are tried, so no neighbour of the letters is left out.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const char x = static_cast<char>(a);
            const char y = static_cast<char>(b);
            // Small letters lie 32 above their capitals. The range checks matter: "@" is 64 and
            // "`" is 96, also 32 apart, and yet they must differ.
            const bool same = a == b || (a >= 'A' && a <= 'Z' && b == a + 32) || (b >= 'A' && b <= 'Z' && a == b + 32);
            const std::string text = std::string("ab") + x + "cd";
            const std::string prefix = std::string("AB") + y;
            // ASSERT stops at the first wrong pair; a broken fold would otherwise report thousands
            // of failures. The tested byte is the third of the word, behind two letters that
            // differ only in case.
            ASSERT_EQ(tag_text::HasPrefixNoCase(text, prefix), same) << a << " / " << b;
            ASSERT_EQ(tag_text::EqualsNoCase(std::string(1, x), std::string(1, y)), same) << a << " / " << b;
        }
    }
    // The name may be followed by ">", but a text shorter than the name is no match. For
    // EqualsNoCase the lengths must agree, so a blank at the end makes a difference.
    EXPECT_TRUE(tag_text::MatchesTagName("SCRIPT>", "script"));
    EXPECT_FALSE(tag_text::MatchesTagName("scrip", "script"));
    EXPECT_FALSE(tag_text::EqualsNoCase("id", "ID "));
}

TEST(TagWords, AttributeKeywordIsTheFirstThatStandsAsAnAttributeInAnyCase)
{
    // A hit needs fitting neighbours on both sides. Before it a blank, a control, "#", a byte from
    // 128 on or the start of the text will do, but not a letter, "-", "<" or ">". After it "=", a
    // blank or the end will do, but not a letter, a quote or ">". In the title row the "href" at
    // 14 follows a blank but is followed by a quote, so the answer is 20.
    const struct {
        std::string_view text;
        std::string_view keyword;
        std::size_t at;
    } cases[] = {
        {R"(<a href="x">)", "href", 3},
        {R"(<A HREF="x">)", "href", 3},
        {R"(<a hReF="x">)", "HREF", 3},
        {R"(<a data-href="y" Href="x">)", "href", 17},   // inside another name, then in capitals
        {R"(<a hrefx="y" href="x">)", "href", 13},        // followed by a letter, then by "="
        {R"(<a title="see href" href=x>)", "href", 20},   // in a value, followed by a quote
        {"<a\thref\n=x>", "href", 3},                     // blanks and controls around it
        {"<a \x80" "href=x>", "href", 4},                    // a byte of 128 or more before it
        {R"(<a #href=1>)", "href", 4},                    // "#" before it
        {R"(<a #href>)", "href", std::string_view::npos}, // ">" after it
        {R"(<img src="a.png" srcset="b.png">)", "srcset", 17},
        {R"(<p>href)", "href", std::string_view::npos},   // ">" before it
        {R"(<p href)", "href", 3},                        // at the end of the text
        {R"(<p hre)", "href", std::string_view::npos},    // cut by the end
        {R"(<p xhref=1 hrefs=2>)", "href", std::string_view::npos},
        {"", "href", std::string_view::npos},
        {"#include virtual=x", "#include", 0},
        {"<#include virtual=x>", "#include", std::string_view::npos},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tag_text::FindAttributeKeyword(c.text, c.keyword), c.at) << c.text << " / " << c.keyword;
}

}  // namespace

// A value loses its control characters (wherever they stand) and then the blanks at its ends;
// most values hold neither and are taken as they stand.
TEST(TagWords, AttributeValueDropsControlsAndTrimsBlanks)
{
    // Controls go first, blanks second: a value of \x01, blank, \x02 shrinks to one blank and then
    // to nothing, while trimming first would leave the blank. A quoted value ends at the next
    // quote of the same kind, or at the end of the text if there is none; an unquoted one ends at
    // a blank.
    const struct {
        std::string_view text;
        tag_text::ValueStatus status;
        std::string_view value;
    } cases[] = {
        {R"(href="a.htm">)", tag_text::ValueStatus::Ok, "a.htm"},
        {R"(href=" a.htm "x)", tag_text::ValueStatus::Ok, "a.htm"},
        {"href=\"\ta.htm\t\"", tag_text::ValueStatus::Ok, "a.htm"},
        {"href=\" a\t b \"", tag_text::ValueStatus::Ok, "a b"},
        {"href=\"a\x7f.htm\"", tag_text::ValueStatus::Ok, "a.htm"},
        {"alt=\"\x01 \x02\"", tag_text::ValueStatus::Ok, ""},
        {R"(alt="   ")", tag_text::ValueStatus::Ok, ""},
        {"href=x\x80y.htm >", tag_text::ValueStatus::Ok, "x\x80y.htm"},
        {"href = 'it''s'", tag_text::ValueStatus::Ok, "it"},
        {R"(href="open to the end )", tag_text::ValueStatus::Ok, "open to the end"},
        {"href", tag_text::ValueStatus::NoEqualSign, "kept"},
        {"href= >", tag_text::ValueStatus::NoOpeningChar, ""},
    };
    for (const auto& c : cases) {
        // The preset text shows what happens to the output on failure: without an equal sign it is
        // left alone, but with an equal sign and no value after it, it is emptied.
        std::string value = "kept";
        EXPECT_EQ(tag_text::ReadAttributeValue(c.text, value), c.status) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// Long values are searched for control characters 16 bytes at a time: one at any place of a
// block or of the bytes after the last block is dropped, and bytes of 128 and above, which
// compare below zero, are kept as they stand.
TEST(TagWords, LongValueDropsAControlAtEveryPlace)
{
    // The value is 51 bytes long, three blocks of 16 and a rest of 3, with the bytes from 128 on
    // close to the end.
    const std::string plain = "https://example.org/library/functions.html#\x80\xFF\xC3\xA9-end";
    // The last round, with the place equal to the size, puts the control behind the final byte.
    for (std::size_t at = 0; at <= plain.size(); ++at) {
        // The lowest control tried, the last one before the blank, and 0x7F, which lies above the
        // letters and needs a test of its own.
        for (const char control : {'\x01', '\x1F', '\x7F'}) {
            std::string value = plain;
            value.insert(at, 1, control);
            std::string read;
            ASSERT_EQ(tag_text::ReadAttributeValue("href=\"" + value + "\">", read), tag_text::ValueStatus::Ok);
            EXPECT_EQ(read, plain) << at;
        }
    }
    // Without a control the value must come back unchanged, high bytes included.
    std::string read;
    ASSERT_EQ(tag_text::ReadAttributeValue("href=\"" + plain + "\">", read), tag_text::ValueStatus::Ok);
    EXPECT_EQ(read, plain);
}
