// The HTML report run of a reporter bound to a real engine object: a client scans a
// generated site through the engine server on a private bus, and the reporter, loaded
// through the class registry, writes the report set with the real transformer and style
// sheets that echo what they were given. Also where a run takes its options from.

#include "HTMLReportOptions.h"
#include "HtmlReportTestSupport.h"
#include "ReporterDialogHost.h"
#include "HtmlRunMemory.h"
#include "Reporter.h"
#include "VaReporterLib.h"

#include "BusTestSupport.h"
#include "CrandleClient.h"
#include "EngineRegistration.h"
#include "FixtureSite.h"
#include "PrivateBus.h"
#include "PrivateProfile.h"
#include "StartupParameters.h"
#include "TestEnvironment.h"
#include "com/ClassRegistry.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using htmlreporttest::EchoedValues;

TEST(HtmlRunOptionsSource, TheSwitchFollowsTheDialogAndTheSite)
{
    HtmlRunMemory memory;
    using enum HtmlOptionsSource;
    // The first run of the process remembers its site, whatever its method.
    EXPECT_EQ(ChooseHtmlOptionsSource(2, "http://a/", memory), ScanParameters);
    EXPECT_EQ(memory.startAddress, "http://a/");
    EXPECT_EQ(ChooseHtmlOptionsSource(1, "http://a/", memory), ScanParameters);
    // The dialog confirmed with OK turns the switch off: the same site reads Reports.ini.
    memory.fromScanParameters = false;
    EXPECT_EQ(ChooseHtmlOptionsSource(1, "http://a/", memory), ReportsIni);
    EXPECT_EQ(ChooseHtmlOptionsSource(0, "http://a/", memory), ReportsIni);
    // Method 2 takes the parameters and changes nothing.
    EXPECT_EQ(ChooseHtmlOptionsSource(2, "http://b/", memory), ScanParameters);
    EXPECT_EQ(memory.startAddress, "http://a/");
    EXPECT_FALSE(memory.fromScanParameters);
    // Another site (the comparison minds the letter case) turns it on again.
    EXPECT_EQ(ChooseHtmlOptionsSource(1, "http://A/", memory), ScanParameters);
    EXPECT_EQ(memory.startAddress, "http://A/");
    EXPECT_TRUE(memory.fromScanParameters);
    EXPECT_EQ(ChooseHtmlOptionsSource(1, "http://A/", memory), ScanParameters);
}

// A dialog host that answers as told and records what it was shown.
class ScriptedDialogHost final : public IReporterDialogHost {
public:
    int RunHtmlReportsDialog(HTMLReportOptions& options, bool httpSite, ColumnInfoArray& columns) override
    {
        ++shown;
        shownFolder = options.reportFolder;
        shownHttpSite = httpSite;
        shownColumns = columns.count();
        if (answer == kOk)
            options = result;
        return answer;
    }
    int answer = kCancel;
    HTMLReportOptions result;
    int shown = 0;
    std::string shownFolder;
    bool shownHttpSite = true;
    std::size_t shownColumns = 0;
};

class HtmlRunOnBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string message;
        ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
        ASSERT_EQ(platform::com::RegisterInprocServer(VAREPORTER_LIBRARY), S_OK);
        ASSERT_EQ(platform::com::RegisterInprocServer(POMVIRA_LIBRARY), S_OK);
        options.pages = 30;
        options.brokenLinks = 3;
        options.brokenAnchors = 2;
        options.orphans = 3;
        site = std::make_unique<testsupport::FixtureSite>(options);
        site->write(work.path() / "site");
        htmlreporttest::WriteEchoSheets(templates);
        fs::create_directories(templates / "images");
        testsupport::writeFile(templates / "images" / "logo.png", "new logo");
        testsupport::writeFile(templates / "images" / "bar.png", "bar");

        TStartupParameters params;
        params.start_URI = "file://" + (work.path() / "site" / "index.html").string();
        params.site_root = "file://" + (work.path() / "site").string();
        params.home_page_type = TStartupParameters::kLocalSite;
        params.num_scanning_threads = 2;
        params.html_report_location = reports.string();
        params.problems_per_page = 2;
        std::string plans;
        params.WriteXml(plans);

        ASSERT_NO_FATAL_FAILURE(htmlreporttest::ScanAndBindReporter(plans, connection, engine, reporter));
    }

    void TearDown() override
    {
        SetReporterDialogHost(nullptr);
        if (reporter) {
            EXPECT_EQ(reporter->ReleaseScanningObject(), S_OK);
            reporter->Release();
        }
        engine.reset();
        connection.reset();
    }

    // The rows of a report type as the reporter counts them.
    int RowsOf(int type)
    {
        int rows = -1;
        EXPECT_EQ(reporter->SelectReport(type), S_OK);
        EXPECT_EQ(reporter->NumberOfItemsInReport(rows), S_OK);
        return rows;
    }

    int CurrentType()
    {
        int type = 0;
        EXPECT_EQ(reporter->get_ReportType(type), S_OK);
        return type;
    }

    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    testsupport::TempDir work;
    fs::path templates = work.path() / "template";
    fs::path reports = work.path() / "site reports.v1";
    testsupport::FixtureSiteOptions options;
    std::unique_ptr<testsupport::FixtureSite> site;
    std::unique_ptr<sdbus::IConnection> connection;
    std::unique_ptr<CCrandleClient> engine;
    IReporter* reporter = nullptr;
};

TEST_F(HtmlRunOnBus, ARunWritesTheReportSetOfTheSite)
{
    // Left from earlier: a longer broken-links report, a foreign page, a file of another kind,
    // a page in a subfolder and an image the user changed.
    fs::create_directories(reports / "old" );
    fs::create_directories(reports / "images");
    for (const char* name : {"broken9.html", "old.html", "keep.htm", "old/broken.html"})
        testsupport::writeFile(reports / name, "earlier");
    testsupport::writeFile(reports / "images" / "logo.png", "the user's logo");

    ASSERT_EQ(reporter->SelectReport(41), S_OK);
    std::string root = "/elsewhere/index.html";
    ASSERT_EQ(reporter->GenerateHTMLReports(2, templates.string(), root), S_OK);
    EXPECT_EQ(root, (reports / "index.html").string());
    // Type 41 was current: the run leaves the default report current.
    EXPECT_EQ(CurrentType(), 3);

    EXPECT_FALSE(fs::exists(reports / "broken9.html"));
    for (const char* kept : {"old.html", "keep.htm", "old/broken.html"})
        EXPECT_EQ(testsupport::readFile(reports / kept), "earlier") << kept;
    EXPECT_EQ(testsupport::readFile(reports / "images" / "logo.png"), "the user's logo");
    EXPECT_EQ(testsupport::readFile(reports / "images" / "bar.png"), "bar");

    const auto summary = EchoedValues(reports / "index.html");
    EXPECT_EQ(summary.at("sheet"), "summary.xsl");
    EXPECT_EQ(summary.at("root"), "VARLO_site_statistics");
    EXPECT_EQ(EchoedValues(reports / "problems.html").at("root_report"), "index.html");
    EXPECT_EQ(EchoedValues(reports / "sitestats.html").at("root_report"), "index.html");

    // Each problem report in pages of two rows, each page with every row of its report.
    const std::vector<std::pair<int, std::string>> paged = {{39, "broken"},   {40, "pgswbroken"},
                                                            {42, "vettics"},  {44, "orphans"},
                                                            {43, "permmoved"}, {41, "slowpages"}};
    std::map<std::string, int> rowsOf;
    for (const auto& [type, name] : paged) {
        const int rows = RowsOf(type);
        rowsOf[name] = rows;
        const int pages = rows < 1 ? 1 : (rows + 1) / 2;
        for (int number = 1; number <= pages; ++number) {
            const std::string file = number == 1 ? name + ".html" : name + std::to_string(number) + ".html";
            const auto values = EchoedValues(reports / file);
            EXPECT_EQ(values.at("sheet"), name + ".xsl") << file;
            EXPECT_EQ(values.at("rows"), std::to_string(rows)) << file;
            EXPECT_EQ(values.at("items"), std::to_string(rows)) << file;
            EXPECT_EQ(values.at("page_number"), std::to_string(number)) << file;
            EXPECT_EQ(values.at("total_num_pages"), std::to_string(pages)) << file;
            EXPECT_EQ(values.at("num_entries"), "2") << file;
        }
        EXPECT_FALSE(fs::exists(reports / (name + std::to_string(pages + 1) + ".html"))) << name;
    }
    EXPECT_GE(rowsOf["broken"], 3);
    EXPECT_GE(rowsOf["orphans"], 3);
    EXPECT_EQ(summary.at("num_orphans"), std::to_string(rowsOf["orphans"]));
    EXPECT_EQ(summary.at("num_permmoved"), std::to_string(rowsOf["permmoved"]));
    EXPECT_EQ(summary.at("num_slowpages"), std::to_string(rowsOf["slowpages"]));
}

TEST_F(HtmlRunOnBus, TheRootNameAndTheCurrentReport)
{
    // An empty root name gives summary.html; a report type outside 39-43 stays current.
    ASSERT_EQ(reporter->SelectReport(23), S_OK);
    std::string root;
    ASSERT_EQ(reporter->GenerateHTMLReports(2, templates.string(), root), S_OK);
    EXPECT_EQ(root, (reports / "summary.html").string());
    EXPECT_EQ(CurrentType(), 23);

    // A name with a Windows folder part, or a bare folder, keeps its name part only.
    ASSERT_EQ(reporter->SelectReport(44), S_OK);
    root = "C:\\x\\start.html";
    ASSERT_EQ(reporter->GenerateHTMLReports(2, templates.string(), root), S_OK);
    EXPECT_EQ(root, (reports / "start.html").string());
    EXPECT_EQ(CurrentType(), 44);
    EXPECT_EQ(EchoedValues(reports / "problems.html").at("root_report"), "start.html");
    // The earlier run's summary is not this run's page: it stays.
    EXPECT_TRUE(fs::exists(reports / "summary.html"));

    root = "some/folder/";
    ASSERT_EQ(reporter->GenerateHTMLReports(2, templates.string(), root), S_OK);
    EXPECT_EQ(root, (reports / "summary.html").string());
}

TEST_F(HtmlRunOnBus, WithoutTheTransformerNothingIsTouchedAndTheRunFails)
{
    ASSERT_EQ(platform::com::UnregisterInprocServer(POMVIRA_LIBRARY), S_OK);
    fs::create_directories(reports);
    testsupport::writeFile(reports / "broken.html", "earlier");
    std::string root = "index.html";
    EXPECT_TRUE(FAILED(reporter->GenerateHTMLReports(2, templates.string(), root)));
    EXPECT_EQ(root, "index.html");
    EXPECT_EQ(testsupport::readFile(reports / "broken.html"), "earlier");
    EXPECT_FALSE(fs::exists(reports / "index.html"));
    EXPECT_FALSE(fs::exists(reports / "images"));

    // No summary sheet: no root page, a failed run.
    ASSERT_EQ(platform::com::RegisterInprocServer(POMVIRA_LIBRARY), S_OK);
    fs::remove(templates / "summary.xsl");
    EXPECT_EQ(reporter->GenerateHTMLReports(2, templates.string(), root), E_FAIL);
    EXPECT_EQ(root, "index.html");
    EXPECT_TRUE(fs::exists(reports / "problems.html"));
}

// The dialog host and the process's memory are those of the library the test links, so
// this test runs a reporter of its own rather than the loaded component's.
TEST_F(HtmlRunOnBus, TheDialogDecidesAndItsOptionsAreKeptForTheSite)
{
    CReporter direct;
    CScanningObjectRef ref(engine->serverName(), engine->objectPath());
    ASSERT_EQ(direct.SetScanningObject(&ref), S_OK);

    // No window for the dialog: as cancelled, nothing made.
    std::string root = "index.html";
    EXPECT_EQ(direct.GenerateHTMLReports(0, templates.string(), root), S_FALSE);
    EXPECT_EQ(root, "index.html");
    EXPECT_FALSE(fs::exists(reports));

    auto host = std::make_shared<ScriptedDialogHost>();
    SetReporterDialogHost(host);
    EXPECT_EQ(direct.GenerateHTMLReports(0, templates.string(), root), S_FALSE);
    EXPECT_EQ(host->shown, 1);
    EXPECT_EQ(host->shownFolder, reports.string());  // the first run: the scan parameters' folder
    EXPECT_FALSE(host->shownHttpSite);
    EXPECT_GT(host->shownColumns, 0u);
    EXPECT_FALSE(fs::exists(reports));
    EXPECT_TRUE(ProcessHtmlRunMemory().fromScanParameters);

    // OK with every report switched off: the options are stored, the site pages written.
    const fs::path chosen = work.path() / "chosen";
    host->answer = IReporterDialogHost::kOk;
    host->result.reportFolder = chosen.string();
    host->result.templatesFolder = templates.string();
    host->result.brokenLinks = host->result.pagesWithBrokenLinks = host->result.failedVettics = 0;
    host->result.slowPages = host->result.permanentlyMovedPages = host->result.orphanFiles = 0;
    ASSERT_EQ(direct.GenerateHTMLReports(0, "", root), S_OK);
    EXPECT_EQ(root, (chosen / "index.html").string());
    EXPECT_FALSE(ProcessHtmlRunMemory().fromScanParameters);
    EXPECT_EQ(platform::profile::GetPrivateProfileString("Reporter Session", "PathToReport", "", CReporter::GetIniFileName()),
              chosen.string());
    for (const char* page : {"index.html", "problems.html", "sitestats.html", "images/logo.png"})
        EXPECT_TRUE(fs::exists(chosen / page)) << page;
    EXPECT_FALSE(fs::exists(chosen / "broken.html"));
    EXPECT_EQ(EchoedValues(chosen / "index.html").at("broken"), "0");
    EXPECT_EQ(EchoedValues(chosen / "index.html").at("num_orphans"), "0");

    // The same site again without the dialog: the stored options.
    fs::remove_all(chosen);
    ASSERT_EQ(direct.GenerateHTMLReports(1, "", root), S_OK);
    EXPECT_TRUE(fs::exists(chosen / "index.html"));
    EXPECT_FALSE(fs::exists(reports));

    // After a run for another site, this site's scan parameters count again.
    ProcessHtmlRunMemory().startAddress = "file:///another/site/index.html";
    ASSERT_EQ(direct.GenerateHTMLReports(1, templates.string(), root), S_OK);
    EXPECT_EQ(root, (reports / "index.html").string());
    EXPECT_TRUE(fs::exists(reports / "broken.html"));
    EXPECT_EQ(host->shown, 2);
    direct.ReleaseScanningObject();
}

}  // namespace
