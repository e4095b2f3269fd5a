#include <gtest/gtest.h>

#include "RecordedMessageBoxes.h"
#include "ReportsRecoveryTexts.h"
#include "SitemapPageLogic.h"
#include "TestEnvironment.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace platform::framework;
using namespace reports_recovery;

namespace {

struct SitemapPageFixture : ::testing::Test {
    testsupport::IsolatedEnvironment env;
    CScanplanState state;
    CSitemapPageLogic page{state};

    std::string DataFolder() const { return (env.root() / "data" / "varlo").string() + "/"; }
};

TEST(SitemapPageLogic, DefaultFilesAreNamedAfterTheHostOrTheStartFile)
{
    const struct {
        const char* start;
        const char* name;
    } rows[] = {
        {"http://www.Example.com/docs/index.htm", "www_example_com.vts"},
        {"https://intra.example.org:8443/", "intra_example_org_8443.vts"},
        {"http://alice:s3cret@www.example.com/", "www_example_com.vts"},
        {"/home/user/site/Index.HTML", "index_html.vts"},
        {"file:///srv/site/start.htm", "start_htm.vts"},
        {"C:\\site\\index.htm", "index_htm.vts"},
        // A path that ends with its separator keeps its folders in the name.
        {"/srv/site/", "_srv_site_.vts"},
        {"", ""},
        {"http://", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CSitemapPageLogic::DefaultFileName(row.start), row.name) << row.start;
}

TEST_F(SitemapPageFixture, FirstShowingFillsTheEmptyFilesWithDefaults)
{
    state.record.start_URI = "http://www.example.com/";
    page.Initialize();
    EXPECT_EQ(page.recoveryFile, DataFolder() + "recovery/www_example_com.vts");
    EXPECT_EQ(state.record.crash_file, page.recoveryFile);
    EXPECT_EQ(page.SiteMapFile(), DataFolder() + "sites/www_example_com.vts");
    EXPECT_EQ(state.siteMap, page.SiteMapFile());
    EXPECT_EQ(page.linksBetweenSaves, "0");
    EXPECT_FALSE(page.RecoveryFileEnabled());
    EXPECT_FALSE(page.SiteMapFileEnabled());

    // Files already set are kept; the envelope's values give way to the record's.
    state.record.crash_file = "/srv/maps/crash.vts";
    state.record.site_map = "/srv/maps/site.vts";
    state.record.save_site_map = 1;
    state.record.num_links_save_map = 500;
    state.siteMap = "/from/the/envelope.vts";
    state.doSaveMap = 0;
    page.Initialize();
    EXPECT_EQ(page.recoveryFile, "/srv/maps/crash.vts");
    EXPECT_EQ(page.SiteMapFile(), "/srv/maps/site.vts");
    EXPECT_TRUE(page.SaveSiteMap());
    EXPECT_TRUE(page.SiteMapFileEnabled());
    EXPECT_TRUE(page.RecoveryFileEnabled());
}

TEST_F(SitemapPageFixture, TheRecoveryFileIsUsableWhileTheIntervalIsPositive)
{
    const struct {
        const char* links;
        bool enabled;
    } rows[] = {{"1", true}, {" 250 ", true}, {"0", false}, {"", false}, {"-4", false}, {"x", false}};
    for (const auto& row : rows) {
        page.linksBetweenSaves = row.links;
        EXPECT_EQ(page.RecoveryFileEnabled(), row.enabled) << row.links;
    }
}

TEST_F(SitemapPageFixture, SaveChecksOnlyTheFilesInUse)
{
    const std::string maps = (env.root() / "maps").string();
    fs::create_directories(maps);
    struct Row {
        const char* name;
        const char* links;
        std::string recovery;
        bool save;
        std::string siteMap;
        int control;  // 0: accepted
        std::string message;
    };
    const Row rows[] = {
        {"nothing in use", "0", "bad", false, "bad", 0, ""},
        {"both good", "100", maps + "/crash.vts", true, maps + "/site.vts", 0, ""},
        {"no recovery file", "100", "", false, "", CSitemapPageLogic::kRecoveryFile, kRecoveryFileMissing},
        {"upper-case extension", "100", maps + "/crash.VTS", false, "", CSitemapPageLogic::kRecoveryFile,
         kNotASiteMapFile},
        {"no extension", "100", maps + "/crash", false, "", CSitemapPageLogic::kRecoveryFile, kNotASiteMapFile},
        {"relative recovery file", "100", "maps/crash.vts", false, "", CSitemapPageLogic::kRecoveryFile, kInvalidPath},
        {"interval not a number", "1e3", maps + "/crash.vts", false, "", CSitemapPageLogic::kLinksBetweenSaves,
         kNotAnInteger},
        {"no site map", "0", "", true, "", CSitemapPageLogic::kSiteMapFile, kSiteMapFileMissing},
        {"site map not .vts", "0", "", true, maps + "/site.xml", CSitemapPageLogic::kSiteMapFile, kNotASiteMapFile},
        {"relative site map", "0", "", true, "site.vts", CSitemapPageLogic::kSiteMapFile, kInvalidPath},
        {"recovery first", "5", "", true, "", CSitemapPageLogic::kRecoveryFile, kRecoveryFileMissing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        page.linksBetweenSaves = row.links;
        page.recoveryFile = row.recovery;
        page.SetSaveSiteMap(row.save);
        page.SetSiteMapFile(row.siteMap);
        const PageCheck check = page.Save();
        EXPECT_EQ(check.ok, row.control == 0);
        EXPECT_EQ(check.control, row.control);
        EXPECT_EQ(check.message, row.message);
        if (row.control == CSitemapPageLogic::kLinksBetweenSaves)
            continue;
        // The fields reach the record before they are checked.
        EXPECT_EQ(state.record.crash_file, row.recovery);
        EXPECT_EQ(state.record.save_site_map, row.save ? 1 : 0);
        EXPECT_EQ(state.record.site_map, row.siteMap);
    }
}

TEST_F(SitemapPageFixture, MissingFoldersAreCreatedOnlyWhenTheUserAgrees)
{
    const fs::path recoveryFolder = env.root() / "recovery" / "deep";
    const fs::path sitesFolder = env.root() / "sites";
    page.linksBetweenSaves = "10";
    page.recoveryFile = (recoveryFolder / "crash.vts").string();
    page.SetSaveSiteMap(true);
    page.SetSiteMapFile((sitesFolder / "site.vts").string());
    {
        RecordedMessageBoxes boxes(IDNO);
        const PageCheck check = page.Save();
        EXPECT_FALSE(check.ok);
        EXPECT_EQ(check.control, CSitemapPageLogic::kRecoveryFile);
        EXPECT_EQ(check.message, "");
        EXPECT_EQ(boxes.texts.size(), 1u);
        EXPECT_FALSE(fs::exists(recoveryFolder));
    }
    {
        RecordedMessageBoxes boxes(IDYES);
        ASSERT_TRUE(page.Save().ok);
        EXPECT_EQ(boxes.texts.size(), 2u);
        EXPECT_TRUE(fs::is_directory(recoveryFolder));
        EXPECT_TRUE(fs::is_directory(sitesFolder));
        EXPECT_FALSE(fs::exists(sitesFolder / "site.vts"));
        EXPECT_EQ(state.record.num_links_save_map, 10);
        EXPECT_EQ(state.siteMap, (sitesFolder / "site.vts").string());
    }
    {
        RecordedMessageBoxes boxes(IDYES);
        page.SetSiteMapFile("/proc/varlo-no-such-folder/site.vts");
        const PageCheck check = page.Save();
        EXPECT_EQ(check.control, CSitemapPageLogic::kSiteMapFile);
        EXPECT_EQ(check.message, kCannotCreateFolder);
    }
}

}  // namespace
