/*
 * Exercises the XML wrappers over libxml2: quoting a value for XPath, deciding which paths may be
 * read, reporting parse errors, leaving external entities alone, and running stylesheets. The
 * stylesheet tests share one path: a sheet is loaded with the Stylesheet purpose, compiled, then
 * run on a separately loaded data document, and the resulting text is compared exactly. The
 * fixture at the end sends that path through two copies of the code in one process, alternating
 * between them.
 */
#include "XmlDocument.h"
#include "XmlSafety.h"
#include "XslStylesheet.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <dlfcn.h>

namespace {

using platform::xml::XmlDocument;
using platform::xml::XmlPurpose;
using platform::xml::XslParameters;
using platform::xml::XslStylesheet;

TEST(XPathStringLiteral, QuotesEveryKindOfValue)
{
    // XPath 1.0 has no escape inside a string literal, so a value holding both kinds of quote has
    // to be joined with concat. The value it's "x" is cut at its apostrophe: 'it', then the
    // apostrophe in double quotes, then 's "x"', and a closing ''. With only one kind of quote,
    // the other kind encloses the value and no concat is needed.
    const struct {
        const char* value;
        const char* literal;
    } cases[] = {
        {"", "''"},
        {"plain", "'plain'"},
        {"it's", "\"it's\""},
        {"say \"hi\"", "'say \"hi\"'"},
        {"it's \"x\"", "concat('it',\"'\",'s \"x\"','')"},
        {"'", "\"'\""},
        {"'\"'", "concat(\"'\",'\"',\"'\",'')"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::xml::XPathStringLiteral(c.value), c.literal) << c.value;
}

TEST(XmlSafety, OnlyLocalPathsAndFileUrlsNameLocalFiles)
{
    // An empty path means that the URL names no local file. The scheme matches in either case, %20
    // becomes a space, and the host may be absent or localhost. A file URL whose path does not
    // start with a slash is turned down, as is a jar URL wrapping a file URL.
    const struct {
        const char* url;
        const char* path;
    } cases[] = {
        {"/t/a.xml", "/t/a.xml"},
        {"rel/a.xml", "rel/a.xml"},
        {"file:///t/a%20b.xml", "/t/a b.xml"},
        {"FILE:///t/a.xml", "/t/a.xml"},
        {"file:/t/a.xml", "/t/a.xml"},
        {"file://localhost/t/a.xml", "/t/a.xml"},
        {"file://host.test/t/a.xml", ""},
        {"file:t/a.xml", ""},
        {"http://127.0.0.1/a.xml", ""},
        {"ftp://h/a.xml", ""},
        {"jar:file:///t/a.xml", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::xml::LocalPathOf(c.url), c.path) << c.url;

    // One file lies inside the folder to be opened for reading and one beside it, so both answers
    // are tested on files that exist.
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "in");
    testsupport::writeFile(dir / "in" / "a.xml", "<a/>");
    testsupport::writeFile(dir / "b.xml", "<b/>");
    // Without a scope even an existing local file may not be read; the same path is allowed once
    // the scope below exists.
    EXPECT_FALSE(platform::xml::ReadAllowed((dir / "in" / "a.xml").string()));
    platform::xml::ReadScope scope((dir / "in").string());
    EXPECT_TRUE(platform::xml::ReadAllowed((dir / "in" / "a.xml").string()));
    EXPECT_TRUE(platform::xml::ReadAllowed("file:" + (dir / "in" / "a.xml").string()));
    // This path starts with the folder's own text but leads to b.xml beside it, so comparing
    // prefixes without resolving the dots would wrongly allow it.
    EXPECT_FALSE(platform::xml::ReadAllowed((dir / "in" / ".." / "b.xml").string()));
    EXPECT_FALSE(platform::xml::ReadAllowed("file:" + (dir / "b.xml").string()));
    // A relative path is not looked up below the scope's folder, although in/a.xml exists there.
    EXPECT_FALSE(platform::xml::ReadAllowed("in/a.xml"));
    // The scope covers what lies in the folder, not the folder itself.
    EXPECT_FALSE(platform::xml::ReadAllowed((dir / "in").string()));
}

// A sheet that prints its parameter shows the literal evaluates back to the exact value.
TEST(XslStylesheet, ParametersArriveAsTheirExactText)
{
    XmlDocument sheet(XmlPurpose::Stylesheet);
    ASSERT_TRUE(sheet.LoadText(R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="text"/><xsl:param name="p"/>
<xsl:template match="/">[<xsl:value-of select="$p"/>]</xsl:template></xsl:stylesheet>)"));
    XmlDocument data;
    ASSERT_TRUE(data.LoadText("<r/>"));
    XslStylesheet style;
    std::string errors;
    ASSERT_TRUE(style.Compile(sheet, errors)) << errors;
    // Each value would go wrong if it were pasted in as an expression: 1+1 would arrive as 2, $p
    // would name a variable, and the empty text would be no expression at all. The brackets in the
    // template make an empty value visible as [].
    for (const std::string value : {"", "a'b\"c", "''\"\"", "1+1", "$p", "Grüße – 日本"}) {
        std::string output;
        // The sheet is compiled once and run for every value, so this also shows that a parameter
        // does not carry over into the next run.
        ASSERT_TRUE(style.Transform(data, {{"p", value}}, output, errors)) << errors;
        EXPECT_EQ(output, "[" + value + "]");
    }
}

TEST(XmlDocument, ReportsLineAndReasonOfAParseError)
{
    XmlDocument doc;
    // A good document comes first so that the failed load after it has something it could destroy.
    ASSERT_TRUE(doc.LoadText("<a>kept</a>"));
    EXPECT_FALSE(doc.LoadText("<a>\n\n<b></a>"));
    EXPECT_EQ(doc.LastError().line, 3);
    EXPECT_FALSE(doc.LastError().reason.empty());
    // The document loaded before stays.
    EXPECT_NE(doc.Xml().find("<a>kept</a>"), std::string::npos);
    EXPECT_FALSE(doc.LoadFile("http://127.0.0.1:9/x.xml"));
    EXPECT_NE(doc.LastError().reason.find("not a local file"), std::string::npos);
    EXPECT_FALSE(doc.LoadFile("/nonexistent/x.xml"));
    EXPECT_EQ(doc.LastError().line, 0);
}

// An external entity in data is never read: the document keeps the reference unexpanded.
TEST(XmlDocument, DataDocumentsReadNoExternalEntity)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "secret.txt", "SECRET");
    XmlDocument doc;
    // The entity points at a file that really exists; with a missing one the test would pass even
    // if entities were read.
    const std::string text = "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + (dir / "secret.txt").string() +
                             "\">]><r>&x;</r>";
    // The load has to succeed: an entity left unexpanded is no parse error.
    ASSERT_TRUE(doc.LoadText(text)) << doc.LastError().reason;
    EXPECT_EQ(doc.Xml().find("SECRET"), std::string::npos);
}

}  // namespace

namespace {

// Whatever encoding a sheet declares, the text is UTF-8 and says so.
TEST(XslStylesheet, OutputIsUtf8WhateverTheSheetDeclares)
{
    // ISO-8859-1 can hold é but not 日, so output that followed the sheet's declaration would
    // differ from these texts. All three methods are covered because each serialises differently:
    // xml adds a declaration, text drops the p element, html writes the element without a
    // declaration.
    const struct {
        const char* output;
        const char* expected;
    } cases[] = {
        {R"(<xsl:output method="xml" encoding="ISO-8859-1"/>)", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<p>é 日</p>\n"},
        {R"(<xsl:output method="text" encoding="ISO-8859-1"/>)", "é 日"},
        {R"(<xsl:output method="html" encoding="ISO-8859-1"/>)", "<p>é 日</p>\n"},
    };
    XmlDocument data;
    ASSERT_TRUE(data.LoadText("<r>é 日</r>"));
    for (const auto& c : cases) {
        XmlDocument sheet(XmlPurpose::Stylesheet);
        ASSERT_TRUE(sheet.LoadText(std::string(R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">)") +
                                   c.output + R"(<xsl:template match="/"><p><xsl:value-of select="r"/></p></xsl:template></xsl:stylesheet>)"));
        XslStylesheet style;
        std::string errors;
        ASSERT_TRUE(style.Compile(sheet, errors)) << errors;
        std::string output;
        ASSERT_TRUE(style.Transform(data, {}, output, errors)) << errors;
        EXPECT_EQ(output, c.expected) << c.output;
    }
}

}  // namespace

namespace {

// A component loaded in-process that links its own copy of this code: whichever copy
// installed libxml2's loader last, each copy's transforms read their sheet's imports, and
// a sheet that reads outside its folder is refused by both.
class SecondCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a transform.
        // RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
        handle = dlopen(XML_SECOND_COPY_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        secondTransform = reinterpret_cast<Transform>(dlsym(handle, "XmlSecondCopyTransform"));
        ASSERT_NE(secondTransform, nullptr);
        std::filesystem::create_directories(dir / "sheets");
        // This sheet and outside.xsl define a template of the same name with different text, so
        // the output tells which of them was imported.
        testsupport::writeFile(dir / "sheets" / "common.xsl", R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template name="common">imported</xsl:template></xsl:stylesheet>)");
        testsupport::writeFile(dir / "outside.xsl", R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template name="common">outside</xsl:template></xsl:stylesheet>)");
        // The two main sheets differ only in their import: common.xsl lies beside them, while
        // ../outside.xsl climbs out of the sheets folder to a file that exists.
        for (const auto& [name, imported] : {std::pair<const char*, const char*> {"main.xsl", "common.xsl"},
                                             {"climbing.xsl", "../outside.xsl"}})
            testsupport::writeFile(dir / "sheets" / name,
                                   std::string(R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:import href=")") + imported + R"("/><xsl:output method="text"/>
<xsl:template match="/">[<xsl:call-template name="common"/>]</xsl:template></xsl:stylesheet>)");
    }
    // The transform of the sheet by one copy: its output, or "failed: " and the errors.
    std::string transform(bool second, const char* name) const
    {
        const std::string sheet = (dir / "sheets" / name).string();
        if (second) {
            char text[4096];
            // The library ends the text with a null even when it cuts it, so the buffer is a valid
            // string for the output and for the errors alike.
            return secondTransform(sheet.c_str(), "<r/>", text, sizeof text) ? text : "failed: " + std::string(text);
        }
        // The same steps as in XmlSecondCopyTransform, run by the test program's own copy.
        XmlDocument document(XmlPurpose::Stylesheet);
        XmlDocument data;
        XslStylesheet style;
        std::string output;
        std::string errors;
        if (!document.LoadFile(sheet))
            return "failed: " + document.LastError().reason;
        if (!data.LoadText("<r/>") || !style.Compile(document, errors) || !style.Transform(data, {}, output, errors))
            return "failed: " + errors;
        return output;
    }

    using Transform = int (*)(const char*, const char*, char*, unsigned long);
    // Never closed, as the program keeps its components: libxml2 may hold its callbacks.
    void* handle = nullptr;
    Transform secondTransform = nullptr;
    testsupport::TempDir dir;
};

TEST_F(SecondCopy, EachCopyReadsItsSheetsImportsAndRefusesWhatLiesOutside)
{
    // The program's copy first, then the component's, then each again: the order in which
    // a view, a report run and a view again use them.
    for (const bool second : {false, true, false, true}) {
        SCOPED_TRACE(second ? "the component's copy" : "the program's copy");
        EXPECT_EQ(transform(second, "main.xsl"), "[imported]");
        const std::string refused = transform(second, "climbing.xsl");
        EXPECT_TRUE(refused.starts_with("failed: ")) << refused;
        // The wording matters: a sheet that failed for another reason, such as a missing import,
        // would also start with "failed: ".
        EXPECT_NE(refused.find("refused to read"), std::string::npos) << refused;
    }
}

}  // namespace
