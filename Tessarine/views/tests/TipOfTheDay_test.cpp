// The tip of the day: cycling through the tip file with the position in the profile, and
// the files that have no tip to give.

#include "TipOfTheDay.h"

#include "ProfileSection.h"
#include "TSLCommandLineInfo.h"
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

// The tip waits for a click, so it shows only in an attended start that runs no work of its
// own; a file to open, the problem list or the editor's switch still get it.
TEST_F(TipOfTheDay, StartupTipOnlyInAnAttendedStartWithoutWork)
{
    const struct {
        std::vector<std::string> arguments;
        bool mayShowPrompts;
        bool shown;
    } rows[] = {
        {{}, true, true},
        {{"/maps/site.vts"}, true, true},
        {{"-showproblems", "/maps/site.vts"}, true, true},
        {{}, false, false},
        {{"-scan:/a.spln"}, true, false},
        {{"-nogui", "-scan:/a.spln"}, true, false},
        {{"-script:/a.txt"}, true, false},
        {{"-baseline:/a.vts", "-compare:/b.vts"}, true, false},
        {{"-vtstox:/maps"}, true, false},
    };
    for (const bool stored : {true, false}) {
        SetShowTipsAtStartup(stored);
        for (const auto& row : rows) {
            CTSLCommandLineInfo commandLine(true);
            commandLine.Parse(row.arguments);
            EXPECT_EQ(TipShowsAtStartup(commandLine, row.mayShowPrompts), stored && row.shown)
                << ::testing::PrintToString(row.arguments) << " prompts " << row.mayShowPrompts << " switch " << stored;
        }
    }
}

}  // namespace
