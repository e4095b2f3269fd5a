// Malformed input: every case is parsed from a heap buffer of exactly its size, so that a
// read past the end shows under AddressSanitizer.

#include <gtest/gtest.h>

#include "XTag.h"

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Parses a copy of text held in a buffer with nothing behind it; the tree is rendered
// afterwards (whatever was read before a fault stays in it and must render).
bool parseExact(CXTag& tree, std::string_view text)
{
    auto buffer = std::make_unique<char[]>(text.size());
    if (!text.empty()) std::memcpy(buffer.get(), text.data(), text.size());
    const bool ok = tree.parse(std::string_view(buffer.get(), text.size()));
    std::string rendered;
    tree.toText(rendered, false);
    tree.toText(rendered, true);
    return ok;
}

const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string kSample =
    kHeader +
    "\n<startup_parameters version=\"2.0\">"
    "<start_URI>http://example.test/a?b=1&amp;c=&quot;2&quot;</start_URI>"
    "<exclude_paths><path>/x</path><path/></exclude_paths>"
    "<realms><realm><real_name>r &lt;1&gt;</real_name><password>VARLO_EP00ff</password></realm></realms>"
    "<quintor><quintor_entry key=\"k\"><quintor_path method=\"GET\">/p</quintor_path></quintor_entry></quintor>"
    "<empty></empty>\n\t<long_text_element_name>\n\t\t" +
    std::string(40, 't') +
    "\n\t</long_text_element_name>\n</startup_parameters>";

}  // namespace

TEST(XTagMalformed, TheSampleParses)
{
    CXTag tree;
    ASSERT_TRUE(parseExact(tree, kSample));
    EXPECT_EQ(tree.findFirstTag("real_name")->getText(), "r <1>");
    EXPECT_EQ(tree.findFirstTag("long_text_element_name")->getText(), std::string(40, 't'));
    EXPECT_EQ(tree.findFirstTag("quintor_path")->getAttribute("method"), "GET");
}

TEST(XTagMalformed, EveryTruncationOfADocumentFails)
{
    // Only the empty text and the header alone (with or without its line break) are whole
    // documents; every other prefix ends inside a tag, a text or an open element.
    for (std::size_t length = 0; length < kSample.size(); ++length) {
        const bool whole = length == 0 || length == kHeader.size() || length == kHeader.size() + 1;
        CXTag tree;
        EXPECT_EQ(parseExact(tree, std::string_view(kSample).substr(0, length)), whole) << "length " << length;
    }
}

TEST(XTagMalformed, UnbalancedAndBrokenDocumentsFail)
{
    const std::vector<std::string> cases = {
        // elements left open
        "<a>", "<a><b>", "<a><b></b>", "<a><b/>", "<a><b>t</b>", "<a><a/></a", "<n><n><n/></n>",
        // end tags above the document
        "</abcdef>", "<a/></x></y></z>", "<a></a></b></c></d>", "<a>t</a></b></abcdef>",
        // tags, attribute values and texts cut short
        "<", "<a", "<a x=\"1/>", "<a x=>", "<a x=\"", "<a x=\"1\" y=\"2>", "<a>text", "<a>text<", "<?xml",
        "<a><b x=\"1>2\"/></a>",
        // comments and declarations cut short, text and no element
        "<!-- a", "<a><!-- b --</a>", "<a>t<!--</a>", "<!DOCTYPE a [<!ENTITY x \"y\">", "<!", "junk", "<!-- c -->junk",
    };
    for (const std::string& input : cases) {
        CXTag tree;
        EXPECT_FALSE(parseExact(tree, input)) << input;
    }
}

TEST(XTagMalformed, RandomBytesAreReadOnlyWhenTheyHoldAnElement)
{
    // Text outside the elements is skipped, so random bytes around a well-formed element
    // make a document; bytes without any element never do.
    std::mt19937 random(20240517);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> length(1, 400);
    int refused = 0;
    for (int sample = 0; sample < 3000; ++sample) {
        std::string input(length(random), '\0');
        for (char& c : input) c = static_cast<char>(byte(random));
        CXTag tree;
        if (parseExact(tree, input))
            EXPECT_GT(tree.nodeCount(), 0) << "sample " << sample;
        else
            ++refused;
    }
    EXPECT_GT(refused, 2900);
}

TEST(XTagMalformed, RandomTagSoupNeverReadsOutOfBounds)
{
    // Built from the characters the reader looks at, so that every branch of it is taken;
    // such texts may or may not be documents, but any tree read must render and copy.
    const std::string alphabet = "<<<>>>//==\"\"\"  ab?&;\n!";
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> length(1, 120);
    for (int sample = 0; sample < 20000; ++sample) {
        std::string input(length(random), '\0');
        for (char& c : input) c = alphabet[pick(random)];
        CXTag tree;
        (void)parseExact(tree, input);
        CXTag copy;
        copy = tree;
        CXTag sub;
        copy.extractTag("a", sub);
        std::size_t walked = 0;
        for (CXTagIterator it = copy.begin(); it != copy.end(); ++it) ++walked;
        EXPECT_LE(walked, static_cast<std::size_t>(copy.nodeCount())) << input;
    }
}
