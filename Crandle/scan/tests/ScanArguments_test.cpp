// The command line of varlo-scan and the scan parameters it makes.

#include "ScanArguments.h"
#include "ScanTarget.h"
#include "SiteManager.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Checks the two steps that turn a command line into a scan. ParseScanArguments takes the words
// after the program name and fills a ScanArguments, or returns false with a message;
// MakeScanParameters then turns that struct into TStartupParameters and a site kind. The
// ScanArguments tests cover only the first step. The ScanTargets tests set the struct's fields
// directly and cover only the second, using temporary folders where a target must exist on disk.
// No scan is started here.
TEST(ScanArguments, SwitchesAndTheirValues)
{
    ScanArguments parsed;
    std::string message;
    ASSERT_TRUE(ParseScanArguments({"http://127.0.0.1:8080/", "--workers", "8", "--level", "3", "--no-robots",
                                    "--externals", "--quiet"},
                                   parsed, message))
        << message;
    EXPECT_EQ(parsed.target, "http://127.0.0.1:8080/");
    EXPECT_EQ(parsed.workers, 8);
    EXPECT_EQ(parsed.level, 3);
    EXPECT_TRUE(parsed.noRobots);
    EXPECT_TRUE(parsed.externals);
    EXPECT_TRUE(parsed.quiet);

    // Parses into the same struct on purpose: the 8 workers and the robots switch from the call
    // above must be gone afterwards, so a parse has to reset what it is given.
    ASSERT_TRUE(ParseScanArguments({"--quiet", "site"}, parsed, message));
    EXPECT_EQ(parsed.target, "site");
    EXPECT_FALSE(parsed.workers.has_value());
    EXPECT_FALSE(parsed.noRobots);
    EXPECT_TRUE(parsed.siteRoot.empty());

    ASSERT_TRUE(ParseScanArguments({"docs/html/index.html", "--root", "docs"}, parsed, message)) << message;
    EXPECT_EQ(parsed.siteRoot, "docs");
}

// A rescan needs no target word, so target stays empty. The list of bad lines below holds the
// other half of the rule: --rescan without --load-map, or with a target beside it, is refused.
TEST(ScanArguments, RescanTakesAStoredMapAndMayStoreItAgain)
{
    ScanArguments parsed;
    std::string message;
    ASSERT_TRUE(ParseScanArguments({"--rescan", "--load-map", "in.vts", "--save-map", "out.vts", "--quiet"}, parsed,
                                   message))
        << message;
    EXPECT_TRUE(parsed.rescan);
    EXPECT_EQ(parsed.loadMap, "in.vts");
    EXPECT_EQ(parsed.saveMap, "out.vts");
    EXPECT_TRUE(parsed.target.empty());
}

TEST(ScanArguments, TheEngineServerScansAndMayStoreTheMap)
{
    ScanArguments parsed;
    std::string message;
    ASSERT_TRUE(ParseScanArguments({"site", "--engine", "server", "--save-map", "out.vts"}, parsed, message))
        << message;
    EXPECT_TRUE(parsed.serverEngine);
    EXPECT_EQ(parsed.saveMap, "out.vts");
}

// --compare takes the two words after it as its maps, so neither may end up in target.
TEST(ScanArguments, CompareTakesTwoStoredMapsAndItsFolders)
{
    ScanArguments parsed;
    std::string message;
    ASSERT_TRUE(ParseScanArguments({"--compare", "a.vts", "b.vts", "--report-dir", "out", "--template-dir", "tpl"},
                                   parsed, message))
        << message;
    EXPECT_EQ(parsed.compare, (std::vector<std::string> {"a.vts", "b.vts"}));
    EXPECT_EQ(parsed.reportDir, "out");
    EXPECT_EQ(parsed.templateDir, "tpl");
    EXPECT_TRUE(parsed.target.empty());
}

TEST(ScanArguments, ReportTakesAFolderAndTheTemplates)
{
    // The three sources a report can come from: a new scan, a stored map, and a rescan of a stored
    // map.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             {"site", "--report", "out", "--template-dir", "tpl"},
             {"--load-map", "map.vts", "--report", "out", "--template-dir", "tpl"},
             {"--rescan", "--load-map", "map.vts", "--report", "out", "--template-dir", "tpl"}}) {
        ScanArguments parsed;
        std::string message;
        ASSERT_TRUE(ParseScanArguments(args, parsed, message)) << message;
        // --report fills htmlReportDir, while --report-dir, which goes with --compare, fills
        // reportDir. The two are easy to mix up.
        EXPECT_EQ(parsed.htmlReportDir, "out");
        EXPECT_EQ(parsed.templateDir, "tpl");
    }
}

TEST(ScanArguments, BadCommandLinesAreRefusedWithAMessage)
{
    // Rows cover missing targets, missing or malformed values, unknown switches and combinations
    // that exclude each other. "4x" must fail as a whole instead of being read as 4, and 0 and 10
    // lie outside the accepted worker counts.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--quiet"},
        {"site", "--workers"},
        {"site", "--workers", "0"},
        {"site", "--workers", "10"},
        {"site", "--workers", "4x"},
        {"site", "--level", "-2"},
        {"site", "--depth", "2"},
        {"one", "two"},
        {"--rescan"},
        {"--rescan", "site", "--load-map", "map.vts"},
        {"--compare", "a.vts"},
        {"--compare", "a.vts", "b.vts", "site"},
        {"--compare", "a.vts", "b.vts", "--save-map", "c.vts"},
        {"--compare", "a.vts", "b.vts", "--report-dir"},
        {"site", "--report-dir", "out"},
        {"site", "--template-dir", "tpl"},
        {"site", "--report"},
        {"site", "--root"},
        {"site", "--report", "out", "--engine", "server"},
        {"--compare", "a.vts", "b.vts", "--report", "out"},
        {"--load-map", "map.vts", "--engine=server"},
        {"--rescan", "--load-map", "map.vts", "--engine", "server"},
    };
    for (const auto& args : bad) {
        // Both objects are new for each row, so a message that is not empty must come from this
        // very call.
        ScanArguments parsed;
        std::string message;
        EXPECT_FALSE(ParseScanArguments(args, parsed, message)) << ::testing::PrintToString(args);
        EXPECT_FALSE(message.empty());
    }
}

class ScanTargets : public ::testing::Test {
protected:
    // Sets nothing but the target, so the other parameters show what applies when no switch is
    // given. Results go to the members params and kind, and a second call in one test overwrites
    // them.
    bool make(const std::string& target, std::string& message)
    {
        ScanArguments arguments;
        arguments.target = target;
        return MakeScanParameters(arguments, params, kind, message);
    }

    // Declared first, so it is set up before params is constructed and torn down after it.
    testsupport::IsolatedEnvironment environment;
    TStartupParameters params;
    int kind = 0;
};

TEST_F(ScanTargets, AnAddressIsScannedFromItsServer)
{
    std::string message;
    ASSERT_TRUE(make("http://127.0.0.1:8080/docs/index.html", message)) << message;
    EXPECT_EQ(kind, CSiteManager::kInternetSite);
    EXPECT_EQ(params.start_URI, "http://127.0.0.1:8080/docs/index.html");
    // The root is the whole server: /docs/ is dropped, while start_URI keeps the full path.
    EXPECT_EQ(params.site_root, "http://127.0.0.1:8080/");
    EXPECT_EQ(params.num_scanning_threads, 4);
    EXPECT_EQ(params.honor_robots, 1);
    EXPECT_EQ(params.check_external_links, 0);
    EXPECT_EQ(params.parse_orphans, 1);
}

TEST_F(ScanTargets, AFolderStartsAtItsIndexPageAndAPageFromItsFolder)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "site");
    // a.html sorts before index.htm, so picking simply the first page by name would fail the test.
    testsupport::writeFile(dir / "site" / "index.htm", "<html></html>");
    testsupport::writeFile(dir / "site" / "a.html", "<html></html>");
    // canonical() requires an existing path and resolves symbolic links, so the expected text also
    // holds when the temporary folder is reached through a link.
    const std::string folder = std::filesystem::canonical(dir / "site").string();
    std::string message;

    ASSERT_TRUE(make((dir / "site").string(), message)) << message;
    EXPECT_EQ(kind, CSiteManager::kLocalSite);
    EXPECT_EQ(params.start_URI, "file://" + folder + "/index.htm");
    EXPECT_EQ(params.site_root, "file://" + folder);

    // A named page is the start itself, even with an index page beside it; the root is still its
    // folder.
    ASSERT_TRUE(make((dir / "site" / "a.html").string(), message)) << message;
    EXPECT_EQ(params.start_URI, "file://" + folder + "/a.html");
    EXPECT_EQ(params.site_root, "file://" + folder);

    // An existing folder without an index page and a path that does not exist must give different
    // messages.
    std::filesystem::create_directories(dir / "empty");
    EXPECT_FALSE(make((dir / "empty").string(), message));
    EXPECT_NE(message.find("no index page"), std::string::npos) << message;
    EXPECT_FALSE(make((dir / "nowhere").string(), message));
    EXPECT_NE(message.find("no such file"), std::string::npos) << message;
}

TEST_F(ScanTargets, AParameterFileKeepsItsSettingsUnlessTheCommandLineNamesThem)
{
    testsupport::TempDir dir;
    TStartupParameters written;
    // Comes before the assignments so that the defaults cannot overwrite them.
    written.SetDefaults();
    written.start_URI = "http://127.0.0.1:9/shop/index.html";
    written.DeriveHomePageType();
    // 7 threads and external links on differ from the 4 and 0 that a plain address gets, so values
    // kept from the file cannot be mistaken for defaults.
    written.num_scanning_threads = 7;
    written.level_limit = 5;
    written.check_external_links = 1;
    const std::string file = (dir / "plan.spln").string();
    ASSERT_TRUE(written.WriteFile(file));

    std::string message;
    ASSERT_TRUE(make(file, message)) << message;
    EXPECT_EQ(kind, CSiteManager::kInternetSite);
    EXPECT_EQ(params.start_URI, written.start_URI);
    EXPECT_EQ(params.num_scanning_threads, 7);
    EXPECT_EQ(params.level_limit, 5);
    EXPECT_EQ(params.check_external_links, 1);

    // The same file again, now with three settings named: 2 replaces 7, and -1 replaces 5, so a
    // negative level must count as given, not as absent.
    ScanArguments arguments;
    arguments.target = file;
    arguments.workers = 2;
    arguments.level = -1;
    arguments.noRobots = true;
    ASSERT_TRUE(MakeScanParameters(arguments, params, kind, message)) << message;
    EXPECT_EQ(params.num_scanning_threads, 2);
    EXPECT_EQ(params.level_limit, -1);
    EXPECT_EQ(params.honor_robots, 0);

    EXPECT_FALSE(make((dir / "missing.spln").string(), message));
}

}  // namespace
