// The scan status window without a display: reading the engine's progress messages, what the
// window shows and its states, the refresh throttle, and the document opening, feeding and
// closing the window through its port.

#include "ProgressXml.h"
#include "ScanProgress.h"
#include "ScanStatusModel.h"
#include "ProfileSection.h"
#include "TSLDoc.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;
using Model = CScanStatusModel;

TScanProgress Parsed(const std::string& xml)
{
    TScanProgress progress;
    std::string why;
    EXPECT_TRUE(ParseScanProgress(xml, progress, why)) << xml << ": " << why;
    return progress;
}

}  // namespace

TEST(ScanProgressMessage, EachKindFillsItsFields)
{
    TScanProgress p = Parsed("<P><K>1</K><D>12</D><T>30</T><L>2</L></P>");
    EXPECT_EQ(p.kind, 1);
    EXPECT_EQ(p.details.m_sDone, "12");
    EXPECT_EQ(p.details.m_sRemaining, "30");
    EXPECT_EQ(p.details.m_sLevel, "2");

    p = Parsed("<X><K>2.0</K><I>7</I><U>http://h/a.html</U><S>2</S></X>");  // any root, 2.0 is 2
    EXPECT_EQ(p.kind, 2);
    EXPECT_EQ(p.details.m_sThread, "7");
    EXPECT_EQ(p.details.m_sUrl, "http://h/a.html");
    EXPECT_EQ(p.details.m_sState, "2");

    p = Parsed("<P><K>3</K><S>Processing the site map.</S><R>1</R><I>40</I></P>");
    EXPECT_EQ(p.kind, 3);
    EXPECT_EQ(p.details.m_sMessage, "Processing the site map.");
    EXPECT_EQ(p.details.m_nStartMark, 1);
    EXPECT_EQ(p.details.m_nPercent, 40);

    p = Parsed("<P><K>4</K><T>Checking robots.txt</T></P>");
    EXPECT_EQ(p.kind, 4);
    EXPECT_EQ(p.details.m_sStatusText, "Checking robots.txt");

    // Missing elements stay empty or 0.
    p = Parsed("<P><K>3</K></P>");
    EXPECT_EQ(p.details.m_sMessage, "");
    EXPECT_EQ(p.details.m_nPercent, 0);
}

// What the engine writes reads back as the same kind and fields.
TEST(ScanProgressMessage, TheEnginesOwnMessagesReadBack)
{
    CScanStatusModel m;
    m.Open();
    m.Apply(Parsed(BuildScanProgressXml(15, 42, 3)));
    EXPECT_EQ(m.GetStatusLine(), "Status: Scanning Done: 15 To Do: 42  Level:3");
    m.Apply(Parsed(BuildThreadStatusXml(4, "http://h/x&y.html", 77)));
    ASSERT_EQ(m.GetRows().size(), 1u);
    EXPECT_EQ(m.GetRows()[0].file, "http://h/x&y.html");
    EXPECT_EQ(m.GetRows()[0].state, "Verifying external");
    m.Apply(Parsed(BuildStatusTextXml("Checking <robots>")));
    EXPECT_EQ(m.GetStatusLine(), "Checking <robots>");
    m.Apply(Parsed(BuildSerializeProgressXml("Saving", 0, 0)));
    m.Apply(Parsed(BuildSerializeProgressXml("Saving", 0, 35)));
    EXPECT_EQ(m.GetBarPosition(), 35);
    EXPECT_EQ(m.GetStageText(), "Stage: Saving");
}

TEST(ScanProgressMessage, MalformedMessagesAreRefusedWithTheirReason)
{
    const struct {
        const char* xml;
        const char* why;
    } cases[] = {
        {"", "no numeric kind"},
        {"<P><K>1</K><D>3</D>", "not an XML text"},
        {"Done: 3", "not an XML text"},
        {"<P><D>3</D></P>", "no numeric kind"},
        {"<P><K>two</K></P>", "unknown kind \"two\""},
        {"<P><K>2.5</K><I>1</I></P>", "unknown kind \"2.5\""},
        {"<P><K>0</K></P>", "unknown kind \"0\""},
        {"<P><K>5</K></P>", "unknown kind \"5\""},
    };
    for (const auto& c : cases) {
        TScanProgress progress;
        std::string why;
        EXPECT_FALSE(ParseScanProgress(c.xml, progress, why)) << c.xml;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.xml << " -> " << why;
    }
}

TEST(ScanProgressMessage, StageCodesNameTheConnectionsState)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1", "Processing"}, {"2", "Fetching"}, {"3", "Parsing"}, {"4", "Verifying external"},
        {"5", "Complete"}, {"6", "Checking if modified?"}, {"7", "Connection dropped."},
        {"0", ""}, {"8", ""}, {"", ""}, {"12", ""}};
    for (const auto& [code, text] : cases)
        EXPECT_STREQ(ConnectionStageText(code), text) << "code " << code;
}

TEST(ScanStatusWindowModel, CountsConnectionsAndStagesShowAsTheEngineReports)
{
    Model m;
    m.SetOpeningText("Scanning.");
    m.Open();
    EXPECT_EQ(m.GetStatusLine(), "Scanning.");
    m.Apply(Parsed("<P><K>1</K><D>12</D><T>30</T><L>2</L></P>"));
    EXPECT_EQ(m.GetStatusLine(), "Status: Scanning Done: 12 To Do: 30  Level:2");

    // Rows are numbered by arrival, not by the engine's connection numbers.
    m.Apply(Parsed("<P><K>2</K><I>9</I><U>/a</U><S>2</S></P>"));
    m.Apply(Parsed("<P><K>2</K><I>4</I><U>/b</U><S>9</S></P>"));
    m.Apply(Parsed("<P><K>2</K><I>9</I><U>/c</U><S>3</S></P>"));
    ASSERT_EQ(m.GetRows().size(), 2u);
    EXPECT_EQ(m.GetRows()[0].connection, "0");
    EXPECT_EQ(m.GetRows()[0].file, "/c");
    EXPECT_EQ(m.GetRows()[0].state, "Parsing");
    EXPECT_EQ(m.GetRows()[1].connection, "1");
    EXPECT_EQ(m.GetRows()[1].state, "");

    // A reset restarts the numbering; new rows come in from the top, old ones stay.
    m.ResetConnections();
    m.Apply(Parsed("<P><K>2</K><I>4</I><U>/d</U><S>1</S></P>"));
    ASSERT_EQ(m.GetRows().size(), 3u);
    EXPECT_EQ(m.GetRows()[0].connection, "0");
    EXPECT_EQ(m.GetRows()[0].file, "/d");

    // Stage layout: the first message switches and leaves the bar; R and I move it.
    m.Apply(Parsed("<P><K>3</K><S>Updating site map data.</S><I>70</I></P>"));
    EXPECT_EQ(m.GetMode(), Model::kModeStage);
    EXPECT_TRUE(m.IsShrunk());
    EXPECT_EQ(m.GetStatusLine(), "Updating site map data.");
    EXPECT_EQ(m.GetStageText(), "Stage: Updating site map data.");
    EXPECT_EQ(m.GetBarPosition(), 0);
    const struct {
        int reset, percent, bar;
    } steps[] = {{0, 40, 40}, {0, 0, 40}, {1, 0, 0}, {1, 55, 55}};
    for (const auto& step : steps) {
        m.ShowStage("S", step.reset, step.percent);
        EXPECT_EQ(m.GetBarPosition(), step.bar) << step.reset << "/" << step.percent;
    }
    // A connection message goes back to the list layout.
    m.Apply(Parsed("<P><K>2</K><I>4</I><U>/e</U><S>5</S></P>"));
    EXPECT_EQ(m.GetMode(), Model::kModeConnections);
    EXPECT_FALSE(m.IsShrunk());
    m.Apply(Parsed("<P><K>4</K><T>Almost there</T></P>"));
    EXPECT_EQ(m.GetStatusLine(), "Almost there");
}

TEST(ScanStatusWindowModel, ButtonsFollowTheStatesAndCountsWaitWhilePausingOrStopping)
{
    struct Buttons {
        bool resume, pause, stop;
        bool operator==(const Buttons&) const = default;
    };
    const auto buttons = [](const Model& m) { return Buttons{m.ResumeEnabled(), m.PauseEnabled(), m.StopEnabled()}; };
    Model m;
    m.Open();
    EXPECT_EQ(buttons(m), (Buttons{false, true, true}));

    EXPECT_EQ(m.Pause(), Model::Action::kStopScan);
    EXPECT_EQ(m.GetState(), Model::kPausing);
    EXPECT_EQ(buttons(m), (Buttons{false, false, false}));
    m.ShowCounts("1", "5", "6");
    EXPECT_EQ(m.GetStatusLine(), "Pausing Scan");
    // A stage message while pausing does not switch layouts but starts the animation.
    m.ShowStage("x", 0, 0);
    EXPECT_EQ(m.GetMode(), Model::kModeConnections);
    EXPECT_TRUE(m.IsAnimating());

    EXPECT_FALSE(m.OnScanStopped()) << "a paused window stays open";
    EXPECT_EQ(m.GetState(), Model::kPaused);
    EXPECT_EQ(m.GetStatusLine(), "Scan paused.");
    EXPECT_EQ(buttons(m), (Buttons{true, false, true}));
    EXPECT_FALSE(m.OnScanStopped());

    EXPECT_EQ(m.Resume(), Model::Action::kContinueScan);
    EXPECT_EQ(buttons(m), (Buttons{false, true, true}));
    EXPECT_EQ(m.Resume(), Model::Action::kNone);

    EXPECT_EQ(m.Stop(), Model::Action::kStopScan);
    EXPECT_EQ(m.GetStatusLine(), "Stopping Scan");
    m.ShowCounts("1", "5", "6");
    EXPECT_EQ(m.GetStatusLine(), "Stopping Scan");
    EXPECT_EQ(m.Stop(), Model::Action::kNone);
    EXPECT_TRUE(m.OnScanStopped());
    EXPECT_EQ(m.GetState(), Model::kClosed);

    // Closing while paused ends the window without a call to the engine.
    Model paused;
    paused.Open();
    paused.Pause();
    paused.OnScanStopped();
    EXPECT_EQ(paused.Stop(), Model::Action::kEndWindow);
}

TEST(ScanStatusWindowModel, TheThrottleDrawsAFewTimesASecondAndNeverLosesTheLastChange)
{
    CRefreshThrottle throttle(250ms);
    const auto start = CRefreshThrottle::Clock::time_point{} + 1h;
    EXPECT_TRUE(throttle.Due(1, start));
    int draws = 1;
    // A storm: a change every millisecond for 2.1 seconds.
    std::uint64_t revision = 1;
    for (int ms = 1; ms <= 2100; ++ms)
        draws += throttle.Due(++revision, start + std::chrono::milliseconds(ms));
    EXPECT_LE(draws, 9);
    EXPECT_GE(draws, 8);
    // The last change is drawn at the next tick after the storm; nothing new, nothing drawn.
    EXPECT_TRUE(throttle.Due(revision, start + 2300ms));
    EXPECT_FALSE(throttle.Due(revision, start + 3000ms));
}

namespace {

// The port with a "window" that runs a script in place of its modal loop: the loop ends
// when the document ends the window (or the script returns, as a user closing it would).
class StatusWindowUi : public IDocumentUi {
public:
    void FatalMessage(const std::string&) override {}
    void MessageBox(const std::string&) override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void SetStatusText(const std::string&) override {}
    void UpdateAllViews(int) override {}
    void ShowTab(int) override {}
    void ShowFileView() override {}
    void ScanStatusChanged() override {}
    void EditStartupParms(int) override {}
    void SetGUIState(int) override {}
    bool ProcessingCommandLine() const override { return false; }
    void EngineMessage(std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void PostTask(std::function<void()>) override {}
    void EndProgram(int) override {}
    bool AskYesNo(const std::string&) override
    {
        ++questions;
        return answer;
    }

    void RunScanStatusWindow(CScanStatusModel& model, std::function<void(CScanStatusModel::Action)> onAction) override
    {
        ++opened;
        ended = false;
        if (script)
            script(model, onAction);
    }
    void ScanStatusWindowChanged() override { ++changes; }
    void EndScanStatusWindow() override
    {
        ended = true;
        ++ends;
    }

    std::function<void(CScanStatusModel&, const std::function<void(CScanStatusModel::Action)>&)> script;
    int opened = 0, changes = 0, ends = 0, questions = 0;
    bool ended = false, answer = true;
};

}  // namespace

class DocumentStatusWindow : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment environment;
    StatusWindowUi ui;
};

TEST_F(DocumentStatusWindow, ProgressShowsOnlyWhileTheWindowIsOpenAndAnEndingScanClosesIt)
{
    CTSLDoc doc(ui);
    // Not shown: dropped.
    doc.OnProgressDetails("<P><K>4</K><T>early</T></P>");
    EXPECT_EQ(ui.changes, 0);

    ui.script = [&](CScanStatusModel& model, const auto&) {
        EXPECT_TRUE(doc.IsScanStatusShown());
        EXPECT_EQ(model.GetStatusLine(), "Scanning.");
        doc.OnProgressDetails("<P><K>1</K><D>3</D><T>4</T><L>1</L></P>");
        doc.OnProgressDetails("<P><K>9</K></P>");  // ignored
        doc.OnProgressDetails("not xml");          // ignored
        EXPECT_EQ(model.GetStatusLine(), "Status: Scanning Done: 3 To Do: 4  Level:1");
        // A nested show only changes the mode of the next updates.
        doc.ShowScanStatus("Saving site map", true, false, CScanStatusModel::kModeStage);
        EXPECT_EQ(ui.opened, 1);
        doc.NotifyScanStopped();
        EXPECT_TRUE(ui.ended);
    };
    doc.ShowScanStatus("Scanning.", true, true, CScanStatusModel::kModeConnections);
    EXPECT_EQ(ui.opened, 1);
    EXPECT_EQ(ui.changes, 1);
    EXPECT_EQ(doc.GetFilesDone(), 3);
    EXPECT_FALSE(doc.IsScanStatusShown());
    EXPECT_EQ(doc.GetScanStatusWindow().GetState(), CScanStatusModel::kClosed);
}

// A scan that ends while the window pauses (or is paused) must not leave the window waiting
// for an engine that will not report again.
TEST_F(DocumentStatusWindow, AScanThatEndsClosesTheWindowInEveryState)
{
    const std::function<void(CScanStatusModel&)> toState[] = {
        [](CScanStatusModel&) {},
        [](CScanStatusModel& m) { m.Stop(); },
        [](CScanStatusModel& m) { m.Pause(); },
        [](CScanStatusModel& m) { m.Pause(); m.OnScanStopped(); },
    };
    for (const auto& reach : toState) {
        StatusWindowUi local;
        CTSLDoc doc(local);
        int stateWhenEnded = -1;
        local.script = [&](CScanStatusModel& model, const auto&) {
            reach(model);
            stateWhenEnded = model.GetState();
            doc.CloseScanStatus();
        };
        doc.ShowScanStatus("Scanning.", true, true, 0);
        SCOPED_TRACE(stateWhenEnded);
        EXPECT_EQ(local.ends, 1);
        EXPECT_FALSE(doc.IsScanStatusShown());
        // Closing again (or with no window) does nothing.
        doc.CloseScanStatus();
        doc.ShowScanStatus("", false, false, 0);
        EXPECT_EQ(local.ends, 1);
    }
}

TEST_F(DocumentStatusWindow, AHiddenMainWindowNeverShowsIt)
{
    CTSLDoc doc(ui);
    doc.SetMainWindowHidden(true);
    doc.ShowScanStatus("Scanning.", true, true, 0);
    EXPECT_EQ(ui.opened, 0);
    doc.OnProgressDetails("<P><K>4</K><T>x</T></P>");
    EXPECT_EQ(ui.changes, 0);
}

TEST_F(DocumentStatusWindow, ButtonsReachTheDocumentAndClosingWhilePausedCallsNoEngine)
{
    CTSLDoc doc(ui);  // no engine bound: a stop or continue call has nothing to reach
    ui.script = [&](CScanStatusModel& model, const std::function<void(CScanStatusModel::Action)>& onAction) {
        onAction(model.Pause());
        doc.NotifyScanStopped();
        EXPECT_EQ(model.GetState(), CScanStatusModel::kPaused);
        EXPECT_FALSE(ui.ended);
        onAction(model.Stop());
        EXPECT_TRUE(ui.ended);
    };
    doc.ShowScanStatus("Scanning.", true, true, 0);
    EXPECT_EQ(ui.ends, 1);
    EXPECT_TRUE(doc.HasProblems()) << "no engine: cannot tell";
}

// The window's Pause and Stop go through the document's stop command: a stop warning the user
// declines leaves the scan running and the window scanning.
TEST_F(DocumentStatusWindow, AStopTheUserDeclinesLeavesTheWindowScanning)
{
    ASSERT_TRUE(ProfileSection::ForWriting("Settings").WriteInt("StopWarning", 1));
    ui.answer = false;
    CTSLDoc doc(ui);
    ui.script = [&](CScanStatusModel& model, const std::function<void(CScanStatusModel::Action)>& onAction) {
        for (const auto button : {&CScanStatusModel::Pause, &CScanStatusModel::Stop}) {
            onAction((model.*button)());
            EXPECT_EQ(model.GetState(), CScanStatusModel::kScanning);
            EXPECT_TRUE(model.PauseEnabled());
            EXPECT_FALSE(ui.ended);
        }
        doc.NotifyScanStopped();  // the scan ends on its own: the window closes
        EXPECT_TRUE(ui.ended);
    };
    doc.ShowScanStatus("Scanning.", true, true, 0);
    EXPECT_EQ(ui.questions, 2);
}

// The Scan menu's stop writes its line into the open window; the window's own Pause and Stop
// keep the message they showed.
TEST_F(DocumentStatusWindow, TheStopCommandShowsInTheWindowAndTheButtonsKeepTheirMessages)
{
    CTSLDoc doc(ui);  // no engine: the stop reaches nothing, the window shows it all the same
    std::vector<std::string> lines;
    ui.script = [&](CScanStatusModel& model, const std::function<void(CScanStatusModel::Action)>& onAction) {
        const int changes = ui.changes;
        doc.StopScan();
        lines.push_back(model.GetStatusLine());
        EXPECT_GT(ui.changes, changes) << "the window was not told";
        onAction(model.Pause());
        lines.push_back(model.GetStatusLine());
        model.StopDeclined();
        onAction(model.Stop());
        lines.push_back(model.GetStatusLine());
        doc.CloseScanStatus();
    };
    doc.ShowScanStatus("Scanning.", true, true, 0);
    EXPECT_EQ(lines, (std::vector<std::string> {"Stopping scan.", "Pausing Scan", "Stopping Scan"}));
    // Without a window the stop shows nothing.
    const int changes = ui.changes;
    doc.StopScan();
    EXPECT_EQ(ui.changes, changes);
}
