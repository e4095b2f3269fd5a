// The tip of the day: cycling through the tip file with the position in the profile, and
// the files that have no tip to give.

#include "TipOfTheDay.h"

#include "ProfileSection.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>


namespace {

// Each test has a settings store and a folder of its own.
class TipOfTheDay : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment tipEnvironment;
    std::string WriteTipFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = (tipEnvironment.root() / name).string();
        testsupport::writeFile(path, bytes);
        return path;
    }
};

int TipPosition()
{
    return ProfileSection::ForReading("Tip").GetInt("FilePos", -100);
}

TEST_F(TipOfTheDay, ThreeLinesCycleRoundWithTheirPositions)
{
    const std::string file = WriteTipFile("tips.txt", "one\r\ntwo\nthree\n");
    ProfileSection::ForWriting("Tip").WriteInt("FilePos", 0);
    const std::pair<std::string, int> shown[] = {{"one", 1}, {"two", 2}, {"three", 3}, {"one", 1}, {"two", 2}};
    for (const auto& [tip, position] : shown) {
        EXPECT_EQ(FetchNextTip(file), tip);
        EXPECT_EQ(TipPosition(), position);
    }
    // A position past the end, and a negative one, start at the first line.
    for (const int stored : {7, -4}) {
        ProfileSection::ForWriting("Tip").WriteInt("FilePos", stored);
        EXPECT_EQ(FetchNextTip(file), "one") << stored;
        EXPECT_EQ(TipPosition(), 1) << stored;
    }
}

TEST_F(TipOfTheDay, MissingOrEmptyFileShowsTheNoTipTextAndKeepsThePosition)
{
    ProfileSection::ForWriting("Tip").WriteInt("FilePos", 2);
    for (const std::string& file : {WriteTipFile("empty.txt", ""), std::string("/nonexistent/varlotips.txt")}) {
        EXPECT_EQ(FetchNextTip(file), kNoTipText) << file;
        EXPECT_EQ(TipPosition(), 2) << file;
    }
}

TEST_F(TipOfTheDay, StartupSwitchDefaultsToShown)
{
    EXPECT_TRUE(ShowTipsAtStartup());
    SetShowTipsAtStartup(false);
    EXPECT_FALSE(ShowTipsAtStartup());
}

}  // namespace
