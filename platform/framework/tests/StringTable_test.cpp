/*
 * Checks two process-wide services: string rows looked up by number, and message boxes passed to
 * an installable handler. Rows and handler outlast a single call, so the second test puts the
 * previous handler back.
 */
#include <gtest/gtest.h>

#include "MessageBoxRouter.h"
#include "StringTable.h"

#include <vector>

using namespace platform::framework;

TEST(StringTable, RegisteredRowsLoadAndLaterRowsReplaceEarlierOnes)
{
    static const StringRow first[] = {{900001, "first"}, {900002, "second"}};
    static const StringRow again[] = {{900002, "replaced"}};
    RegisterStrings(first);
    RegisterStrings(again);
    std::string text;
    ASSERT_TRUE(LoadStringResource(900001, text));
    EXPECT_EQ(text, "first");
    ASSERT_TRUE(LoadStringResource(900002, text));
    EXPECT_EQ(text, "replaced");
    EXPECT_FALSE(LoadStringResource(900003, text));
}

TEST(MessageBoxRouter, SilentByDefaultAndRecordsThroughAnInstalledHandler)
{
    EXPECT_EQ(ShowMessageBox("text", "caption", MB_OK), 0);
    std::vector<std::string> seen;
    auto previous = SetMessageBoxHandler([&](const std::string& text, const std::string& caption, unsigned flags) {
        seen.push_back(caption + "|" + text + "|" + std::to_string(flags));
        return static_cast<int>(IDYES);
    });
    EXPECT_EQ(ShowMessageBox("Create?", "", MB_YESNO | MB_ICONINFORMATION), IDYES);
    // The handler refers to the local seen, so it must be removed before the test returns.
    SetMessageBoxHandler(previous);
    EXPECT_EQ(ShowMessageBox("again", "", MB_OK), 0);
    ASSERT_EQ(seen.size(), 1u);
    // The empty caption leaves nothing before the first bar; 68 is MB_YESNO (4) plus
    // MB_ICONINFORMATION (64).
    EXPECT_EQ(seen[0], "|Create?|68");
}
