/*
 * Builds XML-like trees by parsing text or by inserting elements, then judges them mainly by their
 * compact rendering, by walking them with the iterator and by looking names up. Small helpers turn
 * a tree into a string or a list of names, so that expectations stay plain values. Lookups share a
 * cursor inside the tree: findNextTag goes on from the latest search, so the order of calls
 * matters. The later tests copy, graft and extract trees, save them to files and stress them with
 * very deep and very wide documents.
 */
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "XTag.h"

#include <string>
#include <thread>
#include <vector>

namespace {

std::string compact(CXTag& tree)
{
    // Starting from a filled string shows that toText replaces its output; if it appended, every
    // comparison would begin with "stale".
    std::string text = "stale";
    tree.toText(text, false);
    return text;
}

std::string pretty(CXTag& tree)
{
    std::string text = "stale";
    tree.toText(text, true);
    return text;
}

// Names of the nodes in document order, as the iterator walks them.
std::vector<std::string> walk(CXTagIterator from, CXTagIterator to = {})
{
    std::vector<std::string> names;
    // With the default second argument the walk runs to the end of the tree, since a
    // default-constructed iterator equals end().
    for (CXTagIterator it = from; it != to; ++it) names.push_back(it->getName());
    return names;
}

// A document as the scan-parameter writer builds it: top-down, each element under the
// most recent element of its parent's name.
void buildParameters(CXTag& tree)
{
    // Parents have to be inserted before their children, because an unknown parent name adds
    // nothing. The empty parent name puts this first element at the top of the document.
    tree.insertElementAt("startup_parameters", "", "", true);
    tree.insertElementAt("start_URI", "http://example.test/?a=1&b=2", "startup_parameters", true);
    tree.insertElementAt("exclude_paths", "", "startup_parameters", true);
    tree.insertElementAt("path", "/private", "exclude_paths", true);
    tree.insertElementAt("path", "/tmp", "exclude_paths", true);
    // The quote in the value makes the renderings show attribute encoding: k"1 is written as
    // k&quot;1.
    tree.insertElementAt("quintor_entry", "", "startup_parameters", true, {{"key", "k\"1"}});
    tree.insertElementAt("empty", "", "startup_parameters", true);
}

const std::string kParametersCompact =
    "<startup_parameters><start_URI>http://example.test/?a=1&amp;b=2</start_URI><exclude_paths>"
    "<path>/private</path><path>/tmp</path></exclude_paths><quintor_entry key=\"k&quot;1\"/><empty/>"
    "</startup_parameters>";

// Each level adds one tab. The URI stays on the line of its tags because twice its name's 9
// characters plus 32 encoded characters make 50, below the limit for long texts.
const std::string kParametersPretty =
    "<startup_parameters>\n"
    "\t<start_URI>http://example.test/?a=1&amp;b=2</start_URI>\n"
    "\t<exclude_paths>\n"
    "\t\t<path>/private</path>\n"
    "\t\t<path>/tmp</path>\n"
    "\t</exclude_paths>\n"
    "\t<quintor_entry key=\"k&quot;1\"/>\n"
    "\t<empty/>\n"
    "</startup_parameters>\n";

}  // namespace

TEST(XTagRendering, BuiltDocumentRendersCompactAndIndented)
{
    CXTag tree;
    buildParameters(tree);
    EXPECT_EQ(compact(tree), kParametersCompact);
    EXPECT_EQ(pretty(tree), kParametersPretty);
    // A second rendering gives the same bytes (texts are encoded in a copy).
    EXPECT_EQ(compact(tree), kParametersCompact);
    // The two path elements count separately; attributes are not nodes.
    EXPECT_EQ(tree.nodeCount(), 7);
}

TEST(XTagRendering, HeaderLinesComeFirst)
{
    CXTag tree;
    ASSERT_TRUE(tree.parse("<?xml version=\"1.0\"?>\n<a><b>t</b></a>"));
    EXPECT_EQ(compact(tree), "<?xml version=\"1.0\"?>\n<a><b>t</b></a>");
    EXPECT_EQ(pretty(tree), "<?xml version=\"1.0\"?>\n<a>\n\t<b>t</b>\n</a>\n");

    // Processing instructions anywhere go to the header, one line each; clear keeps it.
    ASSERT_TRUE(tree.parse("<?one?><a><?two x?><b/></a>"));
    EXPECT_EQ(compact(tree), "<?one?>\n<?two x?>\n<a><b/></a>");
    tree.clear();
    EXPECT_EQ(compact(tree), "<?one?>\n<?two x?>\n");

    CXTag empty;
    // A tree without nodes or header renders to nothing in both forms, without even a line break.
    EXPECT_EQ(compact(empty), "");
    EXPECT_EQ(pretty(empty), "");
}

TEST(XTagRendering, LongTextsGetALineOfTheirOwnWhenIndented)
{
    // Long means: twice the name's length plus the encoded text's length exceeds 65.
    const std::string name20 = "abcdefghijklmnopqrst";
    struct Case {
        std::string text;
        std::string expected;  // pretty rendering under a parent "p"
    };
    // The name has 20 characters, so 25 characters of text give 40 + 25 = 65 and stay on the line,
    // while 26 give 66 and move to their own.
    const std::vector<Case> cases = {
        {std::string(25, 'x'), "<p>\n\t<" + name20 + ">" + std::string(25, 'x') + "</" + name20 + ">\n</p>\n"},
        {std::string(26, 'x'),
         "<p>\n\t<" + name20 + ">\n\t\t" + std::string(26, 'x') + "\n\t</" + name20 + ">\n</p>\n"},
        // 22 characters, 26 once the ampersand is written as an entity.
        {std::string(21, 'x') + "&",
         "<p>\n\t<" + name20 + ">\n\t\t" + std::string(21, 'x') + "&amp;\n\t</" + name20 + ">\n</p>\n"},
    };
    for (const Case& c : cases) {
        CXTag tree;
        tree.insertElementAt("p", "", "", true);
        tree.insertElementAt(name20, c.text, "p", true);
        EXPECT_EQ(pretty(tree), c.expected) << c.text;
        // The compact form never breaks lines.
        std::string encoded = c.text;
        // The expected text has to be encoded here, because the last case holds a bare ampersand
        // that the rendering writes as an entity.
        CXTagElement::encodeReservedSymbols(encoded);
        EXPECT_EQ(compact(tree), "<p><" + name20 + ">" + encoded + "</" + name20 + "></p>") << c.text;
        // Both forms read back to the same text.
        CXTag back;
        // The line break and tabs that the indented form puts around a long text are trimmed again
        // by the parser, so they do not become part of the value.
        ASSERT_TRUE(back.parse(pretty(tree)));
        EXPECT_EQ(back.findFirstTag(name20)->getText(), c.text);
    }
}

TEST(XTagRendering, ElementWithTextAndChildrenRendersItsTextOnly)
{
    CXTag tree;
    // An element that is to be written completely may hold text or children, not both: with both,
    // the children stay in the tree but are left out of the output.
    tree.insertElementAt("a", "t", "", true);
    tree.insertElementAt("b", "", "a", true);
    EXPECT_EQ(compact(tree), "<a>t</a>");
    EXPECT_EQ(walk(tree.begin()), (std::vector<std::string>{"a", "b"}));  // the child is still there
}

TEST(XTagRendering, StartAndEndTagTexts)
{
    CXTagElement element("a", "", {{"x", "1"}, {"y", "<\"&>"}});
    // The flag selects the closing "/>" of an element without content. Values are encoded in the
    // tag text, while dump below shows them as they are held.
    EXPECT_EQ(element.startTagText(true), "<a x=\"1\" y=\"&lt;&quot;&amp;&gt;\"/>");
    EXPECT_EQ(element.startTagText(false), "<a x=\"1\" y=\"&lt;&quot;&amp;&gt;\">");
    EXPECT_EQ(element.endTagText(), "</a>");
    EXPECT_EQ(element.dump(), "m_strName = a\nm_strText = \nNum attributes = 2\nx=\"1\"\ny=\"<\"&>\"\n");

    // The buffers are per thread: another thread's request leaves this thread's text alone.
    const std::string& mine = element.startTagText(true);
    std::thread other([] { (void)CXTagElement("zzz", "", {}).startTagText(false); });
    other.join();
    EXPECT_EQ(mine, "<a x=\"1\" y=\"&lt;&quot;&amp;&gt;\"/>");
}

TEST(XTagReservedSymbols, EncodeEveryReservedCharacterAndDecodeOnce)
{
    struct Case {
        std::string plain;
        std::string encoded;
    };
    // Every ampersand is encoded, even one that already begins an entity; otherwise a literal
    // "&lt;" would come back as "<".
    const std::vector<Case> cases = {
        {"", ""},
        {"plain text", "plain text"},
        {"a&b", "a&amp;b"},
        {"<\"&>", "&lt;&quot;&amp;&gt;"},
        {"'", "'"},  // the apostrophe is not reserved
        // Texts that hold entities literally keep them: nothing is taken as already encoded.
        {"&lt;", "&amp;lt;"},
        {"&amp; then <", "&amp;amp; then &lt;"},
        {"x &lt; y &amp;amp;", "x &amp;lt; y &amp;amp;amp;"},
    };
    for (const Case& c : cases) {
        std::string text = c.plain;
        CXTagElement::encodeReservedSymbols(text);
        EXPECT_EQ(text, c.encoded) << c.plain;
        // Decoding is a single pass that does not look at its own output again: "&amp;lt;" becomes
        // "&lt;" and stops there.
        CXTagElement::decodeReservedSymbols(text);
        EXPECT_EQ(text, c.plain) << c.encoded;
    }

    // Decoding leaves everything that is not one of the four entities as it stands.
    struct Decoding {
        std::string input;
        std::string decoded;
    };
    // An entity needs its semicolon, and a stray ampersand does not hide the entity behind it:
    // "&&lt;" gives "&<". Apostrophe and numeric references stay here, although parse does resolve
    // them.
    const std::vector<Decoding> decodeOnly = {
        {"&", "&"}, {"&am", "&am"}, {"&apos;", "&apos;"}, {"&#60;", "&#60;"}, {"&&lt;", "&<"}, {"&lt", "&lt"},
    };
    for (const Decoding& c : decodeOnly) {
        std::string text = c.input;
        CXTagElement::decodeReservedSymbols(text);
        EXPECT_EQ(text, c.decoded) << c.input;
    }
}

TEST(XTagReservedSymbols, LiteralEntitiesSurviveARoundTrip)
{
    // A value holding the characters "&lt;" or "&amp;" is held as it is, written with its
    // ampersand encoded and read back unchanged.
    const std::string value = "a &lt; b &amp;lt; c & <d> \"e\"";
    CXTag tree;
    tree.insertElementAt("v", value, "", true, {{"attr", value}});
    EXPECT_EQ(tree.findFirstTag("v")->getText(), value);
    // Only the ampersand of a literal entity changes, so "&amp;lt;" in the value is written
    // "&amp;amp;lt;". Text and attribute follow the same rule.
    EXPECT_EQ(compact(tree),
              "<v attr=\"a &amp;lt; b &amp;amp;lt; c &amp; &lt;d&gt; &quot;e&quot;\">"
              "a &amp;lt; b &amp;amp;lt; c &amp; &lt;d&gt; &quot;e&quot;</v>");

    CXTag back;
    ASSERT_TRUE(back.parse(compact(tree)));
    CXTagNode* v = back.findFirstTag("v");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->getText(), value);
    EXPECT_EQ(v->getAttribute("attr"), value);
    // Reading never decodes again.
    EXPECT_EQ(v->getText(), value);
    // Writing what was read gives the same bytes, so repeated loading and saving does not pile up
    // further "amp;" parts.
    EXPECT_EQ(compact(back), compact(tree));
}

TEST(XTagReservedSymbols, DocumentsOfTheEarlierWriterReadTheSame)
{
    // The earlier writer encoded every reserved character of the texts it held; such a text
    // decodes to the same characters.
    CXTag tree;
    ASSERT_TRUE(tree.parse("<r><v a=\"1 &amp; 2\">x &amp; y &lt; z &gt; &quot;q&quot;</v><w>&amp;&lt;</w></r>"));
    EXPECT_EQ(tree.findFirstTag("v")->getText(), "x & y < z > \"q\"");
    EXPECT_EQ(tree.findFirstTag("v")->getAttribute("a"), "1 & 2");
    EXPECT_EQ(tree.findFirstTag("w")->getText(), "&<");
}

TEST(XTagParsing, ReadsTheWritersSubsetWithItsTolerances)
{
    struct Case {
        const char* name;
        std::string input;
        std::string compact;
    };
    // Each row pairs an input with the compact rendering of what was read. The names of end tags
    // are not checked against the open element: an end tag closes one level whatever it is called.
    // Blanks are trimmed only at the ends of a text, so "x  y" keeps both inner spaces.
    const std::vector<Case> cases = {
        {"attribute", "<a x=\"1\"/>", "<a x=\"1\"/>"},
        {"attributes and text", "<a x=\"1\" y=\"\">t</a>", "<a x=\"1\" y=\"\">t</a>"},
        {"text trimmed at both ends", "<a>\n\t x  y \r\n</a>", "<a>x  y</a>"},
        {"empty text element", "<a></a>", "<a/>"},
        {"blank text element", "<a>  </a>", "<a/>"},
        {"indented document", "<a>\n\t<b>\n\t\t<c>t</c>\n\t</b>\n</a>\n", "<a><b><c>t</c></b></a>"},
        {"mixed content is dropped", "<a>text<b/>more</a>", "<a><b/></a>"},
        {"end tag of an element never opened climbs one level", "<a><b/></c></a>", "<a><b/></a>"},
        {"several top-level elements", "<a/><b>t</b>\n<c><d/></c>", "<a/><b>t</b><c><d/></c>"},
        {"end tag with a blank", "<a><b>t</b ></a >", "<a><b>t</b></a>"},
        {"blank before the slash gives an empty name", "<a />", "</>"},
        {"blank before the closing bracket", "<a >t</a>", "<a>t</a>"},
        {"the last plain word is the name", "<x a=\"1\" y>t</y>", "<y a=\"1\">t</y>"},
        {"byte-order mark", "\xEF\xBB\xBF<a/>", "<a/>"},
        {"empty text", "", ""},
        {"blank text", " \r\n\t", ""},
        {"two end tags after an empty element", "<a/></x></y>", "<a/>"},
        {"nested elements of one name", "<a><a/></a><b/>", "<a><a/></a><b/>"},
        {"nested text element of its parent's name", "<v><v>x</v></v><w/>", "<v><v>x</v></v><w/>"},
        {"short end tags after a long name", "<p><abcdefgh/></p><x/>", "<p><abcdefgh/></p><x/>"},
        {"three levels of one name", "<n><n><n>t</n></n></n><m/>", "<n><n><n>t</n></n></n><m/>"},
        {"open element ended after an instruction", "<a><?pi?></a><b/>", "<?pi?>\n<a/><b/>"},
        // comments, declarations and text outside the root element
        {"comment before the root", "<?xml version=\"1.0\"?>\n<!-- saved by hand -->\n<a>t</a>",
         "<?xml version=\"1.0\"?>\n<a>t</a>"},
        {"comment holding tags and brackets", "<a><!-- <b>x</b> -> --><c/></a>", "<a><c/></a>"},
        {"comment inside a text", "<a>one <!-- two --> three</a>", "<a>one  three</a>"},
        {"comment after the root", "<a/><!-- end -->\n", "<a/>"},
        {"doctype with an internal subset", "<!DOCTYPE a [<!ENTITY e \"x>y\"><!ELEMENT a ANY>]>\n<a>&e;</a>",
         "<a>&amp;e;</a>"},
        {"doctype with a public id", "<!DOCTYPE a PUBLIC \"-//X//DTD a//EN\" \"a.dtd\"><a/>", "<a/>"},
        {"text before and after the root", "junk<a/>tail\n", "<a/>"},
        {"text after a text element", "<a>t</a>x", "<a>t</a>"},
        {"NUL byte before the root", std::string("\0<a/>", 5), "<a/>"},
        {"half a byte-order mark", "\xEF\xBB<a/>", "<a/>"},
        {"apostrophe and character references", "<a x=\"&apos;&#65;&#x42;\">&#x263A;&#233;&apos;</a>",
         "<a x=\"'AB\">\xE2\x98\xBA\xC3\xA9'</a>"},
        {"references to reserved characters", "<a>&#60;b&#62; &#x26; &#34;</a>", "<a>&lt;b&gt; &amp; &quot;</a>"},
        {"no other entity and no bad reference", "<a>&nbsp;&#xZZ;&#0;&#;</a>", "<a>&amp;nbsp;&amp;#xZZ;&amp;#0;&amp;#;</a>"},
    };
    // A fresh tree for each row keeps header lines and nodes of one input out of the next.
    // Comparing the rendering covers names, nesting, texts and attributes in one string.
    for (const Case& c : cases) {
        CXTag tree;
        EXPECT_TRUE(tree.parse(c.input)) << c.name;
        EXPECT_EQ(compact(tree), c.compact) << c.name;
    }
}

TEST(XTagParsing, AnEndTagAboveTheRootFailsAndKeepsWhatWasRead)
{
    CXTag tree;
    // After an empty top-level element two end tags are still tolerated, as in the table above;
    // the third, </z>, fails. Reading stops there, so <c/> is not in the tree and the count stays
    // at 2.
    EXPECT_FALSE(tree.parse("<a/><b/></x></y></z><c/>"));
    EXPECT_EQ(compact(tree), "<a/><b/>");
    EXPECT_EQ(tree.nodeCount(), 2);
}

TEST(XTagParsing, ParseReplacesTheTreeAndTheHeader)
{
    CXTag tree;
    ASSERT_TRUE(tree.parse("<?h?><a><b/></a>"));
    // The second parse must drop the header line "<?h?>" as well, unlike clear, which keeps it.
    ASSERT_TRUE(tree.parse("<c/>"));
    EXPECT_EQ(compact(tree), "<c/>");
    EXPECT_EQ(tree.findFirstTag("a"), nullptr);
    EXPECT_EQ(tree.nodeCount(), 1);
}

TEST(XTagParsing, WrittenDocumentsReadBackToTheSameTree)
{
    CXTag built;
    buildParameters(built);
    // With 70 letters this text is long enough to get its own line in the indented form, so the
    // round trip also covers the added line breaks.
    built.insertElementAt("note", std::string(70, 'n') + " & <more>", "startup_parameters", true, {{"a", "\"q\""}});
    built.insertElementAt("nested", "", "startup_parameters", true);
    built.insertElementAt("deeper", "", "nested", true);
    // The same attribute name is given twice on purpose: both pairs are kept in order, and a
    // lookup by name returns the first, "v".
    built.insertElementAt("leaf", "x", "deeper", true, {{"k", "v"}, {"k", "w"}});
    const std::string original = compact(built);

    // Both forms must lead back to one tree: the blanks of the indented form lie between elements
    // or at the ends of texts and do not survive parsing.
    for (bool indented : {false, true}) {
        std::string text;
        built.toText(text, indented);
        CXTag back;
        ASSERT_TRUE(back.parse(text)) << indented;
        EXPECT_EQ(compact(back), original) << indented;
        EXPECT_EQ(walk(back.begin()), walk(built.begin())) << indented;
        EXPECT_EQ(back.nodeCount(), built.nodeCount());
        CXTagNode* leaf = back.findFirstTag("leaf");
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->getAttributes(), (XTagAttributes{{"k", "v"}, {"k", "w"}}));
        EXPECT_EQ(leaf->getAttribute("k"), "v");
        EXPECT_EQ(leaf->getAttribute("none"), "");
    }
}

TEST(XTagInsertion, NewElementsGoUnderTheMostRecentParentOfThatName)
{
    CXTag tree;
    tree.insertElementAt("cookie_sets", "", "", true);
    tree.insertElementAt("cookie_set", "", "cookie_sets", true, {{"ID", "1"}});
    // Only the set with ID 1 exists at this point, so "first" lands there. Once ID 2 has been
    // added, the same parent name leads to that one and "second" goes under it.
    tree.insertElementAt("cookie", "first", "cookie_set", true);
    tree.insertElementAt("cookie_set", "", "cookie_sets", true, {{"ID", "2"}});
    tree.insertElementAt("cookie", "second", "cookie_set", true);
    EXPECT_EQ(compact(tree), "<cookie_sets><cookie_set ID=\"1\"><cookie>first</cookie></cookie_set>"
                             "<cookie_set ID=\"2\"><cookie>second</cookie></cookie_set></cookie_sets>");

    // An unknown parent adds nothing.
    EXPECT_TRUE(tree.insertElementAt("x", "", "missing", true).atEnd());
    EXPECT_TRUE(tree.addElement("x", "", "missing", true).atEnd());
    EXPECT_EQ(tree.findFirstTag("x"), nullptr);
    EXPECT_EQ(tree.nodeCount(), 5);

    // As a sibling: after the last node of the parent's chain.
    CXTagIterator sibling = tree.insertElementAt("cookie_set", "", "cookie_set", false, {{"ID", "3"}});
    ASSERT_FALSE(sibling.atEnd());
    EXPECT_EQ(sibling->getParent(), tree.findFirstTag("cookie_sets"));
    EXPECT_EQ(tree.findLastTag("cookie_set"), sibling.node());
}

TEST(XTagInsertion, AnEmptyParentNameMeansTheTopOfTheDocument)
{
    CXTag tree;
    tree.insertElementAt("a", "", "", true);
    tree.insertElementAt("b", "", "", false);  // always a child of the root
    EXPECT_EQ(compact(tree), "<a/><b/>");

    // addElement honours the flag: a sibling of the root is indexed but never rendered.
    CXTagIterator beside = tree.addElement("c", "", "", false);
    ASSERT_FALSE(beside.atEnd());
    EXPECT_EQ(tree.findFirstTag("c"), beside.node());
    EXPECT_EQ(compact(tree), "<a/><b/>");
    tree.addElement("d", "t", "a", true);
    EXPECT_EQ(compact(tree), "<a><d>t</d></a><b/>");
}

TEST(XTagInsertion, InsertElementAddsAtAPosition)
{
    CXTag tree;
    CXTagIterator realms = tree.insertElementAt("realms", "", "", true);
    for (const char* name : {"one", "two"}) {
        // The position and not a name selects the parent here, so each realm receives its own
        // entries although both are called "realm". The iterator to realms stays usable while
        // nodes are added below it.
        CXTagIterator realm = tree.insertElement("realm", "", realms, true);
        tree.insertElement("real_name", name, realm, true);
        tree.insertElement("user_name", "u", realm, true);
    }
    EXPECT_EQ(compact(tree), "<realms><realm><real_name>one</real_name><user_name>u</user_name></realm>"
                             "<realm><real_name>two</real_name><user_name>u</user_name></realm></realms>");
    // The end position is no place to insert at: nothing is added and the end position comes back.
    EXPECT_TRUE(tree.insertElement("x", "", CXTagIterator(), true).atEnd());
}

TEST(XTagFinding, NamesAreFoundInDocumentOrderThroughTheCursor)
{
    CXTag tree;
    ASSERT_TRUE(tree.parse("<r><p>1</p><q><p>2</p></q><P>x</P><p>3</p></r>"));
    std::vector<std::string> texts;
    // The first lookup sets the cursor and each findNextTag moves it on until it returns null. The
    // nested "2" comes between "1" and "3" because matches follow document order and not depth.
    for (CXTagNode* node = tree.findFirstTag("p"); node; node = tree.findNextTag()) texts.push_back(node->getText());
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "2", "3"}));  // names are case-sensitive
    EXPECT_EQ(tree.findNextTag(), nullptr);
    EXPECT_EQ(tree.findLastTag("p")->getText(), "3");
    EXPECT_EQ(tree.findLast("p", nullptr)->getText(), "3");
    EXPECT_EQ(tree.findFirst("p", nullptr)->getText(), "1");

    // A failed search leaves no cursor.
    EXPECT_EQ(tree.findFirstTag("none"), nullptr);
    EXPECT_EQ(tree.findNextTag(), nullptr);
    EXPECT_EQ(tree.findLastTag("none"), nullptr);

    // getTagText moves the cursor to the name it looked up.
    tree.findFirstTag("p");
    std::string text;
    ASSERT_TRUE(tree.getTagText("P", text));
    EXPECT_EQ(text, "x");
    // There is just one P, so null is right; a cursor still on p would have returned "2" here.
    EXPECT_EQ(tree.findNextTag(), nullptr);

    // Elements indexed after the search: the cursor stays on its own name.
    tree.findFirstTag("p");
    // The name "pa" sorts directly behind "p", so a cursor that ran past the end of its own name
    // would pick up "other". The p added last has to be found, which makes the remaining texts 2,
    // 3 and 4.
    tree.insertElementAt("pa", "other", "r", true);
    tree.insertElementAt("p", "4", "r", true);
    texts.clear();
    for (CXTagNode* node = tree.findNextTag(); node; node = tree.findNextTag()) texts.push_back(node->getText());
    EXPECT_EQ(texts, (std::vector<std::string>{"2", "3", "4"}));

    CXTag empty;
    EXPECT_EQ(empty.findLastTag("p"), nullptr);
    EXPECT_EQ(empty.findFirstTag("p"), nullptr);
}

TEST(XTagFinding, ValuesByPositionAndByName)
{
    CXTag tree;
    ASSERT_TRUE(tree.parse("<r><i>42</i><n>-7x</n><l>123456789012</l><d>2.5e1</d><s>abc</s><w> 12 </w></r>"));
    // The starting values of -1 differ from every expected result, so a conversion that yields 0
    // visibly writes its output.
    int i = -1;
    long l = -1;
    double d = -1;
    std::string s;
    struct IntCase {
        const char* name;
        int value;
    };
    // A number is read up to the first character that does not fit: "-7x" gives -7, "2.5e1" gives
    // 2 and "abc" gives 0. The return value is true for all of them, since it tells that the
    // element exists and not that its text is a number.
    for (const IntCase& c : std::vector<IntCase>{{"i", 42}, {"n", -7}, {"s", 0}, {"w", 12}, {"d", 2}}) {
        ASSERT_TRUE(tree.getTagInt(c.name, i)) << c.name;
        EXPECT_EQ(i, c.value) << c.name;
    }
    ASSERT_TRUE(tree.getTagLong("l", l));
    // This value does not fit in 32 bits, so the check needs a 64-bit long.
    EXPECT_EQ(l, 123456789012L);
    ASSERT_TRUE(tree.getTagDouble("d", d));
    EXPECT_DOUBLE_EQ(d, 25.0);
    ASSERT_TRUE(tree.getTagText("s", s));
    EXPECT_EQ(s, "abc");
    ASSERT_TRUE(tree.getDouble(tree.findFirstTag("s"), d));
    EXPECT_EQ(d, 0.0);

    // Missing names and the end position leave the output alone.
    i = 5;
    // The outputs are preset to recognisable values. Because a failed lookup does not touch them,
    // a caller can store a default before asking.
    s = "kept";
    EXPECT_FALSE(tree.getTagInt("missing", i));
    EXPECT_FALSE(tree.getTagText("missing", s));
    EXPECT_FALSE(tree.getLong(CXTagIterator(), l));
    EXPECT_EQ(i, 5);
    EXPECT_EQ(s, "kept");
}

TEST(XTagIterator, WalksNodesInDocumentOrder)
{
    CXTag tree;
    ASSERT_TRUE(tree.parse("<a><b><c/><d>t</d></b><e/></a><f><g/></f>"));
    // A parent comes before its children, and a whole subtree before the next sibling: c and d are
    // visited before e.
    EXPECT_EQ(walk(tree.begin()), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));

    // A walk from inside goes on past the subtree; stopping at the following node walks it.
    CXTagIterator b = tree.findFirstTag("b");
    EXPECT_EQ(walk(b), (std::vector<std::string>{"b", "c", "d", "e", "f", "g"}));
    // The node e is the first one behind the subtree of b, so using it as the stop position limits
    // the walk to b, c and d.
    EXPECT_EQ(walk(b, tree.findFirstTag("e")), (std::vector<std::string>{"b", "c", "d"}));

    CXTagIterator it = tree.begin();
    CXTagIterator old = it++;
    EXPECT_EQ(old->getName(), "a");
    EXPECT_EQ(it->getName(), "b");
    EXPECT_EQ((*++it).getName(), "c");

    CXTagIterator end;
    // Stepping on from the end position is allowed and stays there.
    ++end;
    EXPECT_TRUE(end.atEnd());
    EXPECT_EQ(end, tree.end());
    CXTag empty;
    EXPECT_EQ(empty.begin(), empty.end());
}

TEST(XTagGrafting, InsertXTagCopiesAnotherTreeNextToANamedNode)
{
    CXTag params;
    ASSERT_TRUE(params.parse("<startup_parameters><x>1</x><list><path>p</path></list></startup_parameters><extra/>"));

    CXTag asChild;
    ASSERT_TRUE(asChild.parse("<site_map><nodes/></site_map>"));
    // The source has two top-level elements and both are copied behind the existing child. The
    // returned position is that of the first copy, not of the named node.
    CXTagIterator first = asChild.insertXTag(params, "site_map", true);
    ASSERT_FALSE(first.atEnd());
    EXPECT_EQ(first->getName(), "startup_parameters");
    EXPECT_EQ(compact(asChild), "<site_map><nodes/><startup_parameters><x>1</x><list><path>p</path></list>"
                                "</startup_parameters><extra/></site_map>");
    // The source holds 5 nodes, so the result has 2 + 5 = 7.
    EXPECT_EQ(asChild.nodeCount(), 2 + params.nodeCount());
    // The copies are indexed and independent of the source.
    EXPECT_EQ(asChild.findFirstTag("path")->getParent(), asChild.findFirstTag("list"));
    params.clear();
    EXPECT_EQ(asChild.findFirstTag("x")->getText(), "1");

    CXTag asSibling;
    ASSERT_TRUE(asSibling.parse("<r><a/><b/></r>"));
    CXTag graft;
    ASSERT_TRUE(graft.parse("<g1/><g2/>"));
    ASSERT_FALSE(asSibling.insertXTag(graft, "a", false).atEnd());
    // As siblings the copies go behind the last child of the common parent, not directly behind a,
    // so b stays in front of them.
    EXPECT_EQ(compact(asSibling), "<r><a/><b/><g1/><g2/></r>");

    // Grafting a tree into itself copies it first.
    CXTag self;
    ASSERT_TRUE(self.parse("<a><b/></a>"));
    // The target b lies inside the tree being copied. Copying straight from the live tree would
    // come across the nodes it had just added; with a copy taken first, exactly one further a and
    // b appear.
    ASSERT_FALSE(self.insertXTag(self, "b", true).atEnd());
    EXPECT_EQ(compact(self), "<a><b><a><b/></a></b></a>");

    // Nothing happens without a node of that name or with an empty tree.
    CXTag empty;
    EXPECT_TRUE(asSibling.insertXTag(graft, "missing", true).atEnd());
    EXPECT_TRUE(asSibling.insertXTag(empty, "a", true).atEnd());
    EXPECT_TRUE(empty.insertXTag(graft, "a", true).atEnd());
    EXPECT_EQ(compact(asSibling), "<r><a/><b/><g1/><g2/></r>");
}

TEST(XTagGrafting, ExtractSubtreeReproducesTheSubtree)
{
    CXTag tree;
    ASSERT_TRUE(tree.parse("<cookie_sets><cookie_set ID=\"1\"><cookie type=\"0\"><name>n</name><value>v</value>"
                           "</cookie></cookie_set><cookie_set ID=\"2\"><cookie type=\"1\"><name>m</name>"
                           "</cookie></cookie_set></cookie_sets><after/>"));
    CXTag set;
    // The result is not needed; the call only sets the cursor, so that findNextTag on the next
    // line returns the second set.
    tree.findFirstTag("cookie_set");
    tree.extractSubtree(tree.findNextTag(), set);
    EXPECT_EQ(compact(set), "<cookie_set ID=\"2\"><cookie type=\"1\"><name>m</name></cookie></cookie_set>");
    // The copy ends with the subtree: cookie_set, cookie and name, without the first set or the
    // element after the list.
    EXPECT_EQ(set.nodeCount(), 3);

    // A node that repeats its parent's name inside the subtree does not mislead the copy.
    ASSERT_TRUE(tree.parse("<a><a>inner</a><b/></a>"));
    CXTag copy;
    tree.extractTag("a", copy);
    EXPECT_EQ(compact(copy), "<a><a>inner</a><b/></a>");
    // Placing b under the most recent element named a would put it below the inner one. Its parent
    // has to be the outer a, the first node of the copy.
    EXPECT_EQ(copy.findFirstTag("b")->getParent(), copy.begin().node());

    // Extracting into the tree itself, and the end position, which leaves an empty target.
    ASSERT_TRUE(tree.parse("<r><k><l/></k></r>"));
    // Source and target are one object, so the subtree must be safely copied before the old tree
    // is dropped.
    tree.extractTag("k", tree);
    EXPECT_EQ(compact(tree), "<k><l/></k>");
    // The target still holds the tree from above; an extraction that finds nothing has to empty it
    // and not leave the old content.
    tree.extractTag("missing", copy);
    EXPECT_EQ(compact(copy), "");
}

TEST(XTagCopy, AssignmentCopiesEverything)
{
    CXTag source;
    ASSERT_TRUE(source.parse("<?h?><a x=\"1\"><b>t</b><c/></a>"));
    CXTag copy;
    // The target gets content of its own first, so that the assignment must also remove nodes and
    // name entries that were there before.
    copy.insertElementAt("old", "", "", true);
    copy = source;
    EXPECT_EQ(compact(copy), "<?h?>\n<a x=\"1\"><b>t</b><c/></a>");
    EXPECT_EQ(copy.nodeCount(), 3);
    EXPECT_EQ(copy.findFirstTag("old"), nullptr);
    // Different node addresses show that the copy owns its nodes; clearing the source afterwards
    // must not affect them.
    ASSERT_NE(copy.findFirstTag("b"), source.findFirstTag("b"));
    source.clear();
    EXPECT_EQ(copy.findFirstTag("b")->getText(), "t");

    CXTag constructed(copy);
    CXTag& alias = constructed;
    // The alias names the same object, so an assignment that cleared its target first would lose
    // the tree it was about to copy.
    constructed = alias;  // self-assignment keeps the tree
    EXPECT_EQ(compact(constructed), "<?h?>\n<a x=\"1\"><b>t</b><c/></a>");
}

TEST(XTagFiles, SavedFilesHoldCrLfHeaderLinesAndTheCompactDocument)
{
    testsupport::TempDir dir;
    const std::string path = (dir / "tree.xml").string();

    CXTag tree;
    // The line breaks and tabs between the elements are not part of any text and vanish in the
    // saved file, but the break inside b is kept and written as CR LF. No line break follows the
    // root element.
    ASSERT_TRUE(tree.parse("<?xml version=\"1.0\"?>\n<?second?>\n<a>\n\t<b x=\"&amp;\">line1\nline2</b>\n</a>\n"));
    ASSERT_TRUE(tree.SaveXTagsToFile(path));
    EXPECT_EQ(testsupport::readFile(path),
              "<?xml version=\"1.0\"?>\r\n<?second?>\r\n<a><b x=\"&amp;\">line1\r\nline2</b></a>");

    CXTag back;
    ASSERT_TRUE(back.parseFile(path));
    // Loading turns CR LF back into a single LF, so the text equals the one held before saving.
    EXPECT_EQ(back.findFirstTag("b")->getText(), "line1\nline2");
    EXPECT_EQ(compact(back), compact(tree));

    // A file written elsewhere with CR LF line ends reads like its LF form.
    testsupport::writeFile(dir / "crlf.xml", "<?h?>\r\n<a>\r\n\t<b>t\r\r\nu</b>\r\n</a>\r\n");
    ASSERT_TRUE(back.parseFile((dir / "crlf.xml").string()));
    EXPECT_EQ(compact(back), "<?h?>\n<a><b>t\r\nu</b></a>");

    EXPECT_FALSE(back.parseFile((dir / "missing.xml").string()));
    // Saving does not create missing folders but reports failure.
    EXPECT_FALSE(tree.SaveXTagsToFile((dir / "no-such-folder" / "x.xml").string()));
    testsupport::writeFile(dir / "bad.xml", "<a><b>");
    EXPECT_FALSE(back.parseFile((dir / "bad.xml").string()));
}

TEST(XTagDepth, DeepAndLongTreesNeedNoRecursion)
{
    // With 200000 levels, code that called itself once per level could exhaust the call stack;
    // parsing, rendering, copying, extracting, grafting and destruction all meet this depth.
    constexpr int kCount = 200000;
    std::string deep;
    for (int i = 0; i < kCount; ++i) deep += "<n>";
    deep += "<leaf>t</leaf>";
    for (int i = 0; i < kCount; ++i) deep += "</n>";

    CXTag tree;
    ASSERT_TRUE(tree.parse(deep));
    EXPECT_EQ(tree.nodeCount(), kCount + 1);
    EXPECT_EQ(compact(tree), deep);
    CXTag copy;
    copy = tree;
    CXTag sub;
    // The first n is the outermost one, so the extraction takes in the whole tree, leaf included.
    copy.extractTag("n", sub);
    EXPECT_EQ(sub.nodeCount(), kCount + 1);
    // The leaf holds text, so the grafted nodes would not show in a rendering. Walking the tree
    // counts them instead: twice 200001 nodes.
    ASSERT_FALSE(copy.insertXTag(tree, "leaf", true).atEnd());
    std::size_t walked = 0;
    for (CXTagIterator it = copy.begin(); it != copy.end(); ++it) ++walked;
    EXPECT_EQ(walked, 2u * (kCount + 1));

    CXTag wide;
    wide.insertElementAt("list", "", "", true);
    // Each call appends behind the last child of list. Searching for that child from the first one
    // on every call would make the time grow with the square of the count.
    for (int i = 0; i < kCount; ++i) wide.insertElementAt("path", "p", "list", true);
    EXPECT_EQ(wide.nodeCount(), kCount + 1);
    // Destruction of all of these happens at scope end.
}
