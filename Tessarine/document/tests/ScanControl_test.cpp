// Scans started from the document against the engine server on a private bus and a loopback
// nginx: the scan states in order, pause (stop) and resume (continue), a refused start
// tried once more on a new engine and then given up, a store the engine refuses ending the
// scan's follow-up as a failed store would; the routing of each engine event; the scan
// parameters taken from stored site maps.

#include "DocumentTestSupport.h"
#include "ScanUi.h"

#include "EngineEventHandler.h"
#include "EventCodes.h"
#include "TSLDoc.h"

#include "E2eSite.h"
#include "FixtureSite.h"
#include "NginxPeer.h"
#include "ProfileSection.h"
#include "SiteStatistics.h"
#include "XTag.h"

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using doctest::ScanUi;

bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class ScanControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        doctest::UseTemplateFolderIn(environment.root());
        doctest::RegisterEngineServer();
        ui.doc = &doc;
    }
    void TearDown() override { ui.doc = nullptr; }

    // A new document whose scan starts at address with two crawl threads.
    void newDocumentScanning(const std::string& address)
    {
        ASSERT_TRUE(doc.OnNewDocument()) << (ui.fatal.empty() ? "" : ui.fatal.front());
        TStartupParameters& params = doc.GetScanParameters();
        params.start_URI = address;
        params.DeriveHomePageType();
        params.num_scanning_threads = 2;
    }
    bool idle() const { return ui.handler.GetGUIState() == CEngineEventHandler::kStateNone; }

    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    ScanUi ui;
    CTSLDoc doc {ui};
};

TEST_F(ScanControl, AScanStartedFromTheDocumentPassesItsStatesInOrderAndEndsWithTheEnginesParameters)
{
    loopback::NginxPeer peer(testsupport::e2eSite::peerOptions());
    newDocumentScanning(peer.url("/index.html"));
    ASSERT_TRUE(doc.OnUpdateScanStart());
    EXPECT_FALSE(doc.OnUpdateScanStop());

    ui.states.clear();
    doc.OnScanStart();
    EXPECT_EQ(doc.GetScanStatus(), CTSLDoc::kScanStarting);
    EXPECT_TRUE(doc.IsBusy());
    ASSERT_TRUE(ui.runUntil([&] { return ui.countOf(EVENT_SCAN_COMPLETE) > 0 && idle(); }));

    // starting, scanning, complete: no other state between them
    EXPECT_EQ(ui.states, (std::vector<int> {CTSLDoc::kScanStarting, CTSLDoc::kScanning, CTSLDoc::kScanComplete}));
    EXPECT_EQ(ui.windowOpenings, std::vector<std::string> {"Scanning."});
    // the engine's events in their order: the start before any link is checked, the end of
    // the crawl after every link it checked
    const auto started = std::find(ui.engineMessages.begin(), ui.engineMessages.end(),
                                   MessageOfEvent(EVENT_SCAN_STARTED));
    ASSERT_NE(started, ui.engineMessages.end());
    EXPECT_EQ(std::find(ui.engineMessages.begin(), started, MessageOfEvent(EVENT_WORKER_STARTED)), started);
    const auto end = std::find(ui.engineMessages.begin(), ui.engineMessages.end(),
                               MessageOfEvent(EVENT_SCAN_COMPLETE));
    EXPECT_EQ(std::find(end, ui.engineMessages.end(), MessageOfEvent(EVENT_WORKER_STARTED)), ui.engineMessages.end());
    EXPECT_EQ(ui.countOf(EVENT_SCAN_COMPLETE), 1u);
    // the follow-up of an interactive scan: the status text, the Site Properties tab, the
    // engine's parameters in the document
    EXPECT_EQ(ui.statusTexts.back(), "Scan complete");
    EXPECT_EQ(ui.tabs.back(), 5);
    EXPECT_EQ(doc.GetScanParameters().start_URI, peer.url("/index.html"));
    EXPECT_TRUE(doc.HasSiteMap());
    EXPECT_TRUE(doc.OnUpdateScanStart());
    EXPECT_FALSE(doc.OnUpdateScanContinue());  // complete: nothing to continue
    TSiteCounts counts;
    ASSERT_TRUE(doc.GetSiteCounts(counts));
    EXPECT_GT(counts.m_all_files, 5);
    EXPECT_TRUE(ui.fatal.empty()) << ui.fatal.front();
}

TEST_F(ScanControl, PauseStopsTheScanAndResumeContinuesItToTheEnd)
{
    // A site that cannot be crawled before the stop: nginx sends the first 20 KB of a page at
    // once and the rest at 20 KB a second, so each page of over 20 KB takes a second and two
    // crawl threads need ten seconds at least for twenty, while the stop follows the first
    // worker's start at once.
    testsupport::FixtureSiteOptions options;
    options.pages = 20;
    options.fillerBytes = 21000;
    const testsupport::FixtureSite site(options);
    loopback::NginxPeer::Options peerOptions;
    loopback::NginxPeer::Location slow;
    slow.match = "/";
    slow.directives = {"limit_rate 20k"};
    peerOptions.locations.push_back(slow);
    loopback::NginxPeer peer(peerOptions);
    site.write(peer.www());
    newDocumentScanning(peer.url("/" + site.facts().startPage));

    ui.states.clear();
    doc.OnScanStart();
    // stopped once the crawl checks links (a stop while the engine still prepares cancels
    // the start instead)
    ASSERT_TRUE(ui.runUntil(
        [&] { return doc.GetScanStatus() == CTSLDoc::kScanning && ui.countOf(EVENT_WORKER_STARTED) > 0; }));
    ASSERT_TRUE(doc.OnUpdateScanStop());
    // Pause: the window's Pause and the Stop command both ask the engine to stop.
    doc.StopScan();
    EXPECT_EQ(doc.GetScanStatus(), CTSLDoc::kScanStopping);
    // The states are noted as the engine's events come; none may come before the stop's.
    ui.noteStatus();
    EXPECT_TRUE(ui.questions.empty());  // no stop warning by default
    ASSERT_TRUE(ui.runUntil([&] { return ui.countOf(EVENT_SCAN_STOPPED) > 0 && idle(); }, 20s))
        << testing::PrintToString(ui.states) << " " << testing::PrintToString(ui.engineMessages);
    EXPECT_EQ(doc.GetScanStatus(), CTSLDoc::kScanStopped);
    EXPECT_EQ(ui.statusTexts.back(), "Scan stopped");
    ASSERT_TRUE(doc.OnUpdateScanContinue()) << "the scan ended before it was stopped";

    // Resume: the Site Properties view is told to load again when it is next shown.
    EXPECT_EQ(ui.sitePropertiesMarked, 0);
    doc.OnScanContinue();
    EXPECT_EQ(doc.GetScanStatus(), CTSLDoc::kScanning);
    EXPECT_EQ(ui.sitePropertiesMarked, 1);
    ASSERT_TRUE(ui.runUntil([&] { return ui.countOf(EVENT_SCAN_COMPLETE) > 0 && idle(); }, 180s));
    EXPECT_EQ(doc.GetScanStatus(), CTSLDoc::kScanComplete);
    EXPECT_EQ(ui.states, (std::vector<int> {1, 2, 4, 5, 2, 3}));
    EXPECT_EQ(ui.windowOpenings, (std::vector<std::string> {"Scanning.", ""}));
    TSiteCounts counts;
    ASSERT_TRUE(doc.GetSiteCounts(counts));
    EXPECT_GE(counts.m_all_files, static_cast<int>(site.facts().pageCount()));
}

TEST_F(ScanControl, TheStopWarningAnsweredNoLeavesTheScanRunning)
{
    ASSERT_TRUE(ProfileSection::ForWriting("Settings").WriteInt("StopWarning", 1));
    newDocumentScanning("http://127.0.0.1:9/");
    doc.SetScanStatus(CTSLDoc::kScanning);
    ui.answer = false;
    doc.StopScan();
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_NE(ui.questions[0].find("VARLO Tessarine"), std::string::npos);
    EXPECT_EQ(doc.GetScanStatus(), CTSLDoc::kScanning);
}

TEST_F(ScanControl, ARefusedStartIsTriedOnceOnANewEngineAndThenReported)
{
    doctest::BusMonitor monitor;
    // The engine refuses a local scan whose start file does not exist.
    newDocumentScanning("file://" + (environment.root() / "missing" / "index.html").string());
    ASSERT_EQ(doc.GetBindingCount(), 1);

    doc.OnScanStart();
    ASSERT_TRUE(ui.runUntil([&] { return !ui.messages.empty(); }, 60s));
    // Nothing starts again later.
    ui.runFor(2500ms);

    EXPECT_EQ(monitor.callsOf("StartScan").size(), 2u);
    EXPECT_EQ(monitor.callsOf("HaraKiri").size(), 1u);
    EXPECT_EQ(doc.GetBindingCount(), 2);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].rfind("Failed to start the scan:\n", 0), 0u) << ui.messages[0];
    EXPECT_TRUE(Contains(ui.statusTexts, "Scan initialization failed!"));
    EXPECT_TRUE(ui.windowOpenings.empty());
    EXPECT_FALSE(doc.IsScanStatusShown());
    EXPECT_FALSE(doc.IsBusy());
    EXPECT_TRUE(ui.exitCodes.empty());
    // the new engine still answers: a scan can start on it
    EXPECT_NE(doc.UpdateScanStatus(), -1);
    EXPECT_TRUE(doc.IsSubscribed());
}

// A scan plan opened in the window whose local start is written relative scans the pages
// beside the plan, as an unattended run of the same plan does; a start that cannot be made
// leaves no site map to save when the next plan opens.
TEST_F(ScanControl, APlansRelativeLocalStartNamesThePagesBesideThePlan)
{
    const fs::path folder = environment.root() / "plans";
    fs::create_directories(folder);
    fs::copy(testsupport::e2eSite::folder(), folder / "site", fs::copy_options::recursive);
    const auto writePlan = [&](const char* name, const std::string& start, const std::string& root) {
        TStartupParameters params;
        params.start_URI = start;
        params.site_root = root;
        params.home_page_type = TStartupParameters::kLocalSite;
        params.num_scanning_threads = 2;
        EXPECT_TRUE(params.WriteFile((folder / name).string()));
        return (folder / name).string();
    };
    const struct {
        const char* plan;
        const char* start;
        const char* root;
        bool scans;
    } cases[] = {
        {"beside.spln", "site/index.html", "site", true},
        {"missing.spln", "gone/index.html", "gone", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plan);
        ui.questions.clear();
        ui.messages.clear();
        ASSERT_TRUE(doc.OnOpenDocument(writePlan(c.plan, c.start, c.root)));
        doc.OnScanStart();
        if (c.scans) {
            if (!ui.runUntil([&] { return ui.countOf(EVENT_SCAN_COMPLETE) > 0 && idle(); }, 60s)) {
                ADD_FAILURE() << "the scan did not complete: " << (ui.messages.empty() ? "" : ui.messages.front());
                // A start that did not happen leaves nothing to save.
                EXPECT_FALSE(doc.IsMapChangedSinceSaved());
                continue;
            }
            EXPECT_EQ(doc.GetScanStatus(), CTSLDoc::kScanComplete);
            EXPECT_EQ(doc.GetScanParameters().start_URI, "file://" + (folder / "site" / "index.html").string());
            EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
            TSiteCounts counts;
            ASSERT_TRUE(doc.GetSiteCounts(counts));
            EXPECT_GT(counts.m_all_files, 5);
            // The scan's map is new: the next plan's opening asks about it.
            EXPECT_TRUE(doc.IsMapChangedSinceSaved());
            ui.answers = {IDocumentUi::kAnswerNo, IDocumentUi::kAnswerNo};
            EXPECT_TRUE(doc.SaveModified());
        } else {
            ASSERT_TRUE(ui.runUntil([&] { return Contains(ui.statusTexts, "Scan initialization failed!") && idle(); }, 60s));
            ui.runFor(1000ms);
            EXPECT_FALSE(doc.IsMapChangedSinceSaved());
            ui.questions.clear();
            EXPECT_TRUE(doc.SaveModified());
            EXPECT_TRUE(ui.questions.empty()) << ui.questions.front();
        }
    }
}

TEST_F(ScanControl, AStoreTheEngineRefusesEndsTheFollowUpAsAFailedStore)
{
    const fs::path map = environment.root() / "site.vts";
    doctest::ScanFolderIntoMap(testsupport::e2eSite::folder(), map);
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_TRUE(doc.OpenSiteMap(map.string()));
    ASSERT_TRUE(ui.runUntil([&] { return idle(); }, 60s));
    ASSERT_EQ(doc.GetScanStatus(), CTSLDoc::kSiteMapLoaded);
    doc.SetPostScanActions(2);  // save the map after the scan

    // The engine's server is gone: the store is refused at once, and no event 16 or 17 will
    // ever come.
    std::uint32_t server = 0;
    ASSERT_EQ(doc.GetCrandle()->serverProcessId(server), S_OK);
    ASSERT_EQ(::kill(static_cast<pid_t>(server), SIGKILL), 0);
    std::this_thread::sleep_for(300ms);
    ui.handler.SetGUIState(CEngineEventHandler::kStateScanEnded);
    ui.handler.OnOperationComplete(doc, true);

    EXPECT_TRUE(Contains(ui.statusTexts, "Saving site map..."));
    ASSERT_EQ(ui.fatal.size(), 1u);
    EXPECT_EQ(ui.fatal[0].rfind("Failed to save site map:\n", 0), 0u) << ui.fatal[0];
    EXPECT_EQ(ui.handler.GetGUIState(), CEngineEventHandler::kStateNone);
    EXPECT_EQ(ui.handler.GetGUISubStep(), CEngineEventHandler::kStepNone);
    EXPECT_EQ(ui.tabs.back(), 5);
    // the lost engine is replaced as usual
    ASSERT_TRUE(ui.runUntil([&] { return doc.GetBindingCount() == 2; }, 30s));
}

TEST_F(ScanControl, AnUnattendedRunEndsAfterItsFollowUpWithTheProblemExitCode)
{
    const fs::path map = environment.root() / "site.vts";
    doctest::ScanFolderIntoMap(testsupport::e2eSite::folder(), map);
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_TRUE(doc.OpenSiteMap(map.string()));
    ASSERT_TRUE(ui.runUntil([&] { return idle(); }, 60s));
    // the e2e site has broken links: its All Problems report has items
    ASSERT_TRUE(doc.HasProblems());
    ui.handler.SetQuitWhenDone(true, true);
    doc.SetPostScanActions(0);
    ui.handler.Handle(doc, MessageOfEvent(EVENT_SCAN_COMPLETE), 0, 0);
    EXPECT_EQ(ui.exitCodes, std::vector<int> {0});
}

// The frame's handling of each engine message, on a document whose engine is not bound.
TEST_F(ScanControl, EachEngineEventIsRoutedAsTheFrameHandlesIt)
{
    struct Case {
        SiteEvent event;
        int guiState;
        bool handled;
        int status;             // the document's status after (-1: unchanged 7)
        const char* statusText; // the last status text ("" none)
        std::vector<int> hints;
        // What the event does to a shown status window: nothing, the end of the engine's
        // work (a scanning window closes, a pausing one waits, paused) or a close in any state.
        enum { kKeeps, kNotifies, kCloses } window;
        int guiStateAfter;
    };
    const int same = -1;
    const std::vector<Case> cases {
        {EVENT_SCAN_STARTED, 0, true, 2, "", {}, Case::kKeeps, 0},
        {EVENT_RESCAN_REFETCH, 0, true, 2, "", {}, Case::kKeeps, 0},
        {EVENT_START_CANCELLED, 0, true, same, "Scan initialization cancelled!", {}, Case::kCloses, 0},
        {EVENT_START_FAILED, 0, true, same, "Scan initialization failed!", {}, Case::kCloses, 0},
        {EVENT_CONNECTION_LOST, 0, true, same, "Connection dropped!", {}, Case::kCloses, 0},
        {EVENT_RESCAN_ENDED, 0, true, 3, "", {9}, Case::kNotifies, 0},
        {EVENT_ROBOTS_CHECK, 0, false, same, "", {}, Case::kKeeps, 0},
        {EVENT_WORKER_STARTED, 0, false, same, "", {}, Case::kKeeps, 0},
        {EVENT_LOCAL_FILES_ADDED, 0, false, same, "", {}, Case::kKeeps, 0},
        {EVENT_SITE_TOTAL_CHANGED, 0, false, same, "", {}, Case::kKeeps, 0},
        {EVENT_LOCAL_RESCAN_PROGRESS, 0, false, same, "", {}, Case::kKeeps, 0},
        // the end of a crawl: the follow-up of state 1 runs to its end
        {EVENT_SCAN_COMPLETE, 0, true, same, "Site map loaded: ", {0}, Case::kNotifies, 0},
        {EVENT_SCAN_STOPPED, 0, true, same, "Site map loaded: ", {0}, Case::kNotifies, 0},
        // ... or completes the state the frame waits in
        {EVENT_SCAN_COMPLETE, 4, true, same, "Ready", {9}, Case::kNotifies, 0},
        {EVENT_SCAN_STOPPED, 6, true, same, "Ready", {9}, Case::kNotifies, 0},
        {EVENT_ASYNC_OPERATION_DONE, 6, true, same, "Ready", {9}, Case::kNotifies, 0},
        {EVENT_ASYNC_OPERATION_FAILED, 2, true, same, "Corrupt site map. Failed to load it.", {}, Case::kCloses, 0},
        {EVENT_ASYNC_OPERATION_DONE, 0, true, same, "", {}, Case::kNotifies, 0},
    };
    for (const Case& c : cases) {
        for (const bool pausing : {false, true}) {
            ScanUi seen;
            CTSLDoc bare(seen);
            seen.doc = &bare;
            bare.SetScanStatus(CTSLDoc::kSiteMapLoaded);
            bare.MarkMapChanged();
            seen.handler.SetGUIState(c.guiState);
            SCOPED_TRACE(testing::Message() << "event " << static_cast<int>(c.event) << " in state " << c.guiState
                                            << (pausing ? ", window pausing" : ""));
            // The event comes while the status window is shown (scanning, or pausing after its
            // Pause button).
            bool handled = false;
            seen.windowScript = [&](CScanStatusModel& window) {
                if (pausing)
                    window.Pause();
                handled = seen.handler.Handle(bare, MessageOfEvent(c.event), 0, 0);
            };
            bare.ShowScanStatus("Scanning.", true, true, CScanStatusModel::kModeConnections);
            EXPECT_EQ(handled, c.handled);
            EXPECT_EQ(bare.GetScanStatus(), c.status == same ? CTSLDoc::kSiteMapLoaded : c.status);
            EXPECT_EQ(seen.statusTexts.empty() ? "" : seen.statusTexts.back(), c.statusText);
            EXPECT_EQ(seen.hints, c.hints);
            const bool ends = pausing ? c.window == Case::kCloses : c.window != Case::kKeeps;
            EXPECT_EQ(seen.windowEnds > 0, ends);
            EXPECT_EQ(seen.handler.GetGUIState(), c.guiStateAfter);
            // A start that failed or was cancelled made no map to save.
            EXPECT_EQ(bare.IsMapChangedSinceSaved(),
                      c.event != EVENT_START_CANCELLED && c.event != EVENT_START_FAILED);
            seen.doc = nullptr;
        }
    }
    // A stop chosen before the start's event arrives is not undone by it.
    for (const SiteEvent started : {EVENT_SCAN_STARTED, EVENT_RESCAN_REFETCH}) {
        ScanUi seen;
        CTSLDoc bare(seen);
        bare.SetScanStatus(CTSLDoc::kScanStopping);
        EXPECT_TRUE(seen.handler.Handle(bare, MessageOfEvent(started), 0, 0));
        EXPECT_EQ(bare.GetScanStatus(), CTSLDoc::kScanStopping) << "event " << static_cast<int>(started);
    }
    ScanUi seen;
    CTSLDoc bare(seen);
    seen.handler.Handle(bare, MessageOfEvent(EVENT_LEVEL_REACHED), 0, 0);
    seen.handler.Handle(bare, MessageOfEvent(EVENT_LEVEL_REACHED), 0, 0);
    EXPECT_EQ(bare.GetLevel(), 2);
}

TEST_F(ScanControl, TheStatusTestsTextsAndCommandEnablingFollowTheStatus)
{
    ScanUi seen;
    CTSLDoc bare(seen);
    const std::set<int> busy {1, 2, 4, 6, 9, 10};
    const std::set<int> withMap {3, 5, 7, 11};
    bare.GetScanParameters().start_URI = "http://127.0.0.1/";
    for (int status = 0; status <= 11; ++status) {
        bare.SetScanStatus(status);
        SCOPED_TRACE(status);
        EXPECT_EQ(bare.IsBusy(), busy.count(status) == 1);
        EXPECT_EQ(bare.HasSiteMap(), withMap.count(status) == 1);
        EXPECT_EQ(bare.OnUpdateScanStop(), status == 2 || status == 10);
        EXPECT_EQ(bare.OnUpdateScanStart(), status == 0 || withMap.count(status) == 1);
        EXPECT_EQ(bare.OnUpdateScanCompareSites(), busy.count(status) == 0);
        EXPECT_FALSE(bare.OnUpdateScanContinue());  // no engine to ask
    }
    const std::vector<std::pair<int, std::string>> texts {
        {0, "Ready to scan"}, {1, "Starting the scan..."}, {2, "Scanning: checking the last links..."},
        {3, "Scan complete"}, {4, "Stopping the scan..."}, {5, "Scan stopped"},
        {6, "Loading the site map..."}, {8, "Scan interrupted"}, {9, "Busy..."},
        {10, "Busy..."},  // a smart rescan keeps the text before it
        {11, "Site comparison complete"},
    };
    for (const auto& [status, text] : texts) {
        bare.SetScanStatus(status);
        EXPECT_EQ(bare.Status(), text) << status;
    }

    // no start address: told, and nothing else
    bare.GetScanParameters().start_URI.clear();
    bare.SetScanStatus(0);
    EXPECT_FALSE(bare.OnUpdateScanStart());
    bare.OnScanStart();
    EXPECT_EQ(seen.messages, std::vector<std::string> {"Please specify a site root"});
    EXPECT_EQ(bare.GetScanStatus(), 0);
    EXPECT_TRUE(seen.windowOpenings.empty());
}

TEST_F(ScanControl, ScanPlanFilesAreWrittenBesideEachStoredSiteMap)
{
    const fs::path maps = environment.root() / "Maps";
    fs::create_directories(maps);
    doctest::ScanFolderIntoMap(testsupport::e2eSite::folder(), maps / "Site.VTS");
    fs::copy_file(maps / "Site.VTS", maps / "other.vts");
    std::ofstream(maps / "notes.txt") << "not a map";
    ASSERT_TRUE(doc.OnNewDocument());

    // one map: its scan plan beside it, named as the map
    ASSERT_TRUE(doc.ExtractSpln((maps / "Site.VTS").string()));
    ASSERT_TRUE(fs::exists(maps / "Site.spln"));
    CXTag plan;
    ASSERT_TRUE(plan.parseFile((maps / "Site.spln").string()));
    TStartupParameters read;
    ASSERT_TRUE(read.ReadFromXTag(plan));
    EXPECT_EQ(read.start_URI, "file://" + (testsupport::e2eSite::folder() / "index.html").string());
    EXPECT_EQ(ui.progressRanges, std::vector<int> {1});

    // a folder: every map in it, nothing for other files
    fs::remove(maps / "Site.spln");
    ui.progressRanges.clear();
    ui.progressSteps.clear();
    ASSERT_TRUE(doc.ExtractSpln(maps.string() + "/"));
    EXPECT_TRUE(fs::exists(maps / "Site.spln"));
    EXPECT_TRUE(fs::exists(maps / "other.spln"));
    EXPECT_FALSE(fs::exists(maps / "notes.spln"));
    EXPECT_EQ(ui.progressRanges, std::vector<int> {2});
    EXPECT_EQ(ui.progressSteps.size(), 2u);

    // Cancel stops after the map in progress
    fs::remove(maps / "Site.spln");
    fs::remove(maps / "other.spln");
    ui.cancelAfterSteps = 1;
    ASSERT_TRUE(doc.ExtractSpln(maps.string()));
    EXPECT_EQ(fs::exists(maps / "Site.spln") + fs::exists(maps / "other.spln"), 1);
    ui.cancelAfterSteps = 0;

    // an empty folder: a range of 0 and nothing written
    const fs::path empty = environment.root() / "empty";
    fs::create_directories(empty);
    ui.progressRanges.clear();
    ASSERT_TRUE(doc.ExtractSpln(empty.string()));
    EXPECT_EQ(ui.progressRanges, std::vector<int> {0});
    EXPECT_TRUE(fs::is_empty(empty));
    EXPECT_TRUE(ui.fatal.empty());

    // a map the engine cannot read: reported, and false
    std::ofstream(maps / "broken.vts") << "no site map";
    EXPECT_FALSE(doc.ExtractSpln((maps / "broken.vts").string()));
    ASSERT_EQ(ui.fatal.size(), 1u);
    EXPECT_EQ(ui.fatal[0].rfind("GetStartupFromSiteMapFile() failed:\n", 0), 0u) << ui.fatal[0];
    EXPECT_FALSE(fs::exists(maps / "broken.spln"));
}

TEST_F(ScanControl, TheEnginesParametersOfALoadedMapBecomeTheDocuments)
{
    const fs::path map = environment.root() / "site.vts";
    doctest::ScanFolderIntoMap(testsupport::e2eSite::folder(), map);
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(doc.GetScanParameters().start_URI.empty());
    ASSERT_TRUE(doc.OpenSiteMap(map.string()));
    ASSERT_TRUE(ui.runUntil([&] { return idle(); }, 60s));
    doc.GetScanParameters().start_URI.clear();
    ASSERT_TRUE(doc.UpdateScanParametersFromScanner());
    EXPECT_EQ(doc.GetScanParameters().start_URI,
              "file://" + (testsupport::e2eSite::folder() / "index.html").string());
    doc.OnDumpThreadState();  // traced by the engine; nothing shown
    EXPECT_TRUE(ui.fatal.empty());
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
