// The URL page's values from and into the record: schemes and prefixes, the start file's
// check, the user agent, the level limit and the recent addresses kept in the profile.

#include "ProfileSection.h"
#include "RecentAddresses.h"
#include "TestEnvironment.h"
#include "UrlPageLogic.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class UrlPageLogicTest : public ::testing::Test {
protected:
    // A page on a record with this start, shown for the first time.
    CUrlPageLogic& Shown(const std::string& start, int type)
    {
        state.record.start_URI = start;
        state.record.home_page_type = type;
        page.Initialize();
        return page;
    }

    testsupport::IsolatedEnvironment environment;
    CScanplanState state;
    CUrlPageLogic page{state};
};

TEST_F(UrlPageLogicTest, LoadingSplitsTheSchemeFromTheAddress)
{
    const struct {
        const char* start;
        int type;
        int scheme;
        const char* address;
        bool local;
    } rows[] = {
        {"http://www.example.com/a.html", 1, 0, "www.example.com/a.html", false},
        {"HTTPS://www.example.com/", 1, 1, "www.example.com/", false},
        {"ftp://odd.example.com/", 1, 0, "ftp://odd.example.com/", false},
        {"file:///home/web/index.html", 2, 2, "/home/web/index.html", true},
        {"/home/web/index.html", 2, 2, "/home/web/index.html", true},
        {"", 0, 0, "", false},
    };
    for (const auto& row : rows) {
        CScanplanState rowState;
        rowState.record.start_URI = row.start;
        rowState.record.home_page_type = row.type;
        rowState.record.smart_rescan = 1;
        CUrlPageLogic rowPage(rowState);
        rowPage.Initialize();
        EXPECT_EQ(rowPage.scheme, row.scheme) << row.start;
        EXPECT_EQ(rowPage.address, row.address) << row.start;
        EXPECT_EQ(rowState.localScan, row.local) << row.start;
        EXPECT_EQ(rowState.record.smart_rescan, 0) << row.start;
    }
}

TEST_F(UrlPageLogicTest, AnEmptyWebScanStartsAtTheDefaultAddress)
{
    EXPECT_EQ(Shown("", TStartupParameters::kHttpSite).address, "www.example.com/");
    CScanplanState unknown;
    CUrlPageLogic other(unknown);
    other.Initialize();
    EXPECT_EQ(other.address, "") << "home-page type 0 gets no default address";
}

TEST_F(UrlPageLogicTest, SavingPutsThePrefixOfTheSchemeInFront)
{
    testsupport::TempDir site;
    const fs::path file = site / "index.html";
    testsupport::writeFile(file, "<html></html>");
    const struct {
        int scheme;
        std::string typed;
        std::string stored;
        int type;
    } rows[] = {
        {0, "www.example.com/", "http://www.example.com/", 1},
        {0, "http://www.example.com/", "http://www.example.com/", 1},
        {0, "HTTP://www.example.com/", "HTTP://www.example.com/", 1},
        {1, "www.example.com/", "https://www.example.com/", 1},
        {2, file.string(), "file://" + file.string(), 2},
    };
    for (const auto& row : rows) {
        Shown("http://www.example.com/", 1);
        page.scheme = row.scheme;
        page.address = row.typed;
        const PageCheck check = page.Save();
        EXPECT_TRUE(check.ok) << row.typed << ": " << check.message;
        EXPECT_EQ(state.record.start_URI, row.stored);
        EXPECT_EQ(state.record.home_page_type, row.type);
        EXPECT_EQ(state.localScan, row.scheme == 2);
    }
}

TEST_F(UrlPageLogicTest, ALocalStartMustNameAnExistingFileUnlessTheSchemeWasJustSwitched)
{
    testsupport::TempDir site;
    testsupport::writeFile(site / "index.html", "x");
    const std::string refused = "VARLO Tessarine was unable to open the specified site.\n";
    for (const std::string& address :
         {(site / "gone.html").string(), site.path().string(), std::string("index.html"), std::string(),
          "file://" + (site / "index.html").string()}) {
        Shown("file://" + (site / "index.html").string(), 2);
        page.address = address;
        const PageCheck check = page.Save();
        EXPECT_FALSE(check.ok) << address;
        EXPECT_EQ(check.control, CUrlPageLogic::kAddressBox);
        EXPECT_EQ(check.message, refused);
    }
    // An empty web address is refused too; after a switch to Local nothing is checked.
    Shown("http://www.example.com/", 1);
    page.address.clear();
    EXPECT_EQ(page.Save().message, refused);
    Shown("http://www.example.com/", 1);
    EXPECT_TRUE(page.ChooseScheme(CUrlPageLogic::kLocal));
    page.address = "/no/such/file.html";
    EXPECT_TRUE(page.Save().ok);
    EXPECT_EQ(state.record.start_URI, "file:///no/such/file.html");
    EXPECT_EQ(state.record.home_page_type, TStartupParameters::kLocalSite);
    EXPECT_TRUE(state.localScan);
    page.Load();
    EXPECT_FALSE(page.schemeSwitched) << "cleared when the page is filled again";
}

TEST_F(UrlPageLogicTest, UserAgentsMapToTheirNumbers)
{
    const struct {
        int agent;
        int index;
        int written;
    } rows[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 2, 2}, {4, 3, 4}, {5, 4, 5}, {6, 5, 6}};
    for (const auto& row : rows) {
        Shown("http://www.example.com/", 1);
        state.record.agent = row.agent;
        page.Load();
        EXPECT_EQ(page.agentIndex, row.index) << row.agent;
        EXPECT_TRUE(page.Save().ok);
        EXPECT_EQ(state.record.agent, row.written) << row.agent;
    }
    EXPECT_EQ(CUrlPageLogic::AgentNames()[3], "Internet Explorer 4.x");
}

TEST_F(UrlPageLogicTest, TheLevelLimitIsPositiveAndTheLastOneIsRemembered)
{
    Shown("http://www.example.com/", 1);
    EXPECT_EQ(page.levelChoice, 0);
    EXPECT_EQ(page.levelText, "All");
    page.ChooseLevelLimit();
    EXPECT_EQ(page.levelText, "99") << "the profile's Level Limit, 99 when missing";
    page.levelText = "0";
    const PageCheck zero = page.Save();
    EXPECT_FALSE(zero.ok);
    EXPECT_EQ(zero.control, CUrlPageLogic::kLevelField);
    EXPECT_EQ(zero.message, "Please enter a positive value for the level limit.\n");
    page.levelText = "7";
    EXPECT_TRUE(page.Save().ok);
    EXPECT_EQ(state.record.level_limit, 7);
    EXPECT_EQ(ProfileSection::ForReading("Settings").GetInt("Level Limit", 0), 7);

    state.record.level_limit = 0;
    page.Load();
    EXPECT_EQ(page.levelText, "7") << "a stored level of 0 shows the remembered one";
    page.ChooseEntireSite();
    EXPECT_TRUE(page.Save().ok);
    EXPECT_EQ(state.record.level_limit, -1);
}

TEST_F(UrlPageLogicTest, RecentAddressesKeepElevenNewestFirstWithoutRepeats)
{
    for (int n = 0; n < 14; ++n) {
        Shown("http://www.example.com/", 1);
        page.address = "site" + std::to_string(n) + ".example.com/";
        ASSERT_TRUE(page.Save().ok);
    }
    std::vector<std::string> recent = CRecentAddresses::Read(0);
    ASSERT_EQ(recent.size(), 11u);
    EXPECT_EQ(recent.front(), "site13.example.com/");
    EXPECT_EQ(recent.back(), "site3.example.com/");

    Shown("http://www.example.com/", 1);
    page.address = "SITE5.example.com/";
    ASSERT_TRUE(page.Save().ok);
    recent = CRecentAddresses::Read(0);
    EXPECT_EQ(recent.size(), 11u);
    EXPECT_EQ(recent.front(), "SITE5.example.com/");
    EXPECT_EQ(std::count(recent.begin(), recent.end(), "site5.example.com/"), 0);
    EXPECT_TRUE(CRecentAddresses::Read(1).empty()) << "each scheme has its own list";

    const std::string stored = ProfileSection::ForReading("Settings").GetString("URI http");
    EXPECT_EQ(stored.rfind("|SITE5.example.com/|site13.example.com/", 0), 0u) << stored;
    EXPECT_EQ(CRecentAddresses::Parse("||a||b|"), (std::vector<std::string>{"a", "b"}));

    // Switching to a scheme fills the box from its list.
    page.ChooseScheme(CUrlPageLogic::kHttps);
    EXPECT_EQ(page.address, "");
    page.ChooseScheme(CUrlPageLogic::kHttp);
    EXPECT_EQ(page.address, "SITE5.example.com/");
    EXPECT_TRUE(page.StartEnabled());
}

}  // namespace
