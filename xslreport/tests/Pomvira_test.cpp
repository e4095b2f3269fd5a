// The transformer object: loading, parameters, transforms to a buffer and to files, and
// the failures and their log lines.

#include "PomviraFixture.h"

#include <thread>

namespace {

using namespace pomvira_test;

// title has no default and comes out empty when not set. The inner quotes make count's default the
// string none; without them it would select elements of that name. With indent="no" the output can
// be compared byte for byte.
const std::string kReportSheet = XslSheet(
    R"(<xsl:param name="title"/><xsl:param name="count" select="'none'"/>
<xsl:template match="/"><html><body><h1><xsl:value-of select="$title"/></h1><p><xsl:value-of select="$count"/></p>
<ul><xsl:for-each select="report/row"><li><xsl:value-of select="."/></li></xsl:for-each></ul></body></html></xsl:template>)",
    R"(<xsl:output method="html" indent="no"/>)");

// Holds text beyond ASCII as well as escaped markup characters, which the HTML output has to
// escape again.
const std::string kReportData = "<report><row>Café</row><row>a &lt;b&gt; &amp; 日本</row></report>";

// What the sheet makes of the data with the given title and count, byte for byte.
std::string ReportBytes(const std::string& title, const std::string& count)
{
    // The line breaks between the sheet's elements are whitespace-only text, which XSLT strips, so
    // none appear here; the final newline is part of the HTML output.
    return "<html><body><h1>" + title + "</h1><p>" + count +
           "</p><ul><li>Café</li><li>a &lt;b&gt; &amp; 日本</li></ul></body></html>\n";
}

// Gives each test a new object, constructed directly and not through the class registry.
class PomviraObject : public PomviraTest {
protected:
    // Leaves the object ready to transform, with no parameter set. It returns void because the
    // ASSERT macros require that.
    void LoadReport()
    {
        ASSERT_EQ(pomvira->LoadXMLData(kReportData), S_OK);
        ASSERT_EQ(pomvira->LoadXSLFile(VARIANT(Sheet("report.xsl", kReportSheet))), S_OK);
    }
    ComPtr<IPomvira> pomvira = ComPtr<IPomvira>::Adopt(new CPomvira());
};

TEST_F(PomviraObject, ParametersReachTheOutputAndEachFileHoldsExactlyItsTransform)
{
    LoadReport();
    // The value holds both kinds of quote, and no XPath 1.0 string literal can hold both. It
    // arrives intact only if it is passed as a plain string and not as a quoted expression.
    ASSERT_EQ(pomvira->AddXSLParameter("title", VARIANT(BSTR("Übersicht \"alle\" l'été"))), S_OK);
    // A number is accepted as well and reaches the sheet as its decimal text, 42.
    ASSERT_EQ(pomvira->AddXSLParameter("count", VARIANT(std::int32_t(42))), S_OK);
    ASSERT_EQ(pomvira->TransformToFile(Out("one.htm")), S_OK);
    // A second transform with nothing loaded again: the compiled sheet and the parameters outlast
    // the first.
    ASSERT_EQ(pomvira->TransformToFile(Out("two.htm")), S_OK);
    const std::string expected = ReportBytes("Übersicht \"alle\" l'été", "42");
    EXPECT_EQ(testsupport::readFile(Out("one.htm")), expected);
    EXPECT_EQ(testsupport::readFile(Out("two.htm")), expected);
    // The traced length counts the UTF-8 bytes written.
    EXPECT_EQ(std::filesystem::file_size(Out("one.htm")), expected.size());

    // A new value reaches the next file only; a removed one is empty, not its default.
    ASSERT_EQ(pomvira->AddXSLParameter("title", VARIANT(BSTR("Second"))), S_OK);
    ASSERT_EQ(pomvira->RemoveXSLParameter("count"), S_OK);
    ASSERT_EQ(pomvira->TransformToFile(Out("two.htm")), S_OK);
    EXPECT_EQ(testsupport::readFile(Out("two.htm")), ReportBytes("Second", ""));
    EXPECT_EQ(testsupport::readFile(Out("one.htm")), expected);

    VARIANT buffer;
    ASSERT_EQ(pomvira->TransformToBuffer(&buffer), S_OK);
    EXPECT_EQ(VariantText(buffer), ReportBytes("Second", ""));
}

// Parameters belong to the compiled sheet, not to the data, so loading new data keeps them. title
// stays T across both loads, while count was never set and keeps its default.
TEST_F(PomviraObject, NewDataKeepsTheProcessorAndItsParameters)
{
    LoadReport();
    ASSERT_EQ(pomvira->AddXSLParameter("title", VARIANT(BSTR("T"))), S_OK);
    ASSERT_EQ(pomvira->LoadXMLData("<report><row>Café</row><row>a &lt;b&gt; &amp; 日本</row></report>"), S_OK);
    VARIANT buffer;
    ASSERT_EQ(pomvira->TransformToBuffer(&buffer), S_OK);
    EXPECT_EQ(VariantText(buffer), ReportBytes("T", "none"));
    ASSERT_EQ(pomvira->LoadXMLData("<report/>"), S_OK);
    ASSERT_EQ(pomvira->TransformToBuffer(&buffer), S_OK);
    EXPECT_NE(VariantText(buffer).find("<h1>T</h1>"), std::string::npos);
    // The same buffer is used again, so this also shows that the earlier output was replaced and
    // not added to.
    EXPECT_EQ(VariantText(buffer).find("Café"), std::string::npos);
}

TEST_F(PomviraObject, AnEmptyOutputMakesAnEmptyFileAndFilesAreOverwritten)
{
    testsupport::writeFile(Out("empty.htm"), "old content that must go");
    ASSERT_EQ(pomvira->LoadXMLData("<r/>"), S_OK);
    // The template matches the root and writes nothing. An empty result counts as success and
    // still has to replace the old content.
    ASSERT_EQ(pomvira->LoadXSLData(XslSheet("<xsl:template match=\"/\"/>")), S_OK);
    ASSERT_EQ(pomvira->TransformToFile(Out("empty.htm")), S_OK);
    EXPECT_EQ(std::filesystem::file_size(Out("empty.htm")), 0u);

    ASSERT_EQ(pomvira->LoadXSLData(XslSheet("<xsl:template match=\"/\">short</xsl:template>")), S_OK);
    // The old text has 22 bytes and the new one 5, so without truncation the last 17 would remain
    // behind "short".
    testsupport::writeFile(Out("short.htm"), "a much longer old text");
    ASSERT_EQ(pomvira->TransformToFile(Out("short.htm")), S_OK);
    EXPECT_EQ(testsupport::readFile(Out("short.htm")), "short");
}

TEST_F(PomviraObject, GenerateReportLoadsTransformsAndWrites)
{
    const BSTR sheet = Sheet("report.xsl", kReportSheet);
    const BSTR data = kReportData;
    VARIANT output;
    ASSERT_EQ(pomvira->GenerateReport(&data, &sheet, &output, 0), S_OK);
    // No parameter was set, so title is empty and count takes the sheet's default.
    EXPECT_EQ(VariantText(output), ReportBytes("", "none"));
    const BSTR file = Out("generated.htm");
    ASSERT_EQ(pomvira->GenerateReportToFile(&data, &sheet, &file, 0), S_OK);
    EXPECT_EQ(testsupport::readFile(file), ReportBytes("", "none"));
    // Parameters added before are gone with the processor that GenerateReport replaced.
    ASSERT_EQ(pomvira->AddXSLParameter("title", VARIANT(BSTR("x"))), S_OK);
    ASSERT_EQ(pomvira->GenerateReport(&data, &sheet, &output, 0), S_OK);
    EXPECT_EQ(VariantText(output), ReportBytes("", "none"));
}

TEST_F(PomviraObject, GetXmlAndGetXslAnswerTheLoadedDocuments)
{
    BSTR text = "unchanged";
    // With no data loaded the call still succeeds and overwrites the caller's text with an empty
    // one.
    ASSERT_EQ(pomvira->GetXML(&text), S_OK);
    EXPECT_EQ(text, "");
    LoadReport();
    ASSERT_EQ(pomvira->GetXML(&text), S_OK);
    // Looks for a fragment only, so the test does not depend on how the document is laid out when
    // written back as text.
    EXPECT_NE(text.find("<row>Café</row>"), std::string::npos) << text;
    ASSERT_EQ(pomvira->GetXSL(&text), S_OK);
    EXPECT_NE(text.find("xsl:param name=\"title\""), std::string::npos) << text;
    EXPECT_EQ(pomvira->GetXML(nullptr), E_POINTER);
}

TEST_F(PomviraObject, CallsOutOfOrderFailAndLeaveTheDocumentsAsTheyWere)
{
    ASSERT_EQ(pomvira->LoadXMLData("<keep>me</keep>"), S_OK);
    // No style sheet yet: nothing to transform with, and no file appears.
    EXPECT_EQ(pomvira->TransformToFile(Out("none.htm")), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(Out("none.htm")));
    // Parameters are kept in the processor, which exists only once a sheet has compiled; until
    // then adding and removing both fail.
    EXPECT_EQ(pomvira->AddXSLParameter("p", VARIANT(BSTR("v"))), E_FAIL);
    EXPECT_EQ(pomvira->RemoveXSLParameter("p"), E_FAIL);

    const BSTR sheet = Sheet("report.xsl", kReportSheet);
    VARIANT output;
    EXPECT_EQ(pomvira->GenerateReport(nullptr, &sheet, &output, 0), E_INVALIDARG);
    // The first argument is a file path and not XML. Loading it would end in a parse error, so
    // E_INVALIDARG shows that both pointers are checked before anything is loaded.
    EXPECT_EQ(pomvira->GenerateReport(&sheet, nullptr, &output, 0), E_INVALIDARG);
    BSTR text;
    ASSERT_EQ(pomvira->GetXML(&text), S_OK);
    // The rejected calls left the data document alone.
    EXPECT_NE(text.find("<keep>me</keep>"), std::string::npos);
    EXPECT_NE(Log().find("CPomvira::GenerateHTMLReport invalid argument to routine."), std::string::npos) << Log();

    // A missing sheet leaves no processor behind.
    ASSERT_EQ(pomvira->LoadXSLFile(VARIANT(Sheet("ok.xsl", kReportSheet))), S_OK);
    // The processor is reset before the new sheet is loaded, so a failed load also drops the sheet
    // that worked before, and the next AddXSLParameter fails.
    EXPECT_EQ(pomvira->LoadXSLFile(VARIANT(Out("Template/missing.xsl"))), E_FAIL);
    EXPECT_EQ(pomvira->AddXSLParameter("title", VARIANT(BSTR("v"))), E_FAIL);
    EXPECT_NE(Log().find("CPomvira Parsing Error\nLine: 0\nReason: cannot open"), std::string::npos) << Log();
}

TEST_F(PomviraObject, ParseErrorsLogLineAndReason)
{
    std::string data = "<report>\n";
    for (int line = 2; line < 12; ++line)
        data += "<row/>\n";
    data += "<row></report>\n";
    EXPECT_EQ(pomvira->LoadXMLData(data), E_FAIL);
    const std::string log = Log();
    // The pattern stops after "Reason: ", which leaves the parser's own wording open.
    const std::size_t at = log.find("CPomvira Parsing Error\nLine: 12\nReason: ");
    ASSERT_NE(at, std::string::npos) << log;

    // A well-formed document that is no style sheet is refused by the template.
    EXPECT_EQ(pomvira->LoadXSLData("<not-a-sheet/>"), E_FAIL);
    // 80004005 is E_FAIL in hexadecimal. The text parsed, so the failure comes from compiling it
    // and is logged in the ComErrorText form, not as a parsing error with a line.
    EXPECT_NE(Log().find("Code = 80004005\nCode meaning = Unspecified error\nSource = libxslt\nDescription = "),
              std::string::npos)
        << Log();
    EXPECT_EQ(pomvira->AddXSLParameter("p", VARIANT(BSTR("v"))), E_FAIL);
}

TEST_F(PomviraObject, AnOutputFileThatCannotBeMadeFailsWithItsLogLines)
{
    LoadReport();
    // Missing folders are not created for the output file; the call fails and the log names the
    // path.
    EXPECT_EQ(pomvira->TransformToFile(Out("no/such/folder/x.htm")), E_FAIL);
    EXPECT_NE(Log().find("Unable to create output HTML file '" + Out("no/such/folder/x.htm") + "'"), std::string::npos);
    const BSTR data = kReportData;
    const BSTR sheet = Sheet("report.xsl", kReportSheet);
    const BSTR file = Out("no/such/folder/y.htm");
    EXPECT_EQ(pomvira->GenerateReportToFile(&data, &sheet, &file, 0), E_FAIL);
    // The outer call adds a line of its own with the code it got from the failed save.
    EXPECT_NE(Log().find("CPomvira::GenerateReportToFile SaveToFile failed with hr=80004005H"), std::string::npos)
        << Log();
    // A full device: the short write is reported, not taken for success.
    if (std::filesystem::exists("/dev/full")) {
        // This Linux device can be opened like a file, but writing to it fails for lack of space,
        // so the error appears only after the file was opened.
        EXPECT_EQ(pomvira->TransformToFile("/dev/full"), E_FAIL);
        EXPECT_NE(Log().find("error writing"), std::string::npos) << Log();
    }
}

// Two objects on two threads each use their own compiled sheet.
TEST_F(PomviraObject, ObjectsOnSeparateThreadsTransformIndependently)
{
    // Written once before the threads start, so both of them only read the file.
    const std::string sheet = Sheet("report.xsl", kReportSheet);
    // Each thread makes its own object, since one instance serves one caller at a time. If loading
    // fails, result stays empty and the comparison after the joins fails.
    auto run = [&](const std::string& title, std::string& result) {
        ComPtr<IPomvira> own = ComPtr<IPomvira>::Adopt(new CPomvira());
        if (own->LoadXMLData(kReportData) != S_OK || own->LoadXSLFile(VARIANT(sheet)) != S_OK ||
            own->AddXSLParameter("title", VARIANT(title)) != S_OK)
            return;
        // Repeating the transform gives the two threads many chances to overlap.
        for (int i = 0; i < 50; ++i) {
            VARIANT buffer;
            if (own->TransformToBuffer(&buffer) != S_OK)
                return;
            result = VariantText(buffer);
        }
    };
    std::string first;
    std::string second;
    // std::thread copies its arguments, so std::ref is needed for the result to reach the local
    // string.
    std::thread a(run, "A", std::ref(first));
    std::thread b(run, "B", std::ref(second));
    // Both joins come before the strings are read; until then the threads may still be writing
    // them.
    a.join();
    b.join();
    EXPECT_EQ(first, ReportBytes("A", "none"));
    EXPECT_EQ(second, ReportBytes("B", "none"));
}

}  // namespace
