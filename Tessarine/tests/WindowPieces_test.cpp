// The display-free pieces of the main frame: the stored window placement and the stepping
// through the view tabs.

#include "TabStepping.h"
#include "WindowPlacement.h"

#include <gtest/gtest.h>

TEST(WindowPlacementText, TenNumbersAreReadAndAnythingElseLeavesThePlacement)
{
    // The rejected texts that hold numbers start with 0 where this starts with 7, so a parser that
    // stored fields before it noticed the error would fail the comparison.
    const WindowPlacement before{7, 7, 7, 7, 7, 7, {7, 7, 7, 7}};
    struct Case {
        const char* text;
        bool read;
        WindowPlacement expected;
    };
    const Case cases[] = {
        {"0,1,-1,-1,-8,-30,100,50,900,650", true, {0, 1, -1, -1, -8, -30, {100, 50, 900, 650}}},
        {"2, 3, 0, 0, 0, 0, 10, 20, 30, 40", true, {2, 3, 0, 0, 0, 0, {10, 20, 30, 40}}},
        {"", false, before},
        {"0,1,2,3,4,5,6,7,8", false, before},         // nine numbers
        {"0,1,2,3,4,5,6,7,8,9,10", false, before},    // eleven
        {"0,1,2,3,4,5,6,7,8,x", false, before},
        {"0;1;2;3;4;5;6;7;8;9", false, before},
        {"0,1,2,3,4,5,6,7,8,9 trailing", false, before},
        {"0,1,2,3,4,5,6,7,8,99999999999999", false, before},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row, or the numbers of an accepted text would carry over into the
        // rows that expect no change.
        WindowPlacement placement = before;
        EXPECT_EQ(ParseWindowPlacement(c.text, placement), c.read) << c.text;
        EXPECT_EQ(placement, c.expected) << c.text;
    }
}

TEST(WindowPlacementText, AWrittenPlacementReadsBackTheSame)
{
    // The ten values differ enough that two swapped fields would show in the text, whose literal
    // also pins the flag constant to 2 as the first number.
    const WindowPlacement placement{kPlacementRestoreToMaximized, 3, -1, -1, -4, -4, {12, 34, 1012, 734}};
    const std::string text = FormatWindowPlacement(placement);
    EXPECT_EQ(text, "2,3,-1,-1,-4,-4,12,34,1012,734");
    WindowPlacement read;
    // The assertion ends the test on a failed parse, so the comparison below only sees a placement
    // that was really read.
    ASSERT_TRUE(ParseWindowPlacement(text, read));
    EXPECT_EQ(read, placement);
}

TEST(WindowPlacementText, TheFirstStartFillsTheWorkAreaCutToTheScreen)
{
    EXPECT_EQ(FirstStartRect({0, 30, 1280, 800}, 1280, 800), (PlacementRect{0, 30, 1280, 800}));
    // A work area larger than the screen (several monitors) is cut to one screen.
    EXPECT_EQ(FirstStartRect({0, 0, 2560, 1440}, 1920, 1080), (PlacementRect{0, 0, 1920, 1080}));
    // The limit applies to the size, not to the right edge: 2000 - 100 is 1900 wide, cut to 1024,
    // which puts the right edge at 100 + 1024 = 1124.
    EXPECT_EQ(FirstStartRect({100, 0, 2000, 900}, 1024, 768), (PlacementRect{100, 0, 1124, 768}));
}

TEST(WindowPlacementText, ARestoredRectangleIsMovedAndCutIntoTheWorkArea)
{
    // The area is 1280 by 770. A rectangle that fits keeps its size and is only shifted: the third
    // row is 800 by 400, so its left becomes 1280 - 800 = 480 and its top 800 - 400 = 400.
    const PlacementRect work{0, 30, 1280, 800};
    const struct {
        PlacementRect saved;
        PlacementRect shown;
    } cases[] = {
        {{100, 100, 900, 700}, {100, 100, 900, 700}},    // inside: unchanged
        {{0, 0, 1282, 825}, {0, 30, 1280, 800}},         // larger than the area: cut
        {{600, 500, 1400, 900}, {480, 400, 1280, 800}},  // over the right and bottom edges: moved in
        {{-300, -50, 500, 400}, {0, 30, 800, 480}},      // over the left and top edges
        {{3000, 2000, 3800, 2600}, {480, 200, 1280, 800}},  // on a screen that is gone
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitIntoWorkArea(c.saved, work), c.shown)
            << c.saved.left << "," << c.saved.top << "," << c.saved.right << "," << c.saved.bottom;
}

TEST(ViewTabStepping, NextAndPreviousWrapAndStepOverTheBrowserWhenItIsOff)
{
    struct Case {
        bool next;
        int current;
        bool integrated;
        int tab;
        bool openInShell;
    };
    // Tab 1 is the browser. With integrated false, openInShell is expected only when the step
    // passes over tab 1 (0 to 2, or 2 to 0), not when it starts there.
    const Case cases[] = {
        {true, 0, true, 1, false},  {true, 6, true, 7, false},  {true, 7, true, 0, false},
        {true, 0, false, 2, true},  {true, 1, false, 2, false}, {false, 0, true, 7, false},
        {false, 3, true, 2, false}, {false, 2, true, 1, false}, {false, 2, false, 0, true},
        {false, 1, false, 0, false},
    };
    for (const Case& c : cases) {
        // With 8 tabs the last index is 7, which is where the wrapping rows turn round.
        const TabStep step = c.next ? NextViewTab(c.current, 8, c.integrated) : PreviousViewTab(c.current, 8, c.integrated);
        EXPECT_EQ(step.tab, c.tab) << (c.next ? "next" : "previous") << " from " << c.current;
        EXPECT_EQ(step.openInShell, c.openInShell) << (c.next ? "next" : "previous") << " from " << c.current;
    }
}

TEST(ViewHelp, EachViewHasItsSectionOfTheHelpPagesAndEverythingElseTheWindows)
{
    // 8 and -1 lie just outside the tab indexes 0 to 7 and must both give the general section.
    const std::pair<int, const char*> cases[] = {{0, "scan-parameters"}, {1, "browser-view"}, {5, "site-properties"},
                                                 {7, "web-methods"},     {8, "window"},       {-1, "window"}};
    for (const auto& [view, section] : cases)
        EXPECT_STREQ(HelpSectionOfView(view), section) << view;
}
