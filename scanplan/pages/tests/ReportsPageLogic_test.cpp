#include <gtest/gtest.h>

#include "RecordedMessageBoxes.h"
#include "ReportsPageLogic.h"
#include "ReportsRecoveryTexts.h"
#include "TestEnvironment.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace platform::framework;
using namespace reports_recovery;

namespace {

// A record whose report switches are all on, as the defaults have them.
struct ReportsPageFixture : ::testing::Test {
    testsupport::IsolatedEnvironment env;
    CScanplanState state;
    CReportsPageLogic page{state};
};

TEST_F(ReportsPageFixture, LoadShowsTheSwitchesOfTheScanKind)
{
    struct Row {
        bool local;
        int checkExternal;
        bool orphans, moved, external, externalEnabled;
    };
    const Row rows[] = {
        {false, 1, false, true, true, true},
        {true, 1, true, false, true, true},
        {false, 0, false, true, false, false},
        {true, 0, true, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "local " << row.local << " external links " << row.checkExternal);
        state.localScan = row.local;
        state.record.check_external_links = static_cast<std::uint8_t>(row.checkExternal);
        page.Load();
        EXPECT_EQ(page.orphans, row.orphans);
        EXPECT_EQ(page.movedPages, row.moved);
        EXPECT_EQ(page.brokenExternal, row.external);
        EXPECT_EQ(page.BrokenExternalEnabled(), row.externalEnabled);
        EXPECT_EQ(page.OrphansEnabled(), row.local);
        EXPECT_EQ(page.MovedPagesEnabled(), !row.local);
        EXPECT_TRUE(page.brokenInternal && page.pagesWithBroken && page.slowPages && page.failedVettics);
        EXPECT_EQ(page.threshold, "30");
        EXPECT_EQ(page.problemsPerPage, "50");
    }
}

TEST_F(ReportsPageFixture, LoadReplacesTheEnvelopeValuesByTheRecords)
{
    state.doReport = 1;
    state.reportName = "/from/the/envelope/";
    state.record.generate_html_report = 0;
    state.record.html_report_location = "/from/the/record/";
    state.record.display_slow_pages = 0;
    page.Load();
    EXPECT_FALSE(page.GenerateReport());
    EXPECT_FALSE(page.FolderEnabled());
    EXPECT_EQ(page.Folder(), "/from/the/record/");
    EXPECT_FALSE(page.slowPages);
    EXPECT_FALSE(page.ThresholdEnabled());
}

TEST_F(ReportsPageFixture, FirstShowingOffersTheReportGeneratorsDefaultFolder)
{
    page.Initialize();
    EXPECT_EQ(page.Folder(), (env.root() / "data" / "varlo" / "HTML Reports").string());
    // It reaches the record only when the page is saved.
    EXPECT_EQ(state.record.html_report_location, "");
    ASSERT_TRUE(page.Save().ok);
    EXPECT_EQ(state.record.html_report_location, page.Folder());

    state.record.html_report_location = "/srv/reports/";
    page.Initialize();
    EXPECT_EQ(page.Folder(), "/srv/reports/");
}

TEST_F(ReportsPageFixture, SaveWritesTheChecksTheScanKindAllows)
{
    for (const bool local : {false, true}) {
        SCOPED_TRACE(local ? "local scan" : "web scan");
        state.localScan = local;
        state.record.display_viruses = 1;
        page.Load();
        page.orphans = page.movedPages = true;  // whatever the disabled one holds
        page.brokenInternal = false;
        page.failedVettics = false;
        page.threshold = " 12 ";
        page.problemsPerPage = "7";
        ASSERT_TRUE(page.Save().ok);
        const TStartupParameters& r = state.record;
        EXPECT_EQ(r.display_orphans, local ? 1 : 0);
        EXPECT_EQ(r.display_moved_pages, local ? 0 : 1);
        EXPECT_EQ(r.display_viruses, 0);
        EXPECT_EQ(r.display_broken_internal, 0);
        EXPECT_EQ(r.display_assertions, 0);
        EXPECT_EQ(r.display_broken_external, 1);
        EXPECT_EQ(r.display_pages_with_broken, 1);
        EXPECT_EQ(r.display_slow_pages, 1);
        EXPECT_EQ(r.slow_threshold, 12);
        EXPECT_EQ(r.problems_per_page, 7);
        EXPECT_EQ(r.generate_html_report, 0);
    }
}

TEST_F(ReportsPageFixture, BrokenExternalLinksAreOffWithoutExternalLinksChecked)
{
    page.Load();
    ASSERT_TRUE(page.brokenExternal);
    // External checking switched off on another page after this one was filled.
    state.record.check_external_links = 0;
    EXPECT_FALSE(page.BrokenExternalEnabled());
    ASSERT_TRUE(page.Save().ok);
    EXPECT_EQ(state.record.display_broken_external, 0);
}

TEST_F(ReportsPageFixture, RefusalsNameTheirFieldAndKeepWhatWasWritten)
{
    struct Row {
        const char* name;
        const char* threshold;
        const char* problems;
        bool generate;
        const char* folder;
        int control;
        std::string message;
    };
    const Row rows[] = {
        {"zero threshold", "0", "50", false, "", CReportsPageLogic::kThreshold, kThresholdNotPositive},
        {"empty threshold", "", "50", false, "", CReportsPageLogic::kThreshold, kThresholdNotPositive},
        {"negative threshold", "-3", "50", false, "", CReportsPageLogic::kThreshold, kThresholdNotPositive},
        {"zero problems", "30", "0", false, "", CReportsPageLogic::kProblemsPerPage, kProblemsNotPositive},
        {"threshold too large", "99999999999", "50", false, "", CReportsPageLogic::kThreshold, kNotAnInteger},
        {"problems not a number", "30", "4x", false, "", CReportsPageLogic::kProblemsPerPage, kNotAnInteger},
        {"no folder", "30", "50", true, "", CReportsPageLogic::kFolder, kReportFolderMissing},
        {"blank folder", "30", "50", true, "  ", CReportsPageLogic::kFolder, kReportFolderMissing},
        {"bare name", "30", "50", true, "reports", CReportsPageLogic::kFolder, kInvalidPath},
        {"relative path", "30", "50", true, "site/reports", CReportsPageLogic::kFolder, kInvalidPath},
        {"folder before threshold", "0", "50", true, "reports", CReportsPageLogic::kFolder, kInvalidPath},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        page.Load();
        page.threshold = row.threshold;
        page.problemsPerPage = row.problems;
        page.SetGenerateReport(row.generate);
        page.SetFolder(row.folder);
        page.slowPages = false;
        const PageCheck check = page.Save();
        EXPECT_FALSE(check.ok);
        EXPECT_EQ(check.control, row.control);
        EXPECT_EQ(check.message, row.message);
        EXPECT_FALSE(check.error);
        if (row.control == CReportsPageLogic::kFolder) {
            EXPECT_EQ(state.record.display_slow_pages, 0);  // written before the refusal
        }
        state.record.SetDefaults();
    }
}

TEST_F(ReportsPageFixture, AReportFolderIsCheckedCreatedAndStoredWithItsSeparator)
{
    const std::string existing = (env.root() / "reports").string();
    fs::create_directories(existing);
    const std::string missing = (env.root() / "new" / "reports").string();

    page.Load();
    page.SetGenerateReport(true);
    {
        RecordedMessageBoxes boxes(IDYES);
        page.SetFolder("  " + existing + " ");
        ASSERT_TRUE(page.Save().ok);
        EXPECT_TRUE(boxes.texts.empty());
        EXPECT_EQ(page.Folder(), existing + "/");
        EXPECT_EQ(state.record.html_report_location, existing + "/");
        EXPECT_EQ(state.record.generate_html_report, 1);

        page.SetFolder(missing);
        ASSERT_TRUE(page.Save().ok);
        EXPECT_EQ(boxes.texts.size(), 1u);
        EXPECT_TRUE(fs::is_directory(missing));
        EXPECT_EQ(state.record.html_report_location, missing + "/");
    }
    {
        RecordedMessageBoxes boxes(IDNO);
        page.SetFolder(missing + "-declined");
        const PageCheck check = page.Save();
        EXPECT_FALSE(check.ok);
        EXPECT_EQ(check.control, CReportsPageLogic::kFolder);
        EXPECT_EQ(check.message, "");  // the question was the only message
        EXPECT_EQ(boxes.texts.size(), 1u);
        EXPECT_FALSE(fs::exists(missing + "-declined"));
    }
    {
        RecordedMessageBoxes boxes(IDYES);
        page.SetFolder("/proc/varlo-no-such-folder/reports");
        const PageCheck check = page.Save();
        EXPECT_FALSE(check.ok);
        EXPECT_EQ(check.message, kCannotCreateFolder);
    }
    // Without the report check the folder is taken as it stands.
    page.SetGenerateReport(false);
    page.SetFolder("not checked");
    ASSERT_TRUE(page.Save().ok);
    EXPECT_EQ(state.record.html_report_location, "not checked");
    EXPECT_EQ(state.record.generate_html_report, 0);
}

}  // namespace
