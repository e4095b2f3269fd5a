// The text operations of report templates: replacement of one, every or many tags, blocks,
// links and their targets, emphasis, escaping and line breaks that respect UTF-8.

#include "TemplateText.h"

#include "Error.h"
#include "framework/StringTable.h"

#include <gtest/gtest.h>

namespace {

TEST(TemplateText, FindNextTagSkipsACloseBeforeTheOpenAndReportsTheEnd)
{
    CError error;
    std::string tag;
    // The ">" at 1 has no "<" before it and is passed over; the tag starts at 3, which is the
    // value returned.
    EXPECT_EQ(CTemplateText::FindNextTag("a>b<c>", 0, tag, error), 3u);
    EXPECT_EQ(tag, "<c>");
    EXPECT_TRUE(error.is_ok());
    // Starting at 2 passes the "<" of the surrounding element at 1, so the placeholder nested in
    // its attribute is found at 13.
    EXPECT_EQ(CTemplateText::FindNextTag("x<tr bgcolor=<COLOR>>", 2, tag, error), 13u);
    EXPECT_EQ(tag, "<COLOR>");

    // A failed search returns 0, which is also a valid position. Only the error code 80 tells the
    // two apart, and the tag is emptied so that no earlier result lingers.
    EXPECT_EQ(CTemplateText::FindNextTag("no tag < here", 0, tag, error), 0u);
    EXPECT_TRUE(tag.empty());
    EXPECT_EQ(error.code_of(), 80);
}

TEST(TemplateText, TextOperationsReportRangesOutsideTheText)
{
    CError error;
    EXPECT_EQ(CTemplateText::FindText("abcabc", "ca", error), 2u);
    EXPECT_TRUE(error.is_ok());
    // An empty search text is found at 0 without an error, while the missing "x" below also gives
    // 0 but sets code 80. Callers have to look at the error, not at the position.
    EXPECT_EQ(CTemplateText::FindText("abc", "", error), 0u);
    EXPECT_TRUE(error.is_ok());
    EXPECT_EQ(CTemplateText::FindText("abc", "x", error), 0u);
    EXPECT_EQ(error.code_of(), 80);

    // Cleared so that the 80 expected next can only come from DeleteChars and not from the search
    // above.
    error.clear();
    std::string text = "abcdef";
    // 4 + 3 reaches past the six characters, so nothing is deleted, not even the part that exists.
    // The later call with 4 + 2 ends exactly at the end and is allowed.
    CTemplateText::DeleteChars(text, 4, 3, error);
    EXPECT_EQ(error.code_of(), 80);
    EXPECT_EQ(text, "abcdef");
    error.clear();
    CTemplateText::DeleteChars(text, 4, 2, error);
    EXPECT_TRUE(error.is_ok());
    EXPECT_EQ(text, "abcd");
    // The return value is the position just after the inserted text, 1 + 2 = 3, from where a
    // caller can go on inserting.
    EXPECT_EQ(CTemplateText::InsertText(text, 1, "XY"), 3u);
    EXPECT_EQ(text, "aXYbcd");

    std::string twice = "<ADDED_HTML> and <ADDED_HTML>";
    EXPECT_TRUE(CTemplateText::ReplaceTemplateTag(twice, "<ADDED_HTML>", "3"));
    EXPECT_EQ(twice, "3 and <ADDED_HTML>");
    EXPECT_FALSE(CTemplateText::ReplaceTemplateTag(twice, "<NONE>", "3"));
    EXPECT_EQ(twice, "3 and <ADDED_HTML>");
}

TEST(TemplateText, ReplaceAllTagsEndsEvenWhenTheValueHoldsTheTag)
{
    struct Case {
        std::string text;
        std::string value;
        int maxCount;
        int replaced;
        std::string result;
    };
    // The search resumes behind each inserted value, otherwise a value holding the tag would be
    // replaced for ever. In the last row, removing the inner "<T>" joins the remains into a new
    // "<T>", which stays because the search has already passed its start.
    const Case cases[] = {
        {"<T>a<T>", "[<T>]", CTemplateText::kUnlimited, 2, "[<T>]a[<T>]"},
        {"<T><T><T>", "x", 2, 2, "xx<T>"},
        {"<T>", "<T><T>", CTemplateText::kUnlimited, 1, "<T><T>"},
        {"none", "x", CTemplateText::kUnlimited, 0, "none"},
        {"<T<T>>", "", CTemplateText::kUnlimited, 1, "<T>"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(CTemplateText::ReplaceAllTags(text, "<T>", c.value, c.maxCount), c.replaced) << c.text;
        EXPECT_EQ(text, c.result) << c.text;
    }
}

TEST(TemplateText, ReplaceTagsWorksInOnePassWithFirstAndEveryOccurrence)
{
    // The flag says whether every occurrence is replaced (true) or only the first (false).
    const std::vector<TemplateTagValue> tags = {
        {"<ONE>", "1<TWO>", false},
        {"<TWO>", "2", true},
        {"<ONCE>", "o", false},
    };
    std::string text = "<ONE>|<ONE>|<TWO>|<TWO>|<ONCE><ONCE>|<OTHER>";
    // Counts replacements, not tags: one for <ONE>, two for <TWO> and one for <ONCE>.
    EXPECT_EQ(CTemplateText::ReplaceTags(text, tags), 4);
    // Inserted values are not searched again; a first-only tag stays at its later places.
    EXPECT_EQ(text, "1<TWO>|<ONE>|2|2|o<ONCE>|<OTHER>");

    std::string empty;
    EXPECT_EQ(CTemplateText::ReplaceTags(empty, tags), 0);
    EXPECT_EQ(empty, "");
}

TEST(TemplateText, ExtractSectionCutsTheFirstPair)
{
    struct Case {
        std::string text;
        bool found;
        std::string block;
        std::size_t position;
        std::string rest;
    };
    // Tags are matched by exact case, so "<b>" is ordinary text here. The position is where the
    // block stood in the remaining text: in the second row "<a>" takes three characters, so it is
    // 3. A block runs from the first opening tag to the first closing tag, so a second opening tag
    // between them stays in the block.
    const Case cases[] = {
        {"x<B>row</B>y", true, "row", 1, "xy"},
        {"<a><B><b>r</b></B></a>", true, "<b>r</b>", 3, "<a></a>"},
        {"a<B></B>b", true, "", 1, "ab"},
        {"a<B>1</B>b<B>2</B>", true, "1", 1, "ab<B>2</B>"},
        {"a<B>x<B>y</B>", true, "x<B>y", 1, "a"},
        // A closing tag before the opening tag does not count.
        {"</B>a<B>x", false, "", 0, "</B>ax"},
        // The first closing tag decides: one before the opening tag puts the markers out of
        // order even when another follows.
        {"</B>a<B>x</B>y", false, "", 0, "</B>ax</B>y"},
        // The opening tag found while the closing tag is missing: the opening tag goes.
        {"x<B>row", false, "", 0, "xrow"},
        {"a<b>x</b>", false, "", 0, "a<b>x</b>"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        std::string block;
        // Every row that finds no section expects an empty block and position 0. The first opening
        // tag is still removed from the text, while a stray closing tag is left in place.
        std::size_t position = 0;
        EXPECT_EQ(CTemplateText::ExtractSection(text, block, position, "<B>", "</B>"), c.found) << c.text;
        EXPECT_EQ(block, c.block) << c.text;
        EXPECT_EQ(position, c.position) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(TemplateText, HrefsFollowTheTargetKind)
{
    struct Case {
        std::string target;
        std::string base;
        std::string href;
    };
    // Web targets are percent-encoded, while file targets are decoded, so "%41" becomes "A". Drive
    // and server paths gain a file scheme. The base is put only before targets that start with a
    // slash or backslash, and not a second time when the target already begins with it.
    const Case cases[] = {
        {"http://host/a b.htm", "", "http://host/a%20b.htm"},
        {"file:///srv/a%20b.htm", "", "file:///srv/a b.htm"},
        {"C:\\Site\\a%41.htm", "", "file://C:\\Site\\aA.htm"},
        {"//server/share/a.htm", "", "file://server/share/a.htm"},
        {"broken.htm", "/reports", "broken.htm"},
        {"/x.htm", "http://host", "http://host/x.htm"},
        {"/x%20y.htm", "/reports", "/reports/x y.htm"},
        {"/reports/x.htm", "/reports", "/reports/x.htm"},
        {"\\x.htm", "C:\\out", "file://C:\\out\\x.htm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTemplateText::MakeHref(c.target, c.base), c.href) << c.target;
}

TEST(TemplateText, LinksKeepTheirHrefInsideItsAttribute)
{
    struct Case {
        std::string target;
        std::string caption;
        std::string link;
    };
    // An empty caption shows the target itself, escaped as HTML, whereas a given caption is
    // inserted as it is and may hold markup. Quotes and angle brackets in the target are
    // percent-encoded, "&" becomes "&amp;", and a script target is replaced by "#".
    const Case cases[] = {
        {"broken.htm", "Broken Links", "<a href = \"broken.htm\">Broken Links</a>"},
        {"http://host/\"q\".htm", "", "<a href = \"http://host/%22q%22.htm\">http://host/&quot;q&quot;.htm</a>"},
        {"http://host/it's.htm", "<b>x</b>", "<a href = \"http://host/it%27s.htm\"><b>x</b></a>"},
        {"http://host/a?b=1&c=<x>", "t", "<a href = \"http://host/a?b=1&amp;c=%3Cx%3E\">t</a>"},
        // A decoded escape cannot close the attribute either.
        {"page%22.htm", "t", "<a href = \"page%22.htm\">t</a>"},
        {"javascript:alert(1)", "t", "<a href = \"#\">t</a>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTemplateText::MakeLink(c.target, c.caption, ""), c.link) << c.target;

    EXPECT_EQ(CTemplateText::MakeTooltipAttributes("/a.htm", "http://site/"),
              " onMouseOver=\"showtip(this, event, 'http://site/a.htm')\" onMouseOut=\"hidetip()\" target=\"_blank\"");
    // The address sits in a script string inside an HTML attribute, so two escapes are needed. The
    // apostrophe must be \x27: a character reference would be decoded before the script runs and
    // would end the string. The double quote would end the attribute and therefore becomes a
    // reference.
    EXPECT_EQ(CTemplateText::MakeTooltipAttributes("http://x/it's\"<a>", "http://site/"),
              " onMouseOver=\"showtip(this, event, 'http://x/it\\x27s&#34;&#60;a&#62;')\" onMouseOut=\"hidetip()\""
              " target=\"_blank\"");
}

TEST(TemplateText, EmphasisTakesTextsAndStringNumbers)
{
    const platform::framework::StringRow rows[] = {{64001, "No rows."}};
    // The row must be registered before the first lookup. A number is then replaced by its string,
    // while the text "1" below is taken literally.
    platform::framework::RegisterStrings(rows);
    EXPECT_EQ(CTemplateText::MakeBold(64001u), "<strong>No rows.</strong>");
    EXPECT_EQ(CTemplateText::MakeBold("1"), "<strong>1</strong>");
    EXPECT_EQ(CTemplateText::MakeGrey("1"), "<font color=#808080>1</font>");
    EXPECT_EQ(CTemplateText::MakeRed(std::string("1")), "<font color=#FF0000>1</font>");
}

TEST(TemplateText, EscapingWritesEveryReferenceWithItsSemicolon)
{
    std::string text = "<a href=\"x\">Tom's & Jerry's</a>";
    // This one changes the text in place and writes numeric references. EscapeHtml below returns a
    // new string and uses named references except for the apostrophe. In both, the "&" of a
    // reference just written is not escaped again.
    CTemplateText::EscapeHtmlChars(text);
    EXPECT_EQ(text, "&#60;a href=&#34;x&#34;&#62;Tom&#39;s &#38; Jerry&#39;s&#60;/a&#62;");

    EXPECT_EQ(EscapeHtml("<script>\"a\" & 'b'</script>"),
              "&lt;script&gt;&quot;a&quot; &amp; &#39;b&#39;&lt;/script&gt;");
    EXPECT_EQ(EncodeHrefTarget(std::string("a\nb\x01") + "`"), "a%0Ab%01%60");
}

// Counts pieces, not bytes: 55 repeats of the three-byte euro sign are 55 characters in 165 bytes.
std::string Repeat(std::string_view piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST(TemplateText, LineBreaksCountCharactersAndNeverSplitOne)
{
    struct Case {
        std::string text;
        std::string result;
    };
    const std::string e = "\xC3\xA9";      // é, two bytes
    const std::string euro = "\xE2\x82\xAC";  // €, three bytes
    // The four characters of an inserted "<br>" count towards the next break. With 120 characters
    // the first piece holds 55, the break fills 55 to 58, and 51 more reach 110; that leaves 120 -
    // 55 - 51 = 14.
    const Case cases[] = {
        {std::string(54, 'a'), std::string(54, 'a')},
        // Exactly the width: one break at the end.
        {std::string(55, 'a'), std::string(55, 'a') + "<br>"},
        // 120 characters: breaks at 55 and at 110 of the growing text.
        {std::string(120, 'a'), std::string(55, 'a') + "<br>" + std::string(51, 'a') + "<br>" + std::string(14, 'a')},
        // A two-byte character as the 55th: the first piece holds it whole.
        {std::string(54, 'a') + e + "bc", std::string(54, 'a') + e + "<br>bc"},
        {Repeat(euro, 60), Repeat(euro, 55) + "<br>" + Repeat(euro, 5)},
        {std::string(54, 'a') + euro + e, std::string(54, 'a') + euro + "<br>" + e},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        CTemplateText::InsertLineBreaks(text, 55);
        EXPECT_EQ(text, c.result) << c.text;
    }

    // A cell text: escaped piece by piece, broken only when longer than the width.
    EXPECT_EQ(CTemplateText::EscapedWithLineBreaks(std::string(55, '<'), 55), Repeat("&#60;", 55));
    // The width counts characters before escaping: the "<" is the 55th, so the break follows its
    // whole reference instead of splitting it. The text just above has exactly 55 characters and
    // gets no break, whereas InsertLineBreaks adds one at that length.
    EXPECT_EQ(CTemplateText::EscapedWithLineBreaks(std::string(54, 'a') + "<&>", 55),
              std::string(54, 'a') + "&#60;<br>&#38;&#62;");
}

TEST(TemplateText, WordBreaksEveryTwentyCharacters)
{
    const std::string e = "\xC3\xA9";
    // A break is written only when more text follows, so exactly 20 characters stay unbroken and
    // 45 give pieces of 20, 20 and 5.
    EXPECT_EQ(CTemplateText::AddWordBreaks(std::string(20, 'a')), std::string(20, 'a'));
    EXPECT_EQ(CTemplateText::AddWordBreaks(std::string(45, 'a')),
              std::string(20, 'a') + "<wbr>" + std::string(20, 'a') + "<wbr>aaaaa");
    EXPECT_EQ(CTemplateText::AddWordBreaks(Repeat(e, 21)), Repeat(e, 20) + "<wbr>" + e);
    // The 21 characters take 42 bytes, so a byte count would fail here.
    EXPECT_EQ(CTemplateText::CharacterCount(Repeat(e, 21)), 21u);
}

}  // namespace
