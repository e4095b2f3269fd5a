#include <gtest/gtest.h>

#include "PathHelpers.h"
#include "SiteInfoFolders.h"
#include "TestEnvironment.h"
#include "WorkFiles.h"

#include <filesystem>
#include <map>
#include <system_error>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Restores the process-wide site folders a test changes.
class SiteInfoFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedBase = GetSiteInfoBaseFolder();
        m_savedKey = GetSiteFolderKey();
        SetSiteInfoBaseFolder((m_env.root() / "SiteInfo").string());
    }
    void TearDown() override
    {
        SetSiteInfoBaseFolder(m_savedBase);
        if (m_savedKey.empty())
            ClearSiteFolderKey();
    }

    static std::string NameOf(const std::string& key)
    {
        return testsupport::readFile(fs::path(GetSiteInfoBaseFolder()) / key / "name.txt");
    }

    testsupport::IsolatedEnvironment m_env;

private:
    std::string m_savedBase;
    std::string m_savedKey;
};

}  // namespace

TEST(SiteFolderKey, IsLengthDigitsAndSignedByteSum)
{
    const std::string text123(123, 'a');
    // 23 characters adding up to 1987: 22 x 'V' (86) and one '_' (95).
    const std::string text23 = std::string(22, 'V') + "_";
    struct Row {
        std::string text;
        std::string key;
    };
    const Row rows[] = {
        {"", "000"},
        {"abcde", "05495"},
        {text23, "231987"},
        {text123, "23" + std::to_string(123 * 97)},
        {"\xE9\xE9", "02-46"},  // bytes above 127 count as negative
        {"a\xE9", "0274"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MakeSiteFolderKey(row.text), row.key) << row.text;
}

TEST_F(SiteInfoFolders, CollidingSiteRootsGetFoldersOfTheirOwn)
{
    const std::string first = "http://www.example.com/xy/";
    const std::string second = "http://www.example.com/yx/";
    ASSERT_EQ(MakeSiteFolderKey(first), MakeSiteFolderKey(second));

    EXPECT_EQ(SelectSiteFolderKey(first), MakeSiteFolderKey(first));
    EXPECT_EQ(GetSiteFolderKey(), MakeSiteFolderKey(first));
    const std::string secondKey = MakeSiteFolderKey("0" + second);
    EXPECT_EQ(SelectSiteFolderKey(second), secondKey);
    EXPECT_EQ(GetSiteFolderKey(), secondKey);
    EXPECT_EQ(GetCurrentSiteFolder(), GetSiteInfoBaseFolder() + secondKey + "/");

    EXPECT_EQ(NameOf(MakeSiteFolderKey(first)), first);
    EXPECT_EQ(NameOf(secondKey), second);
    // Each root finds its own folder again.
    EXPECT_EQ(SelectSiteFolderKey(first), MakeSiteFolderKey(first));
    EXPECT_EQ(SelectSiteFolderKey(second), secondKey);

    // A third root that collides with both moves on past "0" to "1".
    const std::string thirdLike = "http://www.example.com/y/x";  // same length and sum
    ASSERT_EQ(MakeSiteFolderKey(thirdLike), MakeSiteFolderKey(first));
    ASSERT_EQ(MakeSiteFolderKey("0" + thirdLike), MakeSiteFolderKey("0" + second));
    EXPECT_EQ(SelectSiteFolderKey(thirdLike), MakeSiteFolderKey("1" + thirdLike));
    EXPECT_EQ(NameOf(MakeSiteFolderKey("1" + thirdLike)), thirdLike);

    ClearSiteFolderKey();
    EXPECT_EQ(GetSiteFolderKey(), "");
}

TEST_F(SiteInfoFolders, ManyCollidingRootsFollowTheCandidateSequence)
{
    // Loopback roots differing only in the port have equal lengths and near sums, so their
    // candidate keys run into each other's folders; attempts also repeat keys ("12" and
    // "21"). Each root must still get the first free key of its own candidate sequence.
    std::map<std::string, std::string> owners;  // key -> root, as the folders hold them
    std::vector<std::pair<std::string, std::string>> chosen;
    for (int port = 10000; port < 10300; ++port) {
        const std::string root = "http://127.0.0.1:" + std::to_string(port) + "/";
        std::string expected = MakeSiteFolderKey(root);
        for (unsigned attempt = 0; owners.contains(expected); ++attempt)
            expected = MakeSiteFolderKey(std::to_string(attempt) + root);
        owners[expected] = root;
        ASSERT_EQ(SelectSiteFolderKey(root), expected) << root;
        chosen.emplace_back(root, expected);
    }
    for (const auto& [root, key] : chosen) {
        EXPECT_EQ(SelectSiteFolderKey(root), key) << root;
        EXPECT_EQ(NameOf(key), root);
    }
}

TEST_F(SiteInfoFolders, BackslashedRootsAreComparedWithForwardSlashes)
{
    const std::string backslashed = "C:\\site\\";
    const std::string key = SelectSiteFolderKey(backslashed);
    EXPECT_EQ(key, MakeSiteFolderKey("C:/site/"));
    EXPECT_EQ(NameOf(key), backslashed);  // written as given
    EXPECT_EQ(SelectSiteFolderKey("C:/site/"), key);
}

TEST_F(SiteInfoFolders, BaseFoldersEndWithASlash)
{
    SetSiteInfoBaseFolder("/data/site-info");
    EXPECT_EQ(GetSiteInfoBaseFolder(), "/data/site-info/");
    SetSiteInfoBaseFolder("/data/site-info/");
    EXPECT_EQ(GetSiteInfoBaseFolder(), "/data/site-info/");
    EXPECT_EQ(GetQuintorFolder("abcde"), "/data/site-info/05495/Quintr/");

    SetSiteInfoBaseToTemp();
    EXPECT_EQ(GetSiteInfoBaseFolder(), GetTempWorkFolder() + "SiteInfo/");

    // The default lies in the user's data folder, never beside the program.
    InitSiteInfoBaseFolder();
    EXPECT_EQ(GetSiteInfoBaseFolder(), (m_env.root() / "data" / "varlo" / "SiteInfo").string() + "/");
    EXPECT_TRUE(fs::is_directory(GetSiteInfoBaseFolder()));
}

TEST(SiteInfoTexts, GlobalCaptionTemplateFolderAndReportConfiguration)
{
    LoadGlobalVetticsCaption();
    EXPECT_EQ(GetGlobalVetticsCaption(), "Global Vettics");
    EXPECT_EQ(GetTemplateFolder(), GetAppFolder() + "template");

    const fs::path config = fs::path(GetAppFolder()) / "data" / "reports" / "reports.cfg";
    if (fs::exists(config))
        GTEST_SKIP() << "a reports.cfg exists beside the test program";
    fs::create_directories(config.parent_path());
    testsupport::writeFile(config, "first\r\n" + std::string(600, 'x') + "\nthird");
    EXPECT_EQ(ReadReportsCfgLine(1), "first");
    EXPECT_EQ(ReadReportsCfgLine(2), std::string(511, 'x'));
    EXPECT_EQ(ReadReportsCfgLine(3), "third");
    EXPECT_EQ(ReadReportsCfgLine(4), "");
    std::error_code ignored;  // the folders go only when nothing else is in them
    for (const fs::path& made : {config, config.parent_path(), config.parent_path().parent_path()})
        fs::remove(made, ignored);
    EXPECT_EQ(ReadReportsCfgLine(1), "");
}
