// The template report writer without an engine: the page-cell texts of the paged set, the
// switched sections of the summaries and the files it reads and writes.

#include "HTMLReportOptions.h"
#include "HTMLReporter.h"
#include "Reporter.h"

#include "Error.h"
#include "TestEnvironment.h"
#include "framework/FileException.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Exercises the template writer in two layers: static text helpers, run over tables of input and
// expected output, and the file handling of a writer whose reporter is bound to no engine. For the
// second layer the fixture points the options into a temporary folder and sets a mix of switches,
// which decide the sections a summary keeps. It creates the report folder but not the templates
// folder, so calls that need a shipped template take their failure path.
TEST(HTMLReporterTexts, PageAddressesBecomeHrefs)
{
    const struct {
        const char* address;
        const char* href;
    } cases[] = {
        {"", "??"},
        {"page.htm", "page.htm"},
        {"/docs/a.htm", "/docs/a.htm"},
        {"host/it's \"new\".htm", "/it%27s %22new%22.htm"},
        {"//server/share/a.htm", "/server/share/a.htm"},
        {"http://example.test/a.htm", "/example.test/a.htm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CHTMLReporter::CreateHTMLText(c.address), c.href) << c.address;
}

TEST(HTMLReporterTexts, LongPathsLoseTheirFirstFolders)
{
    // The width is a goal, not a bound, because the last part of the path is kept whole: the third
    // case asks for 12 and gets 14, three dots and the 11 characters of "/cccccc.htm". The second
    // fits, with 19 of 20.
    const struct {
        const char* text;
        std::size_t width;
        const char* shortened;
    } cases[] = {
        {"/short/path.htm", 55, "/short/path.htm"},
        {"http://host/one/two/three/four.htm", 20, "http://.../four.htm"},
        {"/aaaaaa/bbbbbb/cccccc.htm", 12, ".../cccccc.htm"},
        // no "/" at position 5 or later: nothing to cut
        {"/abc/defghijklmnopqrstuvwxyz", 10, "/abc/defghijklmnopqrstuvwxyz"},
        {"Owner: somebody/docs/reports/2024/index.htm", 30, "Owner: somebody.../index.htm"},
        // multi-byte names are cut only at a "/"
        {"/d\xC3\xA9j\xC3\xA0/\xE6\x97\xA5\xE6\x9C\xAC/file.htm", 12, ".../file.htm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CHTMLReporter::ShortenPath(c.text, c.width), c.shortened) << c.text;
    EXPECT_EQ(CHTMLReporter::ReportBaseName("pageswbroken.htm"), "pageswbroken");
}

class UnboundWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        options.reportFolder = (work.path() / "out").string();
        options.templatesFolder = (work.path() / "templates").string();
        options.brokenLinks = 1;
        options.slowPages = 0;
        options.pagesWithBrokenLinks = 1;
        options.failedVettics = 0;
        options.permanentlyMovedPages = 0;
        options.orphanFiles = 1;
        // The writer does not make this folder for ordinary pages; without it WriteReportFile
        // throws, as a test below shows.
        fs::create_directories(work.path() / "out");
    }
    // The raw pointer frees nothing by itself. The writers are locals of the test bodies, so they
    // are gone before the reporter is released.
    void TearDown() override { reporter->Release(); }

    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir work;
    CReporter* reporter = new CReporter();
    HTMLReportOptions options;
};

TEST_F(UnboundWriter, SummarySectionsStayOnlyForReportsSwitchedOn)
{
    CHTMLReporter writer(reporter, &options);
    CError status;
    std::string text = "A<DOBROKEN>[broken]</DOBROKEN>B<DOSLOW>[slow]</DOSLOW>C<DOORPHANFILES>[orphans]"
                       "</DOORPHANFILES>D<DOVETTIC></DOVETTIC>E<DOPERMMOVED>[moved]";
    // With false the summary works on the passed text in place and writes no file. The slow
    // section goes with its content, while the broken links and orphans sections lose only their
    // tags.
    writer.GenerateExecutiveSummary(status, text, false);
    // a section without its closing tag loses its opening tag and keeps the rest
    EXPECT_EQ(text, "A[broken]BC[orphans]DE[moved]");
    EXPECT_FALSE(fs::exists(work.path() / "out" / "summary.htm"));

    // The older set's pages read their own templates; a missing one is a file error.
    std::string own;
    writer.GenerateExecutiveSummary(status, own, true);
    EXPECT_EQ(status.code_of(), 6);
    EXPECT_FALSE(fs::exists(work.path() / "out" / "summary.htm"));
}

TEST_F(UnboundWriter, TemplatesAreReadWholeAndReportsWrittenIntoTheReportFolder)
{
    CHTMLReporter writer(reporter, &options);
    const fs::path templ = work.path() / "t.htm";
    // The explicit length of 5 carries the zero byte and the line ending into the file; built from
    // the bare literal, the string would end after "a".
    testsupport::writeFile(templ, std::string("a\0b\r\n", 5));
    // The old content shows both outcomes: a successful read replaces it, a failed one leaves it
    // untouched.
    std::string text = "kept";
    EXPECT_TRUE(CHTMLReporter::ReadTemplate(templ.string(), text));
    EXPECT_EQ(text, std::string("a\0b\r\n", 5));
    text = "kept";
    EXPECT_FALSE(CHTMLReporter::ReadTemplate((work.path() / "missing.htm").string(), text));
    // A folder exists but is no template, so existence alone must not count as success.
    EXPECT_FALSE(CHTMLReporter::ReadTemplate(work.path().string(), text));
    EXPECT_EQ(text, "kept");

    writer.WriteReportFile("<p>one</p>", "page.htm");
    EXPECT_EQ(testsupport::readFile(work.path() / "out" / "page.htm"), "<p>one</p>");
    writer.SetReportFolder((work.path() / "missing").string() + "/");
    EXPECT_THROW(writer.WriteReportFile("x", "page.htm"), CFileException);
}

TEST_F(UnboundWriter, TheSentinelReportNeedsItsTemplateAndABoundReporter)
{
    // Unbound: nothing to report on.
    std::int32_t pages = -3;
    EXPECT_EQ(reporter->DoSentinelReport(options.templatesFolder, (work.path() / "s.htm").string(), "", pages),
              E_FAIL);
    // No page count is negative, so finding -3 again shows that the failed call left the output
    // alone.
    EXPECT_EQ(pages, -3);
    EXPECT_FALSE(fs::exists(work.path() / "s.htm"));

    // The writer itself: no template, no file; the target's folders are made first.
    CHTMLReporter writer(reporter, &options);
    const fs::path target = work.path() / "a" / "b" / "s.htm";
    // The result 0 goes with folders that were made and a file that was not: the target's folders
    // stay behind even when the template is missing.
    EXPECT_EQ(writer.GenerateSentinelReport(options.templatesFolder, target.string(), ""), 0);
    EXPECT_TRUE(fs::is_directory(target.parent_path()));
    EXPECT_FALSE(fs::exists(target));
}

}  // namespace
