/*
 * Checks the monitor's window rules on values built in memory: column layouts, menu and toolbar
 * states, links and program arguments, centred text, window placement and the dial-up dialog.
 * Larger rule sets are written as tables whose rows carry an input and the expected answer, and
 * the failure message names the row. Layouts and placements are also taken through their stored
 * text and back, because that text must reproduce the same state at the next opening.
 */
#include "ColumnLayout.h"
#include "CommandStates.h"
#include "DialupDialogLogic.h"
#include "ExternalCommands.h"
#include "ResultsContent.h"
#include "ToolBarButtons.h"

#include <gtest/gtest.h>

namespace {

using namespace monitorcmd;

TEST(ColumnLayout, EventListReadsAndWritesItsWidthsInStoredOrder)
{
    // The stored text begins with the second column and ends with the first: column 0 is the last
    // number and column i is number i. Reading 10,20,30,40,50,60 therefore gives Name 60 and
    // column 1 the width 10.
    ColumnLayout columns = EventListColumns();
    EXPECT_EQ(columns.WidthsText(), "160,120,200,150,150,150");
    EXPECT_EQ(columns.Column(0).heading, "Name");
    EXPECT_EQ(columns.Width(0), 150);
    EXPECT_EQ(columns.Width(1), 160);

    columns.ReadWidths("10,20,30,40,50,60");
    EXPECT_EQ(columns.Width(0), 60);
    EXPECT_EQ(columns.Width(1), 10);
    EXPECT_EQ(columns.Width(5), 50);
    EXPECT_EQ(columns.WidthsText(), "10,20,30,40,50,60");

    // A zero sixth width (the name column) takes its default; a squeezed column is kept at 5.
    columns.ReadWidths("10,20,30,40,50,0");
    EXPECT_EQ(columns.Width(0), 150);
    // Column 2 is the second stored number, so the 5 appears there and its neighbours keep their
    // values.
    columns.SetWidth(2, 0);
    EXPECT_EQ(columns.WidthsText(), "10,5,30,40,50,150");
}

TEST(ColumnLayout, MalformedStoredTextsKeepTheDefaults)
{
    // A text is taken whole or not at all: 1,2,3,4x does not apply its first three widths. An
    // order must hold each of 0 to 3 once, so the rows try too few entries, a repeated one, one
    // too large and a negative one.
    struct Case {
        const char* widths;
        const char* order;
    } cases[] = {{"", ""}, {"1,2,3", "0,1,2"}, {"a,b,c,d", "0,1,1,3"}, {"1;2;3;4", "3,2,1,7"}, {"1,2,3,4x", "-1,0,1,2"}};
    for (const Case& c : cases) {
        // A new layout for each row, so nothing accepted earlier can hide a failure.
        ColumnLayout columns = EventLogColumns();
        columns.ReadWidths(c.widths);
        columns.ReadOrder(c.order);
        EXPECT_EQ(columns.WidthsText(), "150,220,140,250") << c.widths;
        EXPECT_EQ(columns.OrderText(), "0,1,2,3") << c.order;
    }
}

TEST(ColumnLayout, DraggedLogColumnsComeBackByName)
{
    // The user dragged Name to the front and widened Status; the next opening shows the
    // same columns in the same places however often it is reopened.
    ColumnLayout first = EventLogColumns();
    first.ReadWidths("150,220,140,250");
    // Entry i is the place of column i, so column 3, Name, goes to place 0 and the others move one
    // to the right.
    ASSERT_TRUE(first.SetPositions({1, 2, 3, 0}));
    first.SetWidth(1, 300);
    // Stored places and display order are inverses of each other, and this permutation is not its
    // own inverse. Mixing them up would move the columns at an opening, which repeating the round
    // trip makes visible.
    for (int opening = 0; opening < 3; ++opening) {
        ColumnLayout next = EventLogColumns();
        next.ReadWidths(first.WidthsText());
        next.ReadOrder(first.OrderText());
        // The inverse of 1,2,3,0: place 0 shows column 3, place 1 column 0, and so on.
        EXPECT_EQ(next.DisplayOrder(), (std::vector<int>{3, 0, 1, 2}));
        EXPECT_EQ(next.Width(1), 300);
        EXPECT_EQ(next.Column(static_cast<std::size_t>(next.DisplayOrder()[0])).heading, "Name");
        // The next round starts from what was read back, so an error would build up instead of
        // being reset.
        first = next;
    }
    // Place 0 is given twice, so the call is refused and the earlier order stays in force.
    EXPECT_FALSE(first.SetPositions({0, 0, 1, 2}));
    EXPECT_EQ(first.OrderText(), "1,2,3,0");

    // Four zero widths are written back as fives.
    ColumnLayout squeezed = EventLogColumns();
    for (std::size_t i = 0; i < squeezed.Count(); ++i)
        squeezed.SetWidth(i, 0);
    EXPECT_EQ(squeezed.WidthsText(), "5,5,5,5");
}

// The baseline is an enabled, scheduled event; the tests switch on the one fact they are about.
MonitorRow Row(std::size_t index)
{
    MonitorRow row;
    row.index = index;
    row.hasSchedule = true;
    row.enabled = true;
    return row;
}

TEST(CommandStates, MenuItemsFollowTheSelectedRow)
{
    // The table below stores pointers to these rows, so they must stay alive until the loop has
    // finished.
    MonitorRow plain = Row(0);
    MonitorRow running = Row(1);
    running.running = true;
    MonitorRow waiting = Row(2);
    waiting.waitingForDialup = true;
    MonitorRow disabled = Row(3);
    disabled.enabled = false;
    MonitorRow unscheduled = Row(4);
    // enabled is false here as in the disabled row, but there is no schedule to enable. The item
    // must stay grey and keep its Disable text.
    unscheduled.hasSchedule = unscheduled.enabled = false;
    MonitorRow withDetails = Row(5);
    withDetails.hasDetails = true;
    // Has details like row 5, yet Report is expected to be disabled: at index 10 the position
    // rules it out, not the missing report.
    MonitorRow eleventh = Row(10);
    eleventh.hasDetails = true;
    MonitorRow resumable = Row(6);
    resumable.canResume = true;

    // A null row means no selection. shownId differs from id where one item serves two commands:
    // Start turns into Stop while the event runs, and Stop back into Start after it. The Enable
    // item names the action it would take, so an enabled event reads Disable.
    struct Case {
        const char* what;
        int id;
        const MonitorRow* row;
        int shownId;
        bool enabled;
        const char* text;
    } cases[] = {
        {"add without selection", kAdd, nullptr, kAdd, true, "&Add...\tAlt+A"},
        {"edit without selection", kEdit, nullptr, kEdit, false, "&Edit..."},
        {"edit", kEdit, &plain, kEdit, true, "&Edit..."},
        {"delete", kDelete, &plain, kDelete, true, "&Delete\tDel"},
        {"delete while waiting for dial-up", kDelete, &waiting, kDelete, false, "&Delete\tDel"},
        {"report without details", kReport, &plain, kReport, false, "&Report..."},
        {"report with details", kReport, &withDetails, kReport, true, "&Report..."},
        {"report of the eleventh event", kReport, &eleventh, kReport, false, "&Report..."},
        {"enable without selection", kEnable, nullptr, kEnable, false, "Disa&ble"},
        {"enable of an enabled event", kEnable, &plain, kEnable, true, "Disa&ble"},
        {"enable of a disabled event", kEnable, &disabled, kEnable, true, "Ena&ble"},
        {"enable without a schedule", kEnable, &unscheduled, kEnable, false, "Disa&ble"},
        {"start without selection", kStartNow, nullptr, kStartNow, false, "Start &Now"},
        {"start", kStartNow, &plain, kStartNow, true, "Start &Now"},
        {"start while running becomes stop", kStartNow, &running, kStopNow, true, "Stop &Now"},
        {"stop after the run becomes start", kStopNow, &plain, kStartNow, true, "Start &Now"},
        {"start while waiting", kStartNow, &waiting, kStartNow, false, "Start &Now"},
        {"resume", kResumeScan, &resumable, kResumeScan, true, "&Resume Scan"},
        {"resume by the rules", kResumeScan, &plain, kResumeScan, false, "&Resume Scan"},
        {"resume without selection", kResumeScan, nullptr, kResumeScan, false, "&Resume Scan"},
        {"stop using", kShutdown, nullptr, kShutdown, true, "&Stop Using VARLO Pellorin"},
        {"about", kAbout, nullptr, kAbout, true, "&About VARLO Pellorin"},
    };
    for (const Case& c : cases) {
        // The window facts are left at their defaults; the test after this one varies them.
        const CommandState state = MenuCommandState(c.id, c.row, {});
        EXPECT_EQ(state.id, c.shownId) << c.what;
        EXPECT_EQ(state.enabled, c.enabled) << c.what;
        EXPECT_EQ(state.text, c.text) << c.what;
    }
}

TEST(CommandStates, WindowFactsAndTheToolBarsStopButton)
{
    // The three facts act separately: the first switches between Open and Close, the second
    // enables the desktop program and the third the dial-up command.
    EXPECT_EQ(MenuCommandState(kOpenWindow, nullptr, {true, false}).text, "&Close Window");
    EXPECT_EQ(MenuCommandState(kOpenWindow, nullptr, {false, false}).text, "&Open Window");
    EXPECT_FALSE(MenuCommandState(kLaunchDesktop, nullptr, {true, false}).enabled);
    EXPECT_TRUE(MenuCommandState(kLaunchDesktop, nullptr, {true, true}).enabled);
    EXPECT_EQ(MenuCommandState(kLaunchDesktop, nullptr, {true, true}).text, "&VARLO Tessarine");
    EXPECT_FALSE(MenuCommandState(kDialup, nullptr, {true, true, false}).enabled);
    EXPECT_TRUE(MenuCommandState(kDialup, nullptr, {true, false, true}).enabled);
    EXPECT_EQ(MenuCommandState(kDialup, nullptr, {true, false, true}).text, "&Dial-Up Connection...");

    MonitorRow idle = Row(0);
    MonitorRow running = Row(0);
    running.running = true;
    EXPECT_FALSE(ToolBarCommandEnabled(kStopNow, nullptr, {}));
    // Unlike the menu item, the toolbar's Stop button does not turn into Start for an idle event;
    // it is just disabled.
    EXPECT_FALSE(ToolBarCommandEnabled(kStopNow, &idle, {}));
    EXPECT_TRUE(ToolBarCommandEnabled(kStopNow, &running, {}));
    EXPECT_TRUE(ToolBarCommandEnabled(kHelpTopics, nullptr, {}));
    EXPECT_TRUE(ToolBarCommandEnabled(kAdd, nullptr, {}));
    EXPECT_FALSE(ToolBarCommandEnabled(kEdit, nullptr, {}));
}

TEST(MonitorRow, StatusTextShowsProgressOrTheDialupState)
{
    MonitorRow row = Row(0);
    EXPECT_EQ(RowStatusText(row), "");
    row.waitingForDialup = true;
    row.dialupState = "Dialing";
    EXPECT_EQ(RowStatusText(row), "Dialing");
    // waitingForDialup is still set, so this shows that a running event's progress wins over the
    // dial-up state.
    row.running = true;
    EXPECT_EQ(RowStatusText(row), "Checking links...");
    // Time 0 stands for an event that has not run and is not formatted as a date.
    EXPECT_EQ(RowTimeText(0), "Never");
}

TEST(ToolBarButtons, ImagesAndLabelsCountOnlyButtons)
{
    // The button ids and the label text are separate lists joined by position. A button added to
    // one of them alone would shift the labels after it.
    const auto monitor = NumberToolBarButtons(MonitorToolBarIds(), true);
    const auto labels = SplitToolBarLabels(kMonitorToolBarLabels);
    ASSERT_EQ(monitor.size(), 6u);
    ASSERT_EQ(labels, (std::vector<std::string>{"Add", "Edit", "Delete", "Report", "Stop", "Help"}));
    EXPECT_EQ(monitor[4].commandId, kStopNow);
    // label is signed because -1 means no label, hence the cast before indexing.
    EXPECT_EQ(labels[static_cast<std::size_t>(monitor[4].label)], "Stop");
    EXPECT_EQ(monitor[5].image, 5);

    // Id 0 is a separator and does not advance the count: id 2 at position 2 gets image 1, and id
    // 3 at position 5 gets image 2. A separator has image 0 and label -1, so image 0 alone does
    // not identify the first button.
    const auto mixed = NumberToolBarButtons({1, 0, 2, 0, 0, 3}, true);
    const int images[] = {0, 0, 1, 0, 0, 2};
    const int labelIndexes[] = {0, -1, 1, -1, -1, 2};
    for (std::size_t i = 0; i < mixed.size(); ++i) {
        EXPECT_EQ(mixed[i].separator, i == 1 || i == 3 || i == 4) << i;
        EXPECT_EQ(mixed[i].image, images[i]) << i;
        EXPECT_EQ(mixed[i].label, labelIndexes[i]) << i;
    }
    // With the second argument false a real button has no label either.
    EXPECT_EQ(NumberToolBarButtons({7}, false)[0].label, -1);
    EXPECT_EQ(SplitToolBarLabels("A\nB"), (std::vector<std::string>{"A", "B"}));
    // An empty text gives no labels at all, not one empty label.
    EXPECT_EQ(SplitToolBarLabels(""), std::vector<std::string>{});
}

TEST(ExternalCommands, LinksOpenOnlyWebAndMailAddresses)
{
    struct Case {
        const char* address;
        bool opens;
    } cases[] = {{"http://www.example.com/", true},  {"HTTPS://example.com", true},
                 {"mailto:support@example.com", true}, {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},       {"/usr/bin/xterm", false},
                 {"http://", false},                  {"-display", false},
                 {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsOpenableLink(c.address), c.opens) << c.address;
}

TEST(ExternalCommands, ProgramsStartWithArgumentVectors)
{
    EXPECT_EQ(OpenDocumentCommand("/r/summary.html"), (std::vector<std::string>{"xdg-open", "/r/summary.html"}));
    // The path stays one element despite its spaces and semicolon, with no quoting added.
    // Splitting it would turn one file name into several arguments.
    EXPECT_EQ(AnalyzeCommand("/bin/varlo-desktop", "/e/~t1f.vts; rm -rf ~"),
              (std::vector<std::string>{"/bin/varlo-desktop", "-nodialog", "-showproblems", "/e/~t1f.vts; rm -rf ~"}));
    EXPECT_EQ(ViewLogReportCommand("varlo-desktop"), (std::vector<std::string>{"varlo-desktop", "-viewlogreport"}));
    // Only the middle of the line is checked, with the second argument as the error code.
    EXPECT_NE(SpawnFailureLogText(0, 2).find(",Unable to spawn process. Error code is 2, "), std::string::npos);
}

TEST(ResultsContent, CentringLinesLeaveShortTextsInTheMiddle)
{
    // Half of the free lines, rounded down, go above the text: (10 - 2) / 2 = 4 and (10 - 3) / 2 =
    // 3. A single line gets none, nor does an empty text or one that fills the window or exceeds
    // it.
    struct Case {
        int visible, lines, expected;
    } cases[] = {{10, 2, 4}, {10, 3, 3}, {10, 1, 0}, {10, 10, 0}, {10, 12, 0}, {0, 2, 0}, {11, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CountCentringLines(c.visible, c.lines), c.expected) << c.visible << "/" << c.lines;
    EXPECT_EQ(CountTextLines(""), 0);
    EXPECT_EQ(CountTextLines("one"), 1);
    EXPECT_EQ(CountTextLines("one\ntwo"), 2);
    // A final line end closes the last line and does not begin another, so this is still two.
    EXPECT_EQ(CountTextLines("one\ntwo\n"), 2);
}

} // namespace

#include "WindowPlacement.h"

namespace {

TEST(WindowPlacement, TenNumbersOrNothing)
{
    // The last four numbers are left, top, right and bottom, so the width is 810 - 10 = 800.
    const auto stored = WindowPlacement::Parse("2,3,-1,-1,-8,-8,10,20,810,620");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->showCommand, WindowPlacement::kShowMaximized);
    EXPECT_EQ(stored->right - stored->left, 800);
    EXPECT_EQ(stored->Format(), "2,3,-1,-1,-8,-8,10,20,810,620");
    // Refused in turn: an empty text, nine numbers, a right edge of 5 left of the left edge 10,
    // and a value that is no number.
    for (const char* bad : {"", "1,1,0,0,0,0,10,20,810", "1,1,0,0,0,0,10,20,5,620", "x,1,0,0,0,0,10,20,810,620"})
        EXPECT_FALSE(WindowPlacement::Parse(bad)) << bad;
    // Of takes a position and a size but stores edges: 5 + 100 = 105 and 6 + 50 = 56.
    EXPECT_EQ(WindowPlacement::Of(5, 6, 100, 50, false, false).Format(), "0,1,-1,-1,-1,-1,5,6,105,56");
    // The first flag changes the leading pair from 0,1 to 2,3 and leaves the rectangle as it was.
    EXPECT_EQ(WindowPlacement::Of(5, 6, 100, 50, true, false).Format(), "2,3,-1,-1,-1,-1,5,6,105,56");
}

} // namespace

TEST(DialupDialogRules, ListChoiceCredentialsAndTheCheckBox)
{
    DialupSettings settings;
    settings.useDialup = 1;
    settings.connectionName = "Office";
    settings.userName = "jane";
    settings.password = "pw";
    settings.domain = "CORP";
    // Office is passed twice and out of order; the list drops the duplicate and sorts the names.
    const DialupDialogLogic listed(settings, {"Office", "Home", "Office", "Anna's link"});
    EXPECT_EQ(listed.Connections(), (std::vector<std::string>{"Anna's link", "Home", "Office"}));
    EXPECT_EQ(listed.InitialConnection(), "Office");
    EXPECT_TRUE(listed.InitialChecked());

    // The configured credentials belong to the configured connection only.
    const DialupDialogLogic::Credentials typed{"joe", "typed", "LAB"};
    EXPECT_EQ(listed.CredentialsFor("Office", typed).password, "pw");
    EXPECT_EQ(listed.CredentialsFor("Office", typed).user, "jane");
    // For another connection the typed user is kept but the typed password is not, so it has to be
    // entered again.
    EXPECT_EQ(listed.CredentialsFor("Home", typed).password, "");
    EXPECT_EQ(listed.CredentialsFor("Home", typed).user, "joe");
    EXPECT_EQ(listed.CredentialsFor("office", typed).password, "") << "names compare exactly";

    // Without a configured name the first listed one; with neither, the box cannot stay on.
    DialupSettings fresh;
    fresh.useDialup = 1;
    EXPECT_EQ(DialupDialogLogic(fresh, {"b", "a"}).InitialConnection(), "a");
    const DialupDialogLogic empty(fresh, {});
    // The settings ask for dial-up, but without a configured or listed name there is nothing to
    // dial, so the box starts unchecked.
    EXPECT_FALSE(empty.InitialChecked());
    EXPECT_FALSE(empty.CanCheck(""));
    EXPECT_TRUE(empty.CanCheck("typed link"));
    // Even a checked box with an empty name is saved as off, so dial-up cannot be turned on
    // without a connection.
    EXPECT_EQ(empty.Result(true, "", {}).useDialup, 0);

    // OK: checked takes all four; unchecked keeps them.
    const DialupSettings on = listed.Result(true, "Home", typed);
    EXPECT_EQ(on.useDialup, 1);
    EXPECT_EQ(on.connectionName, "Home");
    EXPECT_EQ(on.password, "typed");
    EXPECT_EQ(on.domain, "LAB");
    // Home is selected and credentials are typed, yet unchecking discards both and keeps the
    // stored Office settings, ready for the box to be checked again.
    const DialupSettings off = listed.Result(false, "Home", typed);
    EXPECT_EQ(off.useDialup, 0);
    EXPECT_EQ(off.connectionName, "Office");
    EXPECT_EQ(off.password, "pw");
}
