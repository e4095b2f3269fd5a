// The Reports and Recovery pages' fields through the envelope and the sheet: shown and left
// alone they come back as they came in, less what the pages always correct; edited, exactly
// the edited fields change, in the record and in the envelope's own values.

#include "SheetRoundTrip.h"

#include "PageCatalogue.h"
#include "ReportsPageLogic.h"
#include "SitemapPageLogic.h"
#include "TestEnvironment.h"
#include "framework/MessageBoxRouter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using namespace scanplan_test;
namespace fs = std::filesystem;

// The fixture gives the tests report and map folders of their own under an isolated root, and
// answers every message box with Yes so that a page asking about a missing folder does not stop
// the run. Tests build their text with Input or by hand and send it through the sheet.
class ReportsRecoveryEnvelopeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(reports);
        fs::create_directories(maps);
        // Folders that do not exist yet: the user agrees to their creation.
        platform::framework::SetMessageBoxHandler(
            [](const std::string&, const std::string&, unsigned) { return int(platform::framework::IDYES); });
    }
    // The handler is set by a free function and outlives the fixture object, so the empty one must
    // go in here, or the Yes answer would reach tests that run later.
    void TearDown() override { platform::framework::SetMessageBoxHandler({}); }

    // An envelope with the report and site-map fields of both pages set, in existing folders.
    std::string Input(const std::string& start = "http://www.example.com/shop/index.html") const
    {
        TStartupParameters parameters;
        parameters.start_URI = start;
        parameters.display_broken_internal = 0;
        parameters.display_orphans = 1;
        // Orphans and viruses start at 1 although a web scan's Reports page turns both off.
        // Starting from 0, the correction could not be told from a value left alone.
        parameters.display_moved_pages = 1;
        parameters.display_viruses = 1;
        parameters.slow_threshold = 20;
        parameters.problems_per_page = 100;
        parameters.generate_html_report = 1;
        parameters.html_report_location = reports.string() + "/";
        parameters.num_links_save_map = 500;
        parameters.crash_file = (maps / "crash.vts").string();
        parameters.save_site_map = 1;
        parameters.site_map = (maps / "site.vts").string();
        std::string text;
        EXPECT_TRUE(parameters.WriteXml(text));
        // The envelope repeats four values of the record: do_report and report_name match
        // generate_html_report and html_report_location, do_save_map and site_map match their
        // namesakes. A row that leaves the pages alone must find both copies still equal.
        return "<scan_parameters_dialog><SPLN><do_report>1</do_report><report_name>" + reports.string() +
               "/</report_name><do_save_map>1</do_save_map><site_map>" + parameters.site_map + "</site_map>" + text +
               "</SPLN></scan_parameters_dialog>";
    }

    // This member must stay first: the two paths below are initialised from its root, and members
    // are built in the order of their declaration.
    testsupport::IsolatedEnvironment environment;
    const fs::path reports = environment.root() / "reports";
    const fs::path maps = environment.root() / "maps";
};

// One case: edit acts on the open sheet before it saves, expect turns the content read from the
// input into the content due afterwards. Either may be empty, which means no page is shown or no
// change is due.
struct Row {
    const char* name;
    std::function<void(CScanplanSheet&)> edit;
    std::function<void(EnvelopeContent&)> expect;
};

TEST_F(ReportsRecoveryEnvelopeTest, ThePagesChangeOnlyWhatTheyEdit)
{
    // Neither "new" nor "reports" inside it exists, so the row that chooses this folder needs both
    // levels made. The last check of the test depends on that.
    const fs::path newReports = environment.root() / "new" / "reports";
    const Row rows[] = {
        {"neither page shown", {}, {}},
        {"Reports shown, nothing edited",
         [](CScanplanSheet& sheet) { ShowPage<CReportsPageLogic>(sheet, IDD_REPORTS_PAGE); },
         [](EnvelopeContent& e) {
             // A web scan lists no orphans, and no scan lists viruses.
             e.record.display_orphans = 0;
             e.record.display_viruses = 0;
         }},
        {"Recovery shown, nothing edited",
         [](CScanplanSheet& sheet) { ShowPage<CSitemapPageLogic>(sheet, IDD_RECOVERY_PAGE); }, {}},
        {"Reports edited",
         [&](CScanplanSheet& sheet) {
             // The reference is to a page of the sheet, so it is good only inside this function.
             // The values set on it reach the record when ThroughSheet saves.
             auto& page = ShowPage<CReportsPageLogic>(sheet, IDD_REPORTS_PAGE);
             page.brokenInternal = true;
             page.slowPages = false;
             // Page fields hold text as typed: "45" must arrive in the record as the number 45,
             // and "10" below as 10.
             page.threshold = "45";
             page.problemsPerPage = "10";
             page.SetFolder(newReports.string());
         },
         [&](EnvelopeContent& e) {
             e.record.display_broken_internal = 1;
             e.record.display_slow_pages = 0;
             e.record.display_orphans = 0;
             e.record.display_viruses = 0;
             e.record.slow_threshold = 45;
             e.record.problems_per_page = 10;
             // The folder was given without a closing slash and comes back with one, the same text
             // in the record and in the envelope.
             e.record.html_report_location = e.reportName = newReports.string() + "/";
         }},
        {"HTML report switched off",
         [](CScanplanSheet& sheet) {
             auto& page = ShowPage<CReportsPageLogic>(sheet, IDD_REPORTS_PAGE);
             page.SetGenerateReport(false);
             // With the report off, this text is neither completed with a slash nor refused as a
             // folder. It comes back exactly as typed.
             page.SetFolder("kept as typed");
         },
         [](EnvelopeContent& e) {
             e.record.display_orphans = 0;
             e.record.display_viruses = 0;
             // One switch on the page drives two values, the record's generate_html_report and the
             // envelope's do_report, and both must go to 0.
             e.record.generate_html_report = e.doReport = 0;
             e.record.html_report_location = e.reportName = "kept as typed";
         }},
        {"Recovery edited",
         [&](CScanplanSheet& sheet) {
             auto& page = ShowPage<CSitemapPageLogic>(sheet, IDD_RECOVERY_PAGE);
             // Zero is accepted here as a number of links and is stored as 0, not replaced by a
             // default.
             page.linksBetweenSaves = "0";
             // Emptied after the page was shown, the file name stays empty. The next test has it
             // empty before the page is shown, and there a default is filled in.
             page.recoveryFile = "";
             page.SetSaveSiteMap(false);
             page.SetSiteMapFile((maps / "other.vts").string());
         },
         [&](EnvelopeContent& e) {
             e.record.num_links_save_map = 0;
             e.record.crash_file = "";
             e.record.save_site_map = e.doSaveMap = 0;
             e.record.site_map = e.siteMap = (maps / "other.vts").string();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string input = Input();
        // The expectation starts from the input itself, so a field that no row names must come
        // back with its input value.
        EnvelopeContent expected = ReadBack(input);
        expected.showAtStartup = 1;
        expected.setAsDefault = 0;
        // The sheet works out home_page_type from the start address, so the expected record needs
        // the same step before the two can be equal.
        expected.record.DeriveHomePageType();
        if (row.expect)
            row.expect(expected);
        const EnvelopeContent back = ReadBack(ThroughSheet(input, row.edit));
        // This compares the whole record but can only say equal or not. The checks after it print
        // the values of some fields the rows change, and cover the envelope's own values, which
        // are not part of the record.
        EXPECT_TRUE(back.record == expected.record);
        EXPECT_EQ(back.record.display_orphans, expected.record.display_orphans);
        EXPECT_EQ(back.record.html_report_location, expected.record.html_report_location);
        EXPECT_EQ(back.record.site_map, expected.record.site_map);
        EXPECT_EQ(back.doReport, expected.doReport);
        EXPECT_EQ(back.reportName, expected.reportName);
        EXPECT_EQ(back.doSaveMap, expected.doSaveMap);
        EXPECT_EQ(back.siteMap, expected.siteMap);
    }
    // Checked once after all rows: the row "Reports edited" chose this folder, and the Yes of the
    // message box handler allowed its creation.
    EXPECT_TRUE(fs::is_directory(newReports));
}

TEST_F(ReportsRecoveryEnvelopeTest, EmptyFilesAndFolderGetTheirDefaultsWhenThePagesAreShown)
{
    const std::string dataFolder = (environment.root() / "data" / "varlo").string() + "/";
    // The record stands alone, with no envelope around it and no report folder, recovery file or
    // site-map file named. The envelope values checked below therefore come from the pages.
    const std::string input = "<startup_parameters><start_URI>https://Intra.Example.org:8443/</start_URI>"
                              "<generate_html_report>1</generate_html_report><num_links_save_map>100"
                              "</num_links_save_map><save_site_map>1</save_site_map></startup_parameters>";
    // Both pages are shown in one sheet and saved together, so their defaults are worked out from
    // the same start address.
    const EnvelopeContent back = ReadBack(ThroughSheet(input, [](CScanplanSheet& sheet) {
        ShowPage<CReportsPageLogic>(sheet, IDD_REPORTS_PAGE);
        ShowPage<CSitemapPageLogic>(sheet, IDD_RECOVERY_PAGE);
    }));
    EXPECT_EQ(back.record.html_report_location, dataFolder + "HTML Reports/");
    EXPECT_EQ(back.reportName, dataFolder + "HTML Reports/");
    // The input has no do_report. The 1 follows from generate_html_report once the Reports page is
    // shown; without a page it would be 0, as ExpectedOf in the envelope tests has it.
    EXPECT_EQ(back.doReport, 1);
    // The file is named after host and port: Intra.Example.org:8443 goes to lower case, its dots
    // and colon become underscores, and .vts is added. The site map gets the same name in another
    // folder, so the two files do not collide.
    EXPECT_EQ(back.record.crash_file, dataFolder + "recovery/intra_example_org_8443.vts");
    EXPECT_EQ(back.record.site_map, dataFolder + "sites/intra_example_org_8443.vts");
    EXPECT_EQ(back.siteMap, back.record.site_map);
    EXPECT_EQ(back.doSaveMap, 1);
    // Showing and saving the pages also makes the folders of both default files, which did not
    // exist in the fresh environment.
    EXPECT_TRUE(fs::is_directory(dataFolder + "recovery"));
    EXPECT_TRUE(fs::is_directory(dataFolder + "sites"));
}

}  // namespace
