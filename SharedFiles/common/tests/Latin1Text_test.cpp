// XML texts declared ISO-8859-1: UTF-8 written one byte per Latin-1 character with character
// references for the rest, and read back as UTF-8; files written in UTF-8 under the Latin-1
// declaration are recognised; a scan plan the scanner reads comes back as it was written.

#include "Latin1Text.h"
#include "StartupParameters.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(Latin1Text, Utf8BecomesLatin1BytesOrCharacterReferences)
{
    struct Case {
        std::string utf8;
        std::string latin1;
        bool back;  // Utf8FromLatin1 gives the text back (the references stay for the XML reader)
    };
    const Case cases[] = {
        {"plain <a href=\"x\">", "plain <a href=\"x\">", true},
        {"bücher straße ÿ", "b\xFC" "cher stra\xDF" "e \xFF", true},
        {"€ 日本", "&#8364; &#26085;&#26412;", false},
        {"\xF0\x9F\x98\x80", "&#128512;", false},  // beyond the basic plane
        {"a\xE9z", "a\xE9z", false},                  // not UTF-8: the byte stays
        {"", "", true},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(Latin1XmlFromUtf8(row.utf8), row.latin1) << row.utf8;
        if (row.back) {
            EXPECT_EQ(Utf8FromLatin1(row.latin1), row.utf8) << row.utf8;
        }
    }
}

TEST(Latin1Text, AFileIsTranscodedOnlyWhenItsDeclarationNamesLatin1AndItIsNotUtf8)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    const std::string latinDeclaration = "<?xml version=\"1.0\" encoding=\"ISO8859-1\"?>\n";
    const Case cases[] = {
        {"Latin-1", latinDeclaration + "<a>b\xFC" "cher</a>", latinDeclaration + "<a>bücher</a>"},
        {"other spelling", "<?xml version='1.0' encoding='iso-8859-1'?><a>\xE9</a>", "<?xml version='1.0' encoding='iso-8859-1'?><a>é</a>"},
        {"UTF-8 under a Latin-1 declaration", latinDeclaration + "<a>bücher</a>", latinDeclaration + "<a>bücher</a>"},
        {"ASCII under a Latin-1 declaration", latinDeclaration + "<a>b</a>", latinDeclaration + "<a>b</a>"},
        {"declared UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xE9</a>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xE9</a>"},
        {"no declaration", "<a>bücher</a>", "<a>bücher</a>"},
    };
    for (const Case& row : cases)
        EXPECT_EQ(Utf8FromXmlFileText(row.bytes), row.expected) << row.name;
}

TEST(Latin1Text, TheScannerReadsALatin1ScanPlanAsItsTextsWere)
{
    testsupport::IsolatedEnvironment environment;
    const auto path = environment.root() / "Plan.spln";
    std::ofstream(path, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"ISO8859-1\"?>\n<SPLN><startup_parameters>"
           "<start_URI>http://b\xFC" "cher.test/&#8364;.html</start_URI></startup_parameters></SPLN>";
    TStartupParameters read;
    ASSERT_TRUE(read.ReadFile(path.string()));
    EXPECT_EQ(read.start_URI, "http://bücher.test/€.html");
}

}  // namespace
