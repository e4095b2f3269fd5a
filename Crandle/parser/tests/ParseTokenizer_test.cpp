/*
 * Pins down how CParse cuts text held in memory into tokens. A table of short pages gives the
 * exact token sequences; further groups cover length limits, the end of input, offsets, the title
 * and reuse of one parser. The tests share one reading pattern: initialize delivers the first
 * token and next() each following one until at_end(). Text at the very end of a buffer arrives
 * together with the end, which is why most pages close with a tag.
 */
#include <gtest/gtest.h>

#include "ParseTestSupport.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using parse_test::Token;
using parse_test::tokensOf;

namespace {

// A tag that carries no link or page data has no kind of its own and is delivered as NO_TOKEN.
constexpr int kTag = CParse::NO_TOKEN;
constexpr int kText = CParse::TEXT_TOKEN;
constexpr int kComment = CParse::COMMENT_TOKEN;

// Values 2 to 4 stay empty, so comparing with such a token also demands that the parser left them
// empty.
Token tok(int kind, std::string text, std::string v1 = {})
{
    Token token;
    token.kind = kind;
    token.text = std::move(text);
    token.v1 = std::move(v1);
    return token;
}

struct SequenceCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::string page;
    std::vector<Token> tokens;
};

// The comment cases follow one rule: an HTML comment with an inner ">" is delivered in pieces. In
// "<!-- a>text<p>--><b>" the part up to the first ">" comes as a plain tag, then "text", "<p>" and
// "-->" as comment tokens, and only "<b>" is a tag again. Inside a comment a new "<" also ends the
// piece before it, so "<a<b>" gives two tokens there but one tag in ordinary HTML.
class TokenSequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(TokenSequence, YieldsTheTokensInOrder)
{
    // Compares the whole list, so a surplus or missing token fails as well as a wrong kind, text
    // or value.
    EXPECT_EQ(tokensOf(GetParam().page), GetParam().tokens);
}

// Each page ends with a tag, so that its last token is delivered before the end.
INSTANTIATE_TEST_SUITE_P(
    Pages, TokenSequence,
    testing::Values(
        SequenceCase{"TagWordTag", "<b>word<i>", {tok(kTag, "<b>"), tok(kText, "word"), tok(kTag, "<i>")}},
        SequenceCase{"TabsBecomeBlanksInTagsOnly",
                     "<a\thref=x.htm>\tsome\ttext\t<p>",
                     {tok(CParse::HREF_LINK, "<a href=x.htm>", "x.htm"), tok(kText, "\tsome\ttext\t"), tok(kTag, "<p>")}},
        SequenceCase{"TabsBecomeBlanksInTagsInsideACommentToo",
                     "<!-- a > <b\tc> -->\t<i\tx>",
                     {tok(kTag, "<!-- a >"), tok(kComment, " "), tok(kComment, "<b c>"), tok(kComment, " -->\t"),
                      tok(kTag, "<i x>")}},
        // A tab is a blank wherever it stands in a tag: in a quoted value, between "=" and
        // the value, after the first 16 bytes, in a declaration, before the first ">" of a tag
        // whose quote never closes.
        SequenceCase{"TabsBecomeBlanksInValuesAndAfterEquals",
                     "<a class=\"reference internal\" title=\"one\ttwo\" href=\t\"x.htm\">t<p>",
                     {tok(CParse::HREF_LINK, "<a class=\"reference internal\" title=\"one two\" href= \"x.htm\">", "x.htm"),
                      tok(kText, "t"), tok(kTag, "<p>")}},
        SequenceCase{"TabsBecomeBlanksLateInATagWithoutEquals",
                     "<td class_of_some_length\tnowrap>\t<!DOCTYPE\thtml>",
                     {tok(kTag, "<td class_of_some_length nowrap>"), tok(kText, "\t"), tok(kTag, "<!DOCTYPE html>")}},
        SequenceCase{"ATagWhoseQuoteNeverClosesKeepsItsTabsUpToItsFirstBracket",
                     "<a\ttitle=\"x>y\tz<p>",
                     {tok(kTag, "<a title=\"x>"), tok(kText, "y\tz"), tok(kTag, "<p>")}},
        SequenceCase{"ATitleReadAfterATagWithATabLeavesTheTagAsItWas",
                     "<title\tlang=en>My\tPage</title><p>",
                     {tok(CParse::TITLE_TOKEN, "<title lang=en>"), tok(kTag, "</title>"), tok(kTag, "<p>")}},
        SequenceCase{"WholeCommentIsOneToken",
                     "<!-- a note -->after<p>",
                     {tok(kTag, "<!-- a note -->"), tok(kText, "after"), tok(kTag, "<p>")}},
        SequenceCase{"CommentHoldingGreaterThan",
                     "<!-- a>text<p>--><b>",
                     {tok(kTag, "<!-- a>"), tok(kComment, "text"), tok(kComment, "<p>"), tok(kComment, "-->"), tok(kTag, "<b>")}},
        SequenceCase{"InsideACommentATagStopsBeforeTheNextOpener",
                     "<!-- x><a<b>y--><i>",
                     {tok(kTag, "<!-- x>"), tok(kComment, "<a"), tok(kComment, "<b>"), tok(kComment, "y-->"), tok(kTag, "<i>")}},
        SequenceCase{"InHtmlTheSameCharactersFormOneTag", "<a<b>y<i>", {tok(kTag, "<a<b>"), tok(kText, "y"), tok(kTag, "<i>")}},
        SequenceCase{"PlaintextHidesTagsUntilItsClosingTag",
                     "<plaintext><a href=x.htm>text</PLAINTEXT><a href=y.htm>",
                     {tok(kTag, "<plaintext>"), tok(kText, "<a href=x.htm>"), tok(kText, "text"), tok(kTag, "</PLAINTEXT>"),
                      tok(CParse::HREF_LINK, "<a href=y.htm>", "y.htm")}},
        SequenceCase{"TagsInsideAScriptAreClassified",
                     "<script>var s='<a href=\"in.htm\">';</script>",
                     {tok(CParse::SCRIPT_TOKEN, "<script>"), tok(kText, "var s='"),
                      tok(CParse::HREF_LINK, "<a href=\"in.htm\">", "in.htm"), tok(kText, "';"), tok(kTag, "</script>")}},
        SequenceCase{"DeclarationsAndClosingTagsAreNotClassified",
                     "<!DOCTYPE html src=x>< / a href=y>",
                     {tok(kTag, "<!DOCTYPE html src=x>"), tok(kTag, "< / a href=y>")}},
        SequenceCase{"ClosingTagsCarryNoLinks",
                     "</a href=y.htm></IMG src=x.png></embed src=m.swf></form action=f><p>",
                     {tok(kTag, "</a href=y.htm>"), tok(kTag, "</IMG src=x.png>"), tok(kTag, "</embed src=m.swf>"),
                      tok(kTag, "</form action=f>"), tok(kTag, "<p>")}}),
    [](const testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

TEST(TokenLimits, TagLongerThanTheLimitIsClassifiedOnItsFirstCharactersAndTheRestIsText)
{
    // The link stands in front of the long title, well within the first kMaxTokenLength
    // characters, so the cut leaves its value whole. The length is 21 characters up to the quote,
    // 2980 of filler and 2 to close.
    const std::string longTag = "<a href=x.htm title=\"" + std::string(2980, 'z') + "\">";
    ASSERT_EQ(longTag.size(), 3003u);
    const auto tokens = tokensOf(longTag + "tail<p>");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].kind, CParse::HREF_LINK);
    EXPECT_EQ(tokens[0].v1, "x.htm");
    EXPECT_EQ(tokens[0].text, longTag.substr(0, CParse::kMaxTokenLength));
    // What was cut off, closing quote and ">" included, loses its meaning as markup and runs
    // together with the text that follows.
    EXPECT_EQ(tokens[1], tok(kText, longTag.substr(CParse::kMaxTokenLength) + "tail"));
    EXPECT_EQ(tokens[2], tok(kTag, "<p>"));
}

TEST(TokenLimits, LongTextIsCutIntoPiecesOfTheLimit)
{
    // Three pieces come out only while the limit lies between 1667 and 2499: two full ones and a
    // shorter rest. A limit outside that range needs another length here.
    const std::string text(5000, 'w');
    const auto tokens = tokensOf(text + "<p>");
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0].text.size(), CParse::kMaxTokenLength);
    EXPECT_EQ(tokens[1].text.size(), CParse::kMaxTokenLength);
    EXPECT_EQ(tokens[2].text, std::string(5000 - 2 * CParse::kMaxTokenLength, 'w'));
}

TEST(TokenLimits, UnterminatedConstructsEndTheParseCleanly)
{
    // Each page begins with a complete "<p>", to show that the broken part behind it does not
    // spoil what was read before.
    for (const std::string page : {"<p>text<a href='x.htm", "<p><!-- never closed", "<p><a href=\"x.htm>",
                                   "<p><", "<p><title>", "<p><!--#include virtual=\"a"}) {
        CParse parser;
        parser.initialize_input_buffer(page.c_str());
        const auto tokens = parse_test::visibleTokens(parser);
        // visibleTokens also stops at its own step limit, so this check is what proves that the
        // parser really came to its end.
        EXPECT_TRUE(parser.at_end()) << page;
        ASSERT_FALSE(tokens.empty()) << page;
        EXPECT_EQ(tokens[0].text, "<p>") << page;
    }
}

TEST(TokenLimits, AnUnterminatedQuotedValueRunsToTheEndOfItsTag)
{
    // The quote never closes, so the tag ends at its first ">" and "text" stays outside. The value
    // runs from the quote to the end of that tag and therefore includes the ">".
    EXPECT_EQ(parse_test::firstToken("<a href=\"x.htm>text").v1, "x.htm>");
}

TEST(TokenLimits, BufferOfKnownLengthIsNotReadPastItsEnd)
{
    // The bytes after the view are a page of their own; none of them may show up.
    const std::string backing = "<a href=in.htm>tail<a href=out.htm>beyond";
    // The view covers the first 19 bytes and has no terminator: the next byte in memory is the "<"
    // of another link. A parser that searched for a NUL would go on and deliver out.htm.
    const std::string_view page(backing.data(), std::string_view("<a href=in.htm>tail").size());
    CParse parser;
    parser.initialize_input_buffer(page);
    std::string seen;
    CError error;
    while (!parser.at_end()) {
        seen += parser.token_text();
        parser.next(error);
    }
    seen += parser.token_text();  // the text delivered together with the end
    EXPECT_EQ(seen, "<a href=in.htm>tail");
    // document_text() must have the length of the view, not that of the memory behind it.
    EXPECT_EQ(parser.document_text(), page);
    EXPECT_LE(parser.read_position_of(), static_cast<std::int32_t>(page.size()));
}

TEST(TokenLimits, NulByteIsAByteLikeAnyOther)
{
    const char raw[] = "<p>be\0fore\0<a href=after.htm>\0";
    // The explicit size keeps the NUL bytes inside and the one written last, and drops only the
    // terminator of the literal. Built from the pointer alone, the string would end after "<p>be".
    const std::string page(raw, sizeof raw - 1);
    CParse parser;
    // The view carries the length along; through c_str() the link behind the NUL bytes would never
    // be reached.
    parser.initialize_input_buffer(std::string_view(page));
    EXPECT_EQ(parser.document_text(), page);
    std::vector<std::string> links;
    for (const parse_test::Token& token : parse_test::visibleTokens(parser)) {
        if (token.kind == CParse::HREF_LINK)
            links.push_back(token.v1);
    }
    EXPECT_EQ(links, std::vector<std::string> {"after.htm"});
}

// Random bytes rich in markup: every parse ends, tokens stay within the limit and every
// position lies inside the input.
TEST(TokenLimits, ArbitraryBytesAlwaysEndWithinTheirInput)
{
    // The last two characters are the bytes 80 and FF, which do not form valid UTF-8, so
    // characters with the high bit set are tried as well.
    const std::string alphabet = "<>!-=\"' \t\r\n/#abcdefhimnorstvxAHRS.%&;0123456789\x80\xff";
    const std::vector<std::string> words = {"<a href=",   "<img src=", "<!--#include virtual=", "<title>",
                                            "<plaintext>", "<select name=s>", "<option value=", "<base href=",
                                            "<object ",   "-->",       "<!--",                  "<meta content="};
    // A fixed seed makes the rounds repeatable, so the round number printed on failure is enough
    // to find the page again.
    std::mt19937 random(20240611);
    for (int round = 0; round < 300; ++round) {
        std::string page;
        const int pieces = std::uniform_int_distribution<int>(0, 400)(random);
        for (int i = 0; i < pieces; ++i) {
            // About one piece in four is an opening that starts a construct, often without closing
            // it. The others are runs of 1 to 40 times the same character, which give long quotes,
            // blanks and brackets.
            if (random() % 4 == 0)
                page += words[random() % words.size()];
            else
                page += std::string(random() % 40 + 1, alphabet[random() % alphabet.size()]);
        }
        for (int mode : {CParse::PARSE_HTML, CParse::PARSE_MAP_FILE}) {
            parse_test::FakeOwner owner;
            // Turned on so that the option values in the word list are handled too.
            owner.scan.parse_option_value = true;
            CParse parser(&owner);
            parser.set_input_mode(mode);
            parser.initialize_input_buffer(std::string_view(page));
            const auto size = static_cast<std::int32_t>(parser.document_text().size());
            CError error;
            int steps = 0;
            while (!parser.at_end()) {
                // The line limit of map mode serves as the bound in both modes.
                ASSERT_LE(parser.token_text().size(), CParse::kMaxLineLength);
                ASSERT_LE(parser.read_position_of(), size);
                ASSERT_LE(parser.token_start_of(), size);
                // Only the upper bound is tested. A position may be negative, as
                // value_position_of() answers -1 for numbers out of range.
                for (int n = 1; n <= 4; ++n)
                    ASSERT_LE(parser.value_position_of(n), size);
                // A token should use up at least one byte, so the number of steps cannot go far
                // beyond the page size. A parser that stands still is caught here and does not
                // loop forever.
                ASSERT_LT(++steps, static_cast<int>(page.size()) + 2) << "round " << round;
                // Errors are allowed for such input, a cut line for one; each step starts with a
                // clean object and only the bounds count.
                error.clear();
                parser.next(error);
            }
        }
    }
}

TEST(EndOfInput, EmptyBufferEndsAtOnce)
{
    CParse parser;
    parser.initialize_input_buffer("");
    EXPECT_TRUE(parser.at_end());
}

TEST(EndOfInput, TextAtTheEndComesWithTheEndWhileATagComesBeforeIt)
{
    CParse text;
    text.initialize_input_buffer("only text");
    EXPECT_EQ(text.token_text(), "only text");
    // The end is already reported although this text has not been looked at yet. A loop on
    // at_end() therefore misses it, and a caller that needs it must read token_text() once more
    // after the loop.
    EXPECT_TRUE(text.at_end());

    CParse tag;
    tag.initialize_input_buffer("<p>");
    EXPECT_EQ(tag.token_text(), "<p>");
    // A tag is complete at its ">", so the end shows only with the next call, which brings no
    // error.
    EXPECT_FALSE(tag.at_end());
    CError error;
    tag.next(error);
    EXPECT_TRUE(tag.at_end());
    EXPECT_TRUE(error.is_ok());
}

TEST(EndOfInput, ReadingPastTheEndIsAnErrorUnlessClosedDown)
{
    CParse parser;
    parser.initialize_input_buffer("text");
    CError error;
    // The whole buffer was delivered by the initialize call, so the very first next() is already
    // one too many.
    parser.next(error);
    EXPECT_EQ(error.code_of(), CError::ITERATOR_OUT_OF_BOUNDS);

    CParse closed;
    closed.initialize_input_buffer("<p><b>");
    CError closing;
    closed.close_down(closing);
    EXPECT_TRUE(closed.at_end());
    CError after;
    closed.next(after);
    // After close_down the same call is silent, so a reading loop that is being shut down sees no
    // false error.
    EXPECT_TRUE(after.is_ok());
    closed.initialize_input_buffer("<p>");
    EXPECT_TRUE(closed.at_end());
}

TEST(EndOfInput, TheOwnersStopFlagEndsTheParseWithinAFewTokens)
{
    std::string page;
    // Gives 4000 tokens, a tag and a text in turn, far more than the 100 read before the stop. The
    // parse therefore cannot have ended by itself.
    for (int i = 0; i < 2000; ++i)
        page += "<p>x";
    parse_test::FakeOwner owner;
    CParse parser(&owner);
    CError error;
    // Asked at each document's first token: a stop set before the page is read ends it at once.
    for (int round = 0; round < 2; ++round) {
        owner.stop = false;
        parser.initialize_input_buffer(page);
        int read = 0;
        for (; read < 100 && !parser.at_end(); ++read)
            parser.next(error);
        ASSERT_FALSE(parser.at_end());
        owner.stop = true;
        int after = 0;
        while (!parser.at_end() && after < 4000) {
            parser.next(error);
            ++after;
        }
        EXPECT_TRUE(parser.at_end());
        // The parser need not ask its owner at every token, but it has to notice the stop within
        // 64 of them.
        EXPECT_LE(after, 64) << "round " << round;
        EXPECT_TRUE(error.is_ok());
    }
    owner.stop = true;
    parser.initialize_input_buffer(page);
    EXPECT_TRUE(parser.at_end());
}

TEST(Positions, TokenStartAndValuePositionsAreOffsetsIntoTheBuffer)
{
    const std::string page = "<p><a href=x.htm name=n>text";
    CParse parser;
    parser.initialize_input_buffer(page.c_str());
    EXPECT_EQ(parser.token_start_of(), 0);
    CError error;
    parser.next(error);
    EXPECT_EQ(parser.token_start_of(), 3);
    // The offset is that of the attribute's name, not of its value. The tag starts at 3, "href" at
    // 6 and "name" at 17.
    EXPECT_EQ(parser.value_position_of(1), static_cast<std::int32_t>(page.find("href")));
    EXPECT_EQ(parser.value_position_of(2), static_cast<std::int32_t>(page.find("name")));
    // Values are numbered from 1 to 4; numbers outside give -1, not an error.
    EXPECT_EQ(parser.value_position_of(0), -1);
    EXPECT_EQ(parser.value_position_of(5), -1);
    // Reading has stopped right behind the ">" of the tag, at 24, where the next token begins.
    EXPECT_EQ(parser.read_position_of(), static_cast<std::int32_t>(page.find("text")));
}

TEST(Title, TextAfterTheTitleTagBecomesTheTitleAndIsNotDelivered)
{
    const std::string page = "<head><title>My Page</title><p>";
    CParse parser;
    parser.initialize_input_buffer(page.c_str());
    CError error;
    parser.next(error);
    EXPECT_EQ(parser.token_kind_of(), CParse::TITLE_TOKEN);
    EXPECT_EQ(parser.token_text(), "<title>");
    EXPECT_EQ(parser.title_of(), "My Page");
    // Value 1 points at the title's text, offset 13, although the token itself is still the tag
    // that starts at 6.
    EXPECT_EQ(parser.value_position_of(1), static_cast<std::int32_t>(page.find("My")));
    EXPECT_EQ(parser.token_start_of(), 6);
    // The title text has been used up with its tag, so the next token is the closing tag.
    parser.next(error);
    EXPECT_EQ(parser.token_text(), "</title>");

    // Puts the stored title in place of the current token's text, here that of "</title>".
    parser.set_title_as_buffer();
    EXPECT_EQ(parser.token_text(), "My Page");
}

TEST(Title, TitleTagFollowedByATagIsNotATitle)
{
    CParse parser;
    parser.initialize_input_buffer("<title><b>Bold</b></title>");
    // Without text directly behind it the tag counts as a plain one, and the bold text further on
    // is not taken as title.
    EXPECT_EQ(parser.token_kind_of(), CParse::NO_TOKEN);
    EXPECT_EQ(parser.title_of(), "");
}

TEST(Reuse, InitStartsANewDocument)
{
    CParse parser;
    parser.initialize_input_buffer("<title>One</title><form method=post><a name=a1>");
    // The tokens are thrown away; the walk is needed because title, flags and anchors are gathered
    // while reading.
    parse_test::visibleTokens(parser);
    EXPECT_EQ(parser.title_of(), "One");
    EXPECT_NE(parser.features_of(), 0);
    EXPECT_FALSE(parser.anchors_of().empty());

    // The getters are checked before the next page is read, so it is Init() that has to clear them
    // and not the new document.
    parser.Init();
    EXPECT_EQ(parser.title_of(), "");
    EXPECT_EQ(parser.features_of(), 0);
    EXPECT_TRUE(parser.anchors_of().empty());
    parser.initialize_input_buffer("<p>two<b>");
    EXPECT_EQ(parse_test::visibleTokens(parser).size(), 3u);
}

TEST(Reuse, ReleasedAnchorsGoWithTheRoomOfALargePage)
{
    // A page of a few names, then one that names thousands (each line of a listing), then a
    // few again: once released, none stays, the room of thousands neither, and the next
    // page reads its own.
    CParse parser;
    // The small page after the large one shows that names are gathered properly again once the
    // room has been given back.
    for (const int count : {3, 3000, 2}) {
        SCOPED_TRACE(count);
        std::string html;
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            // Short and long names alternate, and the number keeps each one unique.
            names.push_back("l" + std::to_string(100000 + i) + (i % 2 ? "-line-of-a-long-listing" : ""));
            html += "<a id=\"" + names.back() + "\">x</a>";
        }
        parser.Init();
        parser.initialize_input_buffer(html);
        parse_test::visibleTokens(parser);
        // Anchors keep the order of the page.
        EXPECT_EQ(parser.anchors_of(), names);
        parser.release_anchors();
        EXPECT_TRUE(parser.anchors_of().empty());
        // Room for 3000 names would exceed this bound, so emptying the list while keeping its
        // storage is not enough.
        EXPECT_LE(parser.anchors_of().capacity(), 1024u);
    }
}

}  // namespace
