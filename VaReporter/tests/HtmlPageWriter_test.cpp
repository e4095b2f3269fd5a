// The pages of an HTML report run written by the real transformer, loaded through the class
// registry, with style sheets that echo what they were given: page counts and numbered page
// names, each page kind's parameters, and the names a run counts as its own pages.

#include "HtmlPageWriter.h"

#include "HtmlReportTestSupport.h"

#include "PomviraLib.h"
#include "TestEnvironment.h"
#include "com/ClassRegistry.h"
#include "com/ComPtr.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using htmlreporttest::EchoedValues;

// Checks the page writer from its arithmetic up to the files on disk. The static helpers for page
// counts, numbered names and own page names are called directly with sample values. For the rest,
// the fixture creates the transformer through the class registry and writes style sheets that echo
// their parameters, so a finished page tells which sheet and values produced it. Data must be
// loaded into the transformer before a writer is asked for pages, since the writer gets only the
// transformer, the options and the root page's name.
TEST(HtmlPageCounts, PagesOfRowsAtAGivenNumberPerPage)
{
    struct Case {
        int rows;
        int perPage;
        int pages;
    };
    // Pages are rounded up: 51 rows at 50 need 2, while 100 need exactly 2. No rows, a failed
    // count of -1 and a page size of 0 all give one page, so a report has at least its first page.
    for (const Case& c : {Case {120, 50, 3}, Case {100, 50, 2}, Case {0, 50, 1}, Case {-1, 50, 1}, Case {1, 50, 1},
                          Case {51, 50, 2}, Case {7, 1, 7}, Case {5, 0, 1}})
        EXPECT_EQ(CHtmlPageWriter::PageCount(c.rows, c.perPage), c.pages) << c.rows << " rows at " << c.perPage;

    // Below one problem per page the default number is used, never a division by it.
    HTMLReportOptions options;
    // Only the first pair names its type; the braced ones after it take the same type from it.
    for (const auto& [stored, used] : {std::pair {0, 50}, {-4, 50}, {1, 1}, {75, 75}}) {
        options.problemsPerPage = stored;
        EXPECT_EQ(CHtmlPageWriter::ProblemsPerPage(options), used) << stored;
    }
}

TEST(HtmlPageCounts, NumberedPagesTakeTheNumberBeforeTheLastDot)
{
    // The first page keeps the plain name, so links to a report need not know how many pages it
    // has.
    EXPECT_EQ(CHtmlPageWriter::NumberedPagePath("/srv/rep/broken.html", 1), "/srv/rep/broken.html");
    EXPECT_EQ(CHtmlPageWriter::NumberedPagePath("/srv/rep/broken.html", 2), "/srv/rep/broken2.html");
    // The folder holds a dot too; splitting at the first dot would put the number into "site.v2".
    EXPECT_EQ(CHtmlPageWriter::NumberedPagePath("/srv/site.v2/rep/orphans.html", 12),
              "/srv/site.v2/rep/orphans12.html");
    // A name without a dot comes back unchanged, whatever the page number.
    EXPECT_EQ(CHtmlPageWriter::NumberedPagePath("/srv/rep/none", 3), "/srv/rep/none");
}

TEST(HtmlPageCounts, OwnPageNamesAreTheRunsPagesOnly)
{
    for (const char* own : {"index.html", "problems.html", "sitestats.html", "broken.html", "broken2.html",
                            "broken10.html", "pgswbroken3.html", "vettics.html", "orphans4.html", "permmoved.html",
                            "slowpages99.html"})
        EXPECT_TRUE(CHtmlPageWriter::IsOwnPageName(own, "index.html")) << own;
    // A page number counts only from 2 up, in plain digits without a leading zero, as the writer
    // itself would form it. "summary.html" is foreign here because this run's root page is
    // "index.html".
    for (const char* foreign : {"summary.html", "old.html", "keep.htm", "broken1.html", "broken02.html",
                                "brokenx.html", "broken.htm", "mybroken.html", "broken2.html.bak", "orphans-2.html"})
        EXPECT_FALSE(CHtmlPageWriter::IsOwnPageName(foreign, "index.html")) << foreign;
}

class HtmlPageWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps GoogleTest from running the test body, so no test meets
        // an empty transformer.
        ASSERT_EQ(platform::com::RegisterInprocServer(POMVIRA_LIBRARY), S_OK);
        void* object = nullptr;
        ASSERT_EQ(platform::com::CoCreateInstance("Pomvira.Pomvira", pomvira::IID_IPomvira, &object), S_OK);
        // The object arrives as a void pointer to the interface asked for by IID, so the cast must
        // name that same interface. The ComPtr then holds the reference for the fixture's
        // lifetime.
        transformer = ComPtr<IPomvira>::Adopt(static_cast<IPomvira*>(object));
        htmlreporttest::WriteEchoSheets(templates);
        // A report folder with a "." in a folder name.
        options.reportFolder = (work.path() / "site.v2" / "reports").string();
        fs::create_directories(options.reportFolder);
        options.templatesFolder = templates.string();
    }

    void LoadRows(int rows)
    {
        std::string xml = "<VARLO_report_data><number_of_items>" + std::to_string(rows) + "</number_of_items>";
        for (int row = 0; row < rows; ++row)
            xml += "<report_row><Path>/p" + std::to_string(row) + "</Path></report_row>";
        xml += "</VARLO_report_data>";
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // and fails at its own checks.
        ASSERT_EQ(transformer->LoadXMLData(xml), S_OK);
    }

    fs::path page(const std::string& name) const { return fs::path(options.reportFolder) / name; }

    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir work;
    // Built from work, so it must stay declared after it. Destruction runs the other way round:
    // the transformer goes first and the temporary folder later.
    fs::path templates = work.path() / "template";
    HTMLReportOptions options;
    ComPtr<IPomvira> transformer;
};

TEST_F(HtmlPageWriterTest, APagedReportWritesOnePagePerFiftyRows)
{
    struct Case {
        int rows;
        std::vector<std::string> pages;
    };
    const std::vector<Case> cases = {
        {120, {"broken.html", "broken2.html", "broken3.html"}},
        {100, {"broken.html", "broken2.html"}},
        {0, {"broken.html"}},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty folder: the "broken3.html" of the 120 rows would
        // otherwise fail the check that 100 rows leave no third page.
        fs::remove_all(options.reportFolder);
        fs::create_directories(options.reportFolder);
        LoadRows(c.rows);
        CHtmlPageWriter writer(*transformer, options, "index.html");
        // The row count is passed beside the loaded data, and the paging follows this number.
        writer.WritePaged(HtmlPagedReport::BrokenLinks, c.rows);
        EXPECT_EQ(writer.pagesWritten(), static_cast<int>(c.pages.size()));
        EXPECT_FALSE(writer.rootWritten());
        for (std::size_t number = 1; number <= c.pages.size(); ++number) {
            // A parameter the writer did not pass is echoed as empty text, so at() finds the key
            // and the checks can tell "not given" from a value.
            const auto values = EchoedValues(page(c.pages[number - 1]));
            EXPECT_EQ(values.at("sheet"), "broken.xsl");
            EXPECT_EQ(values.at("rows"), std::to_string(c.rows));  // every page gets all the rows
            EXPECT_EQ(values.at("page_number"), std::to_string(number));
            EXPECT_EQ(values.at("total_num_pages"), std::to_string(c.pages.size()));
            EXPECT_EQ(values.at("num_entries"), "50");
            EXPECT_EQ(values.at("root_report"), "index.html");
            EXPECT_EQ(values.at("time_length"), "25");
            EXPECT_EQ(values.at("num_orphans"), "");  // the counts are the summary's
        }
        EXPECT_FALSE(fs::exists(page("broken" + std::to_string(c.pages.size() + 1) + ".html"))) << c.rows;
    }
}

TEST_F(HtmlPageWriterTest, EachPagedReportHasItsSheetAndFileAndTheRunsSwitches)
{
    // Switched-off reports are still written when asked for: the switches reach the sheets as
    // parameters, and choosing which reports to write is left to the caller.
    options.brokenLinks = 0;
    options.slowPages = 0;
    options.problemsPerPage = 0;  // a value the dialog refuses: the default number is used
    LoadRows(60);
    CHtmlPageWriter writer(*transformer, options, "summary.html");
    const std::vector<std::pair<HtmlPagedReport, std::string>> reports = {
        {HtmlPagedReport::BrokenLinks, "broken"},   {HtmlPagedReport::PagesWithBrokenLinks, "pgswbroken"},
        {HtmlPagedReport::Vettics, "vettics"},      {HtmlPagedReport::Orphans, "orphans"},
        {HtmlPagedReport::PermanentlyMoved, "permmoved"}, {HtmlPagedReport::SlowPages, "slowpages"},
    };
    for (const auto& [report, name] : reports) {
        // At the default 50 per page, 60 rows fill one page and start a second, so the six reports
        // make 12 pages.
        writer.WritePaged(report, 60);
        for (const std::string& file : {name + ".html", name + "2.html"}) {
            const auto values = EchoedValues(page(file));
            EXPECT_EQ(values.at("sheet"), name + ".xsl") << file;
            EXPECT_EQ(values.at("num_entries"), "50");
            EXPECT_EQ(values.at("total_num_pages"), "2");
            EXPECT_EQ(values.at("broken"), "0");
            EXPECT_EQ(values.at("slowpages"), "0");
            EXPECT_EQ(values.at("orphans"), "1");
        }
    }
    EXPECT_EQ(writer.pagesWritten(), 12);
    // A failed count gives one page.
    fs::remove(page("vettics2.html"));
    // The 60 rows are still loaded, so the single page comes from the failed count alone.
    writer.WritePaged(HtmlPagedReport::Vettics, -1);
    EXPECT_EQ(EchoedValues(page("vettics.html")).at("total_num_pages"), "1");
    EXPECT_FALSE(fs::exists(page("vettics2.html")));
}

TEST_F(HtmlPageWriterTest, TheSitePagesGetTheCountsAndTheRootName)
{
    ASSERT_EQ(transformer->LoadXMLData("<VARLO_site_statistics><total>3</total></VARLO_site_statistics>"), S_OK);
    options.orphanFiles = 0;
    CHtmlPageWriter writer(*transformer, options, "index.html");
    // The counts stand in the order orphans, permanently moved, slow pages. The -1 of a failed
    // count must reach the sheet as it is, so that the page can tell it from zero.
    const HtmlRowCounts counts {0, 4, -1};
    writer.WriteSummary(counts);
    writer.WriteProblems(counts);
    writer.WriteSiteStats();
    EXPECT_TRUE(writer.rootWritten());
    EXPECT_EQ(writer.pagesWritten(), 3);

    const auto summary = EchoedValues(page("index.html"));
    EXPECT_EQ(summary.at("sheet"), "summary.xsl");
    EXPECT_EQ(summary.at("root"), "VARLO_site_statistics");
    // The tied side holds std::string references, so the literals are compared as text and not as
    // pointers.
    EXPECT_EQ(std::tie(summary.at("num_orphans"), summary.at("num_permmoved"), summary.at("num_slowpages")),
              std::make_tuple("0", "4", "-1"));
    EXPECT_EQ(summary.at("orphans"), "0");
    EXPECT_EQ(summary.at("broken"), "1");
    // The summary is the root page itself and gets no root name, while the other two pages get one
    // to link back to.
    EXPECT_EQ(summary.at("root_report"), "");
    EXPECT_EQ(summary.at("time_length"), "25");

    const auto problems = EchoedValues(page("problems.html"));
    EXPECT_EQ(problems.at("sheet"), "problems.xsl");
    EXPECT_EQ(problems.at("num_permmoved"), "4");
    EXPECT_EQ(problems.at("orphans"), "0");
    EXPECT_EQ(problems.at("root_report"), "index.html");

    const auto stats = EchoedValues(page("sitestats.html"));
    EXPECT_EQ(stats.at("sheet"), "sitestats.xsl");
    EXPECT_EQ(stats.at("root_report"), "index.html");
    // The statistics page is given neither the counts nor the report switches, only the root name
    // and the time length.
    EXPECT_EQ(stats.at("num_orphans"), "");
    EXPECT_EQ(stats.at("broken"), "");
    EXPECT_EQ(stats.at("time_length"), "25");
}

TEST_F(HtmlPageWriterTest, AMissingSheetLeavesOnlyItsPageOut)
{
    fs::remove(templates / "problems.xsl");
    ASSERT_EQ(transformer->LoadXMLData("<VARLO_site_statistics/>"), S_OK);
    CHtmlPageWriter writer(*transformer, options, "summary.html");
    // The empty braces build a default HtmlRowCounts; the counts do not matter to this test.
    writer.WriteSummary({});
    writer.WriteProblems({});
    writer.WriteSiteStats();
    EXPECT_TRUE(fs::exists(page("summary.html")));
    EXPECT_FALSE(fs::exists(page("problems.html")));
    EXPECT_TRUE(fs::exists(page("sitestats.html")));
    // The page without a sheet is not counted, and the one after it is still written: a failure
    // must not end the run.
    EXPECT_EQ(writer.pagesWritten(), 2);

    // A root page that cannot be written is not counted as written.
    options.reportFolder = (work.path() / "missing").string();
    // A new writer starts with its own count and root flag, so the summary written above cannot
    // show through. It does not create the missing folder, which makes the write fail.
    CHtmlPageWriter nowhere(*transformer, options, "summary.html");
    nowhere.WriteSummary({});
    EXPECT_FALSE(nowhere.rootWritten());
    EXPECT_EQ(nowhere.pagesWritten(), 0);
}

}  // namespace
