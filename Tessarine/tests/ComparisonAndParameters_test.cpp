// The site comparison, the scan-parameter editor and the preferences in the desktop program
// under the private Xvfb display: the comparison dialog refuses a folder taken for a map and
// names it, then compares two maps of a site scanned before and after a change, and the
// browser shows exactly those changes; "-baseline:" and "-compare:" do the same from the
// command line, and a missing map there ends the run with its name and leaves nothing behind;
// after a scan the editor keeps the start address fixed, its defaults open the next New, whose
// Start scans; the preference pages show and store their values. Pictures of each window are kept.

#include "DesktopSession.h"
#include "DialogScript.h"

#include "CDlgCompareSites.h"
#include "CMainFrame.h"
#include "CPreferencesSheet.h"
#include "CTSTabViewContainer.h"
#include "CWebViews.h"
#include "UserInput.h"
#include "MaintenanceCommands.h"
#include "ProfileSection.h"
#include "TSLDoc.h"
#include "ToolCommands.h"
#include "ScanCommands.h"
#include "SiteStatistics.h"
#include "CTSTabViewContainer.h"
#include "DesktopIds.h"

#include "ComparisonSite.h"
#include "CrandleClient.h"
#include "EngineTestSupport.h"
#include "HeadlessChromium.h"
#include "NginxPeer.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <wx/combobox.h>
#include <wx/radiobut.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desktoptest::DesktopSession;
using desktoptest::SessionOptions;
using dialogtest::Click;
using dialogtest::KeepPicture;
using dialogtest::ModalScript;
using dialogtest::ShownWithId;


// Scans the folder with an engine object of the session's server and stores its map.
void ScanIntoMap(const fs::path& folder, const fs::path& map)
{
    auto connection = sdbus::createSessionBusConnection();
    connection->enterEventLoopAsync();
    CCrandleClient engine(*connection);
    ASSERT_EQ(engine.status(), S_OK);
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.StartScan(enginetest::LocalScanPlans(folder)); }), S_OK);
    int status = 0;
    HRESULT stored = E_FAIL;
    for (auto deadline = std::chrono::steady_clock::now() + 120s;
         FAILED(stored) && std::chrono::steady_clock::now() < deadline;) {
        if (engine.call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status) == S_OK && status == 3)
            stored = engine.call([&](CCrandleProxy& e) { return e.SaveSiteMap(map.string()); });
        if (FAILED(stored))
            std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(stored, S_OK) << "the map of " << folder << " was not stored";
}

// The lines the recording xdg-open wrote.
std::vector<std::string> OpenedAddresses(const fs::path& file)
{
    std::vector<std::string> lines;
    if (!fs::exists(file))
        return lines;
    const std::string text = testsupport::readFile(file);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The readers' text of one of the comparison's lists, as the browser shows it.
std::string ListAsShown(const fs::path& report)
{
    testsupport::HeadlessChromium browser;
    if (!browser.available())
        return testsupport::readFile(report);
    const auto result = browser.dumpDom(testsupport::HeadlessChromium::fileUrl(report));
    EXPECT_TRUE(result.ran) << result.log;
    return testsupport::HeadlessChromium::textOf(result.output);
}

// The address the Browser View was last told to show ("" without one).
std::string BrowserAddress(CMainFrame& frame)
{
    auto* browser = dynamic_cast<CWebView*>(frame.GetView(kViewBrowser));
    return browser ? browser->LastAddress() : std::string();
}

// Each change shows in its own list and in no other.
void ExpectTheChangesShown(const fs::path& folder)
{
    const std::string added = ListAsShown(folder / "index_a.htm");
    const std::string deleted = ListAsShown(folder / "index_d.htm");
    const std::string modified = ListAsShown(folder / "index_m.htm");
    const struct {
        const char* page;
        const std::string& listedIn;
    } changes[] = {{"added.html", added}, {"gone.html", deleted}, {"/a.html", modified}};
    for (const auto& change : changes) {
        SCOPED_TRACE(change.page);
        for (const std::string* list : {&added, &deleted, &modified})
            EXPECT_EQ(list->find(change.page) != std::string::npos, list == &change.listedIn);
    }
    EXPECT_EQ(modified.find("kept.html"), std::string::npos);
}

// The shipped report templates as the document's template folder of the session about to
// start.
void UseShippedTemplates()
{
    ProfileSection::ForWriting("Report Options").WriteString("Template", std::string(VARLO_BUILD_DIR) + "/bin/template");
}

void RunCommand(CMainFrame& frame, int id)
{
    wxCommandEvent command(wxEVT_MENU, id);
    frame.ProcessWindowEvent(command);
}

class DesktopComparison : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        opened = desktoptest::WriteRecordingOpener(bin);
        path = std::make_unique<testsupport::ScopedEnv>("PATH", bin.path().string() + ":" + std::getenv("PATH"));
    }

    // Two maps of the site, before and after the change, in the folder (made by the
    // started session's engine server).
    void writeMaps()
    {
        comparisonsite::WriteSiteBefore(site.path());
        ScanIntoMap(site.path(), baseline);
        comparisonsite::ChangeSite(site.path());
        ScanIntoMap(site.path(), comparison);
    }

    testsupport::TempDir bin;
    fs::path opened;
    std::unique_ptr<testsupport::ScopedEnv> path;
    testsupport::TempDir site;
    testsupport::TempDir maps;
    testsupport::TempDir out;
    fs::path baseline = maps / "before.vts";
    fs::path comparison = maps / "after.vts";
};

TEST_F(DesktopComparison, TheDialogNamesAFaultyFieldThenTheComparisonShowsExactlyTheChanges)
{
    DesktopSession session;
    UseShippedTemplates();
    ASSERT_TRUE(session.Start({}));
    writeMaps();
    CMainFrame& frame = *session.Frame();
    const fs::path folder = out / "reports of the site";
    std::string problem;
    bool focusOnBaseline = false;
    const auto dialog = [] { return ShownWithId(CDlgCompareSites::kTemplateId); };
    const auto setText = [&](int id, const fs::path& value) {
        dynamic_cast<wxTextCtrl*>(dialog()->FindWindow(id))->ChangeValue(value.string());
    };
    ModalScript script({[&] {
                            if (!dialog())
                                return false;
                            // A folder is no site map.
                            setText(CDlgCompareSites::ID_BASELINE_PATH, maps.path());
                            setText(CDlgCompareSites::ID_COMPARISON_PATH, comparison);
                            setText(CDlgCompareSites::ID_REPORT_FOLDER, folder.string() + "/");
                            Click(dialog(), wxID_OK);
                            return true;
                        },
                        [&] {
                            auto* text = dynamic_cast<wxStaticText*>(dialog()->FindWindow(CDlgCompareSites::ID_PROBLEM_TEXT));
                            problem = text->GetLabel().utf8_string();
                            if (problem.empty())
                                return false;
                            focusOnBaseline = wxWindow::FindFocus() == dialog()->FindWindow(CDlgCompareSites::ID_BASELINE_PATH);
                            return true;
                        },
                        KeepPicture(dialog, "compare-sites-dialog-refusal.png"),
                        [&] {
                            setText(CDlgCompareSites::ID_BASELINE_PATH, baseline);
                            Click(dialog(), wxID_OK);
                            return true;
                        }});
    RunCommand(frame, ID_SCAN_COMPARE_SITES);
    ASSERT_TRUE(session.Pump([&] { return script.finished() && !dialog() && frame.GetGUIState() == 0; }, 120s));
    EXPECT_NE(problem.find("is a folder, not a site map"), std::string::npos) << problem;
    EXPECT_TRUE(focusOnBaseline);

    // The report shows in the Browser View, and only there (the Preferences' choice).
    const fs::path report = folder / "index.html";
    ASSERT_TRUE(session.Pump([&] { return BrowserAddress(frame) == CTSLDoc::FileUriOfPath(report.string()); }, 30s))
        << BrowserAddress(frame);
    EXPECT_EQ(frame.GetCurrentViewIndex(), kViewBrowser);
    session.Pump([] { return false; }, 300ms);
    EXPECT_TRUE(OpenedAddresses(opened).empty()) << OpenedAddresses(opened).front();
    ExpectTheChangesShown(folder);
    CTSLDoc& doc = *session.Doc();
    // The new document stays new: the maps belong to the comparison.
    EXPECT_EQ(doc.GetScanStatus(), CTSLDoc::kReadyToScan);
    EXPECT_TRUE(doc.IsUntitledSiteMap());
    EXPECT_FALSE(doc.HasSecondEngine());
    testsupport::HeadlessChromium browser;
    if (browser.available()) {
        const auto shot = browser.screenshot(testsupport::HeadlessChromium::fileUrl(folder / "index_a.htm"),
                                             fs::path(desktoptest::ArtifactFolder()) / "comparison-report-added.png");
        EXPECT_TRUE(shot.ran) << shot.log;
    }

    // The report again, from the Scan menu (Alt+S, R) while the List View is in front.
    ASSERT_TRUE(frame.GetViewContainer()->ActivatePage(kViewList));
    {
        desktoptest::MenuWatch menus(frame);
        wxUIActionSimulator keys;
        ASSERT_TRUE(menus.Run(session, [&] { keys.Char('s', wxMOD_ALT); }, 'r'));
    }
    ASSERT_TRUE(session.Pump([&] { return frame.GetCurrentViewIndex() == kViewBrowser; }, 30s));
    EXPECT_EQ(BrowserAddress(frame), CTSLDoc::FileUriOfPath(report.string()));
    session.Pump([] { return false; }, 300ms);
    EXPECT_TRUE(OpenedAddresses(opened).empty());
    EXPECT_TRUE(session.Prompts().empty());
}

TEST_F(DesktopComparison, NeitherMapGivenTheSiteIsScannedTwiceBetweenItsChangeAndTheReportOpens)
{
    comparisonsite::WriteSiteBefore(site.path());
    loopback::NginxPeer::Options served;
    served.root = site.path();
    loopback::NginxPeer peer(served);
    DesktopSession session;
    UseShippedTemplates();
    ASSERT_TRUE(session.Start({}));
    CMainFrame& frame = *session.Frame();
    CTSLDoc& doc = *session.Doc();

    CCompareSitesModel request;
    request.baselineFromFile = request.comparisonFromFile = false;
    request.baselineParameters.start_URI = peer.url("/index.html");
    request.baselineParameters.DeriveHomePageType();
    request.baselineParameters.num_scanning_threads = 2;
    request.comparisonParameters = request.baselineParameters;
    const fs::path folder = out / "reports";
    request.reportFolder = folder.string();
    // Each phase's scan runs in the status window; the site changes between the two scans.
    // The baseline's map appears when its scan has ended, and the second scan begins only
    // after the store's event has reached the window's thread; a thread of its own watches
    // for the file, as the window's thread is busy starting the second scan right then.
    std::atomic<bool> changed = false;
    std::atomic<bool> giveUp = false;
    std::mutex baselineLock;
    std::string baselineMap;
    std::thread changer([&] {
        while (!giveUp) {
            std::string map;
            {
                std::lock_guard<std::mutex> hold(baselineLock);
                map = baselineMap;
            }
            if (!map.empty() && fs::exists(map)) {
                comparisonsite::ChangeSite(site.path());
                changed = true;
                return;
            }
            std::this_thread::sleep_for(1ms);
        }
    });
    std::vector<int> phases;
    session.App().CallAfter([&] {
        doc.StartComparison(request);
        phases.push_back(doc.GetComparisonPhase());
        std::lock_guard<std::mutex> hold(baselineLock);
        baselineMap = doc.GetBaselineMapPath();
    });
    // The phases are sampled by a timer while the scans run, and once more when the wait
    // ends: the last phase begins in the same event that opens the report, which may end the
    // wait before the timer fires again.
    const auto sample = [&] {
        const int phase = doc.GetComparisonPhase();
        if (!phases.empty() && phases.back() != phase)
            phases.push_back(phase);
    };
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { sample(); });
    watch.Start(20);
    const bool ended = session.Pump(
        [&] {
            sample();
            return changed && frame.GetGUIState() == 0 && !BrowserAddress(frame).empty();
        },
        240s);
    watch.Stop();
    giveUp = true;
    changer.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(phases, (std::vector<int> {CTSLDoc::kComparisonPhaseScanBaseline, CTSLDoc::kComparisonPhaseScanComparison,
                                         CTSLDoc::kComparisonPhaseNone}));

    EXPECT_EQ(BrowserAddress(frame), CTSLDoc::FileUriOfPath((folder / "index.html").string()));
    EXPECT_TRUE(OpenedAddresses(opened).empty());
    ExpectTheChangesShown(folder);
    // Both scans' maps are in a folder only the user can enter.
    struct stat info {};
    ASSERT_EQ(::stat(doc.GetComparisonMapFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(doc.GetBaselineMapPath(), doc.GetComparisonMapFolder() + "/Baseline.vts");
    EXPECT_TRUE(fs::is_regular_file(doc.GetBaselineMapPath()));
    EXPECT_TRUE(fs::is_regular_file(doc.GetComparisonMapPath()));
    EXPECT_EQ(doc.GetScanStatus(), CTSLDoc::kReadyToScan);
    EXPECT_TRUE(doc.IsUntitledSiteMap());
    EXPECT_FALSE(doc.HasSecondEngine());
    EXPECT_FALSE(doc.IsScanStatusShown());
    EXPECT_EQ(frame.GetStatusBar()->GetStatusText().utf8_string(), "Site comparison complete");
    EXPECT_TRUE(session.Prompts().empty()) << session.Prompts().front();
    session.Pump([] { return false; }, 300ms);
    EXPECT_TRUE(desktoptest::SaveWindowShot(frame, desktoptest::ArtifactFolder() + "/comparison-two-scans.png"));
}

// After an interactive scan whose list the user looked at, Compare Sites runs twice in the
// same window and the window closes, each within the test's own time: no engine waits for
// another, and the scanned document and its file names stay as they were throughout.
TEST_F(DesktopComparison, AfterAScanTwoComparisonsLeaveTheDocumentAndTheWindowCloses)
{
    DesktopSession session;
    UseShippedTemplates();
    ASSERT_TRUE(session.Start({}));
    writeMaps();
    CMainFrame& frame = *session.Frame();
    CTSLDoc& doc = *session.Doc();

    // The scan, from the Scan menu, and its list.
    TStartupParameters& params = doc.GetScanParameters();
    params.start_URI = "file://" + (site / "index.html").string();
    params.DeriveHomePageType();
    params.num_scanning_threads = 2;
    session.App().CallAfter([&] { RunCommand(frame, ID_SCAN_START); });
    ASSERT_TRUE(session.Pump(
        [&] { return doc.GetScanStatus() == CTSLDoc::kScanComplete && frame.GetGUIState() == 0 && !doc.IsScanStatusShown(); },
        120s));
    ASSERT_TRUE(frame.GetViewContainer()->ActivatePage(kViewList));
    session.Pump([] { return false; }, 500ms);
    const std::string planPath = doc.GetPathName();
    const std::string mapPath = doc.GetSiteMapPath();
    TSiteCounts scanned;
    ASSERT_TRUE(doc.GetSiteCounts(scanned));

    const auto dialog = [] { return ShownWithId(CDlgCompareSites::kTemplateId); };
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("comparison " + std::to_string(round));
        const fs::path folder = out / ("round " + std::to_string(round));
        ModalScript script({[&] {
            if (!dialog())
                return false;
            for (const auto& [id, value] : {std::pair {CDlgCompareSites::ID_BASELINE_PATH, baseline.string()},
                                            {CDlgCompareSites::ID_COMPARISON_PATH, comparison.string()},
                                            {CDlgCompareSites::ID_REPORT_FOLDER, folder.string()}})
                dynamic_cast<wxTextCtrl*>(dialog()->FindWindow(id))->ChangeValue(value);
            Click(dialog(), wxID_OK);
            return true;
        }});
        const std::string report = CTSLDoc::FileUriOfPath((folder / "index.html").string());
        const auto started = std::chrono::steady_clock::now();
        RunCommand(frame, ID_SCAN_COMPARE_SITES);
        ASSERT_TRUE(session.Pump(
            [&] { return script.finished() && frame.GetGUIState() == 0 && BrowserAddress(frame) == report; }, 60s))
            << BrowserAddress(frame);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
        ExpectTheChangesShown(folder);
        EXPECT_EQ(doc.GetPathName(), planPath);
        EXPECT_EQ(doc.GetSiteMapPath(), mapPath);
        EXPECT_EQ(doc.GetScanStatus(), CTSLDoc::kScanComplete);
        EXPECT_TRUE(doc.IsMapChangedSinceSaved()) << "the scan is still the document's, not saved yet";
        TSiteCounts counts;
        ASSERT_TRUE(doc.GetSiteCounts(counts));
        EXPECT_EQ(counts.m_all_files, scanned.m_all_files);
        EXPECT_EQ(frame.GetStatusBar()->GetStatusText().utf8_string(), "Site comparison complete");
    }
    EXPECT_TRUE(session.Prompts().empty()) << session.Prompts().front();
    session.Pump([] { return false; }, 300ms);
    EXPECT_TRUE(desktoptest::SaveWindowShot(frame, desktoptest::ArtifactFolder() + "/comparison-after-scan.png"));

    // The window closes; the unsaved scan's question is answered No by the recorder.
    const auto closing = std::chrono::steady_clock::now();
    session.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 20s);
    for (const std::string& prompt : session.Prompts())
        EXPECT_EQ(prompt.find("Fatal"), std::string::npos) << prompt;
}

TEST_F(DesktopComparison, TheCommandLineComparesTwoMaps)
{
    {
        DesktopSession maker;
        ASSERT_TRUE(maker.Start({}));
        writeMaps();
    }
    DesktopSession session;
    UseShippedTemplates();
    SessionOptions options;
    options.arguments = {"-baseline:" + baseline.string(), "-compare:" + comparison.string()};
    ASSERT_TRUE(session.Start(options));
    const std::string report = CTSLDoc::FallbackComparisonFolder() + "/index.html";
    ASSERT_TRUE(session.Pump([&] { return BrowserAddress(*session.Frame()) == CTSLDoc::FileUriOfPath(report); }, 30s))
        << BrowserAddress(*session.Frame());
    EXPECT_TRUE(OpenedAddresses(opened).empty());
    ExpectTheChangesShown(CTSLDoc::FallbackComparisonFolder());
    // The window's document stays as it was, and the program goes on.
    EXPECT_EQ(session.Doc()->GetScanStatus(), CTSLDoc::kReadyToScan);
    EXPECT_TRUE(session.Doc()->IsUntitledSiteMap());
    EXPECT_EQ(session.Frame()->GetGUIState(), 0);
    session.Pump([] { return false; }, 300ms);
    EXPECT_TRUE(desktoptest::SaveWindowShot(*session.Frame(), desktoptest::ArtifactFolder() + "/comparison-command-line.png"));
}

// The connections this process holds on the session's bus, besides the one that asks.
int BusConnectionsOfThisProcess()
{
    auto connection = sdbus::createSessionBusConnection();
    auto bus = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    std::vector<std::string> names;
    bus->callMethod("ListNames").onInterface("org.freedesktop.DBus").storeResultsTo(names);
    int count = 0;
    for (const std::string& name : names) {
        if (!name.starts_with(":"))
            continue;
        std::uint32_t pid = 0;
        try {
            bus->callMethod("GetConnectionUnixProcessID").onInterface("org.freedesktop.DBus").withArguments(name).storeResultsTo(pid);
        } catch (const sdbus::Error&) {
            continue;  // gone meanwhile
        }
        if (pid == static_cast<std::uint32_t>(::getpid()))
            ++count;
    }
    return count - 1;
}

TEST_F(DesktopComparison, AMissingMapOnTheCommandLineIsNamedTheRunEndsWithCodeThreeAndLeavesNothingBehind)
{
    {
        DesktopSession maker;
        ASSERT_TRUE(maker.Start({}));
        writeMaps();
    }
    const std::string missing = (maps / "none.vts").string();
    const struct {
        const char* name;
        std::string baseline;
        std::string comparison;
    } rows[] = {{"no baseline", missing, comparison.string()}, {"no comparison map", baseline.string(), missing}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dialogtest::WxMessageBoxes boxes;
        boxes.Register();
        DesktopSession session;
        UseShippedTemplates();
        SessionOptions options;
        options.arguments = {"-baseline:" + row.baseline, "-compare:" + row.comparison};
        EXPECT_FALSE(session.Start(options));
        boxes.Unregister();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_NE(boxes.boxes[0].text.find(missing), std::string::npos) << boxes.boxes[0].text;
        EXPECT_EQ(CTSLApp::ProcessExitCode(), kUnattendedFatalExitCode);
        // The document went with its engine connections, and the window with it.
        EXPECT_EQ(session.Frame(), nullptr);
        EXPECT_EQ(session.App().GetDocManager(), nullptr);
        EXPECT_EQ(BusConnectionsOfThisProcess(), 0);
        EXPECT_TRUE(OpenedAddresses(opened).empty());
    }

    // The next run of the program starts as usual.
    DesktopSession next;
    ASSERT_TRUE(next.Start({}));
    ASSERT_NE(next.Doc(), nullptr);
    EXPECT_NE(next.Doc()->GetCrandle(), nullptr);
    EXPECT_GT(BusConnectionsOfThisProcess(), 0);
}

// The scan-parameter editor's window (made by its component) and its own controls.
constexpr int kEditorId = 201;
constexpr int kEditorAddressId = 203;
constexpr int kEditorSetAsDefaultId = 256;
constexpr int kEditorStartId = 261;

wxDialog* ShownEditor()
{
    return ShownWithId(kEditorId);
}

// A control of the editor's own row (its pages may reuse the numbers).
wxWindow* EditorControl(int id)
{
    if (wxDialog* editor = ShownEditor())
        for (wxWindow* child : editor->GetChildren())
            if (child->GetId() == id)
                return child;
    return nullptr;
}

// The start address as the editor shows it, and whether it may be changed.
struct ShownAddress {
    std::string text;
    bool enabled = false;
};

ModalScript::Step NoteAddress(ShownAddress& shown)
{
    return [&shown] {
        wxWindow* address = ShownEditor() ? ShownEditor()->FindWindow(kEditorAddressId) : nullptr;
        if (!address || !address->IsShownOnScreen())
            return false;
        auto* box = dynamic_cast<wxComboBox*>(address);
        shown.text = box ? box->GetValue().utf8_string() : std::string("<no address box>");
        shown.enabled = address->IsEnabled();
        return true;
    };
}

ModalScript::Step PressInEditor(int id)
{
    return [id] {
        if (!EditorControl(id))
            return false;
        Click(ShownEditor(), id);
        return true;
    };
}

class DesktopEditor : public DesktopComparison {
protected:
    // The scan has ended and the frame has done its follow-up.
    bool ScanEnded(DesktopSession& session)
    {
        CTSLDoc* doc = session.Doc();
        return doc && doc->GetScanStatus() == CTSLDoc::kScanComplete && session.Frame()->GetGUIState() == 0 &&
               !doc->IsScanStatusShown();
    }
};

// Counts the editor's openings while it lives, from a timer that ticks inside modal loops
// too; an opening beyond the one expected is cancelled, so that nothing waits for a click.
class EditorOpenings {
public:
    EditorOpenings()
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            wxDialog* editor = ShownEditor();
            if (editor && !m_shown && ++count > 1)
                editor->EndModal(wxID_CANCEL);
            m_shown = editor != nullptr;
        });
        m_timer.Start(20);
    }
    int count = 0;

private:
    bool m_shown = false;
    wxTimer m_timer;
};

TEST_F(DesktopEditor, AfterAScanTheStartAddressIsFixedAndItsDefaultsOpenTheNextNewWhoseStartScans)
{
    comparisonsite::WriteSiteBefore(site.path());
    const std::string page = (site / "index.html").string();
    const std::string start = "file://" + page;
    DesktopSession session;
    UseShippedTemplates();
    ASSERT_TRUE(session.Start({}));
    CMainFrame& frame = *session.Frame();
    CTSLDoc* doc = session.Doc();
    TStartupParameters& parameters = doc->GetScanParameters();
    parameters.start_URI = start;
    parameters.DeriveHomePageType();
    parameters.num_scanning_threads = 2;
    doc->SetPostScanActions(0);
    session.App().CallAfter([doc] { doc->OnScanStart(); });
    ASSERT_TRUE(session.Pump([&] { return ScanEnded(session); }, 120s));

    // After the scan the start address is shown but cannot change; the plan becomes the
    // user's defaults.
    ShownAddress scanned;
    {
        EditorOpenings openings;
        ModalScript script({NoteAddress(scanned),
                            [] {
                                auto* box = dynamic_cast<wxCheckBox*>(EditorControl(kEditorSetAsDefaultId));
                                if (!box)
                                    return false;
                                box->SetValue(true);
                                return true;
                            },
                            KeepPicture(ShownEditor, "editor-after-scan.png"), PressInEditor(wxID_OK)});
        session.App().CallAfter([&frame] { RunCommand(frame, ID_EDIT_SCAN_PARAMETERS); });
        ASSERT_TRUE(session.Pump([&] { return script.finished() && !ShownEditor(); }, 90s));
        EXPECT_EQ(openings.count, 1);
    }
    EXPECT_EQ(scanned.text, page);
    EXPECT_FALSE(scanned.enabled);
    TStartupParameters defaults;
    ASSERT_TRUE(defaults.ReadFile(CTSLDoc::UserDefaultsFilePath()));
    EXPECT_EQ(defaults.start_URI, start);
    EXPECT_EQ(session.Doc()->GetScanStatus(), CTSLDoc::kScanComplete);

    // File > New opens the editor once, on those defaults, its address free; Start scans.
    ShownAddress fresh;
    {
        EditorOpenings openings;
        ModalScript script({NoteAddress(fresh), KeepPicture(ShownEditor, "editor-new.png"),
                            PressInEditor(kEditorStartId)});
        session.App().CallAfter([&frame] { RunCommand(frame, wxID_NEW); });
        ASSERT_TRUE(session.Pump([&] { return script.finished() && !ShownEditor() && ScanEnded(session); }, 120s));
        EXPECT_EQ(openings.count, 1);
    }
    EXPECT_EQ(fresh.text, page);
    EXPECT_TRUE(fresh.enabled);
    EXPECT_EQ(session.Doc()->GetStartPageUriText(1), start);
    EXPECT_EQ(session.Doc()->GetBindingCount(), 1) << "a document of its own";
}

CPreferencesSheet* ShownSheet()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* sheet = dynamic_cast<CPreferencesSheet*>(window); sheet && sheet->IsShown())
            return sheet;
    return nullptr;
}

// The Preferences sheet opened on a page while the steps act on it.
void RunSheet(DesktopSession& session, int firstPage, std::vector<ModalScript::Step> steps)
{
    ModalScript script(std::move(steps));
    session.App().CallAfter([&session, firstPage] { RunPreferences(*session.Frame(), firstPage); });
    ASSERT_TRUE(session.Pump([&] { return script.finished() && !ShownSheet(); }, 60s));
}

bool Checked(int id)
{
    auto* box = dynamic_cast<wxCheckBox*>(ShownSheet()->FindWindow(id));
    return box && box->GetValue();
}

void Check(int id, bool value)
{
    dynamic_cast<wxCheckBox*>(ShownSheet()->FindWindow(id))->SetValue(value);
}

void SetText(int id, const std::string& value)
{
    dynamic_cast<wxTextCtrl*>(ShownSheet()->FindWindow(id))->ChangeValue(wxString::FromUTF8(value));
}

ModalScript::Step Press(int id)
{
    return [id] {
        if (!ShownSheet())
            return false;
        Click(ShownSheet(), id);
        return true;
    };
}

class Preferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(session.Start({}));
    }
    DesktopSession session;
};

TEST_F(Preferences, ThePagesShowTheStoredValuesOrTheirDefaults)
{
    using S = CPreferencesSheet;
    const int switches[] = {S::IDC_SHOW_WELCOME,     S::IDC_INTEGRATED_BROWSER,   S::IDC_INTEGRATED_BROWSER_REPORTS,
                            S::IDC_DEFAULT_HTML_EDITOR, S::IDC_DEFAULT_IMAGE_EDITOR, S::IDC_USE_MAIL_FORMS,
                            S::IDC_STOP_WARNING,     S::IDC_STOP_QUINTOR_WARNING, S::IDC_QUINTOR_TIP,
                            S::IDC_ACTIVE_LINK_WARNING, S::IDC_STOP_REPORT_WARNING};
    const char* const names[] = {"ShowWelcome", "UseIntegratedBrowser", "UseIntegratedBrowserForReports",
                                 "UseDefaultHtmlEditor", "UseDefaultImageEditor", "UseMapi", "StopWarning",
                                 "StopQuintorWarning", "ShowQuintorTip", "StopActiveLinkExistsWarning",
                                 "StopGenerateReportAfterStopWarning"};
    const bool defaults[] = {true, true, true, true, true, true, true, true, true, true, true};
    const auto shown = [&](std::vector<bool>& values) {
        return [&values, &switches] {
            if (!ShownSheet())
                return false;
            values.clear();
            for (int id : switches) {
                auto* radio = dynamic_cast<wxRadioButton*>(ShownSheet()->FindWindow(id));
                values.push_back(radio ? radio->GetValue() : Checked(id));
            }
            return true;
        };
    };

    // Nothing stored (the session's switch of the start-up tip removed): the defaults; the
    // sheet opens on the page asked for.
    ProfileSection::ForWriting("Settings").key()->deleteValue("ShowWelcome");
    std::vector<bool> values;
    int firstShown = -1;
    RunSheet(session, CPreferencesSheet::kPrograms,
             {shown(values),
              [&] {
                  firstShown = ShownSheet()->GetBookCtrl()->GetSelection();
                  return true;
              },
              Press(wxID_CANCEL)});
    EXPECT_EQ(values, std::vector<bool>(std::begin(defaults), std::end(defaults)));
    EXPECT_EQ(firstShown, CPreferencesSheet::kPrograms);

    // Every value stored the other way round is shown so.
    ProfileSection settings = ProfileSection::ForWriting("Settings");
    for (std::size_t i = 0; i < std::size(names); ++i)
        ASSERT_TRUE(settings.WriteInt(names[i], defaults[i] ? 0 : 1));
    RunSheet(session, CPreferencesSheet::kGeneral, {shown(values), Press(wxID_CANCEL)});
    std::vector<bool> flipped;
    for (bool value : defaults)
        flipped.push_back(!value);
    EXPECT_EQ(values, flipped);

    // A picture of each page.
    std::vector<ModalScript::Step> steps;
    const char* const pages[] = {"general", "report-options", "programs", "messages", "lotus"};
    for (int page = 0; page < CPreferencesSheet::kPageCount; ++page) {
        steps.push_back([page] {
            if (!ShownSheet())
                return false;
            ShownSheet()->GetBookCtrl()->SetSelection(static_cast<size_t>(page));
            return true;
        });
        steps.push_back(KeepPicture([] { return ShownSheet(); },
                                    std::string("preferences-") + pages[page] + ".png"));
    }
    steps.push_back(Press(wxID_CANCEL));
    RunSheet(session, CPreferencesSheet::kGeneral, steps);
}

TEST_F(Preferences, AProgramPathInUseMustNameAProgramAndTheFieldGetsTheFocus)
{
    testsupport::TempDir programs;
    const fs::path text = programs / "notes.txt";
    const fs::path editor = programs / "my editor";
    testsupport::writeFile(text, "not a program");
    testsupport::writeFile(editor, "#!/bin/sh\n");
    ::chmod(editor.c_str(), 0755);
    dialogtest::WxMessageBoxes boxes;
    boxes.Register();
    const struct {
        std::string path;
        const char* message;
    } refused[] = {{(programs / "missing").string(), "does not exist."}, {text.string(), "is not a program that can be run."},
                   {programs.path().string(), "is not a program that can be run."}};
    for (const auto& row : refused) {
        SCOPED_TRACE(row.path);
        boxes.boxes.clear();
        bool focused = false;
        int page = -1;
        RunSheet(session, CPreferencesSheet::kPrograms,
                 {[&] {
                      if (!ShownSheet())
                          return false;
                      Check(CPreferencesSheet::IDC_DEFAULT_HTML_EDITOR, false);
                      SetText(CPreferencesSheet::IDC_HTML_EDITOR, row.path);
                      ShownSheet()->GetBookCtrl()->SetSelection(CPreferencesSheet::kGeneral);
                      return true;
                  },
                  Press(wxID_OK),
                  [&] {
                      if (boxes.boxes.empty())
                          return false;
                      page = ShownSheet()->GetBookCtrl()->GetSelection();
                      focused = wxWindow::FindFocus() == ShownSheet()->FindWindow(CPreferencesSheet::IDC_HTML_EDITOR);
                      return true;
                  },
                  Press(wxID_CANCEL)});
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "The HTML editor '" + row.path + "' " + row.message);
        EXPECT_EQ(page, CPreferencesSheet::kPrograms);
        EXPECT_TRUE(focused);
        EXPECT_EQ(ProfileSection::ForReading("Settings").GetString("HtmlEditor", "<none>"), "<none>");
    }

    // A program is stored; a missing one whose box for the associated program is set is
    // not tested, nor a mail program while the mail forms are chosen.
    boxes.boxes.clear();
    RunSheet(session, CPreferencesSheet::kPrograms,
             {[&] {
                  if (!ShownSheet())
                      return false;
                  Check(CPreferencesSheet::IDC_DEFAULT_HTML_EDITOR, false);
                  SetText(CPreferencesSheet::IDC_HTML_EDITOR, editor.string());
                  SetText(CPreferencesSheet::IDC_IMAGE_EDITOR, (programs / "missing").string());
                  SetText(CPreferencesSheet::IDC_MAIL_PROGRAM, (programs / "missing").string());
                  return true;
              },
              Press(wxID_OK)});
    boxes.Unregister();
    EXPECT_TRUE(boxes.boxes.empty());
    const ProfileSection settings = ProfileSection::ForReading("Settings");
    EXPECT_EQ(settings.GetString("HtmlEditor"), editor.string());
    EXPECT_EQ(settings.GetInt("UseDefaultHtmlEditor", -1), 0);
    EXPECT_EQ(settings.GetString("ImageEditor"), (programs / "missing").string());
    EXPECT_EQ(settings.GetInt("UseMapi", -1), 1);
}

// Mail straight to an SMTP server: the External programs page's third mail choice.
TEST_F(Preferences, TheSmtpServerChoiceChecksItsAddressesAndKeepsThePasswordScrambled)
{
    using S = CPreferencesSheet;
    dialogtest::WxMessageBoxes boxes;
    boxes.Register();
    bool enabledWithChoice = false;
    bool focused = false;
    const auto choose = [&](const std::string& recipient) {
        return [&, recipient] {
            if (!ShownSheet())
                return false;
            auto* smtp = dynamic_cast<wxRadioButton*>(ShownSheet()->FindWindow(S::IDC_USE_SMTP));
            smtp->SetValue(true);
            wxCommandEvent chosen(wxEVT_RADIOBUTTON, S::IDC_USE_SMTP);
            chosen.SetEventObject(smtp);
            smtp->GetEventHandler()->ProcessEvent(chosen);
            enabledWithChoice = ShownSheet()->FindWindow(S::IDC_SMTP_PASSWORD)->IsEnabled() &&
                                !ShownSheet()->FindWindow(S::IDC_MAIL_PROGRAM)->IsEnabled();
            SetText(S::IDC_SMTP_SERVER, "127.0.0.1:2525");
            SetText(S::IDC_MAIL_SENDER, "desktop@example.org");
            SetText(S::IDC_MAIL_RECIPIENT, recipient);
            SetText(S::IDC_SMTP_USER, "desk");
            SetText(S::IDC_SMTP_PASSWORD, "s3cret");
            return true;
        };
    };
    // A recipient that would add a header keeps the sheet open on its field.
    RunSheet(session, S::kPrograms,
             {choose("a@b>\r\nBcc: <c@d"), Press(wxID_OK),
              [&] {
                  if (boxes.boxes.empty())
                      return false;
                  focused = wxWindow::FindFocus() == ShownSheet()->FindWindow(S::IDC_MAIL_RECIPIENT);
                  return true;
              },
              Press(wxID_CANCEL)});
    EXPECT_TRUE(enabledWithChoice);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("is not a plain mail address"), std::string::npos) << boxes.boxes[0].text;
    EXPECT_TRUE(focused);
    EXPECT_EQ(ProfileSection::ForReading("Settings").GetString("SmtpServer", "<none>"), "<none>");

    RunSheet(session, S::kPrograms,
             {choose("author@example.org"), KeepPicture([] { return ShownSheet(); }, "preferences-programs-smtp.png"),
              Press(wxID_OK)});
    const ProfileSection settings = ProfileSection::ForReading("Settings");
    EXPECT_EQ(settings.GetInt("UseSmtp", -1), 1);
    EXPECT_EQ(settings.GetString("SmtpServer"), "127.0.0.1:2525");
    EXPECT_EQ(settings.GetString("MailRecipient"), "author@example.org");
    EXPECT_EQ(settings.GetString("SmtpUser"), "desk");
    std::vector<std::uint8_t> stored;
    ASSERT_EQ(settings.key()->readBinary("SmtpPassword", stored), platform::registry::Status::Ok);
    EXPECT_EQ(stored.size(), 6u);
    EXPECT_NE(std::string(stored.begin(), stored.end()), "s3cret");

    // Shown again as stored; the mail forms chosen again leave the server unused.
    std::string password;
    bool smtpShown = false;
    RunSheet(session, S::kPrograms,
             {[&] {
                  if (!ShownSheet())
                      return false;
                  smtpShown = dynamic_cast<wxRadioButton*>(ShownSheet()->FindWindow(S::IDC_USE_SMTP))->GetValue();
                  password = dialogtest::TextOf(ShownSheet(), S::IDC_SMTP_PASSWORD);
                  dynamic_cast<wxRadioButton*>(ShownSheet()->FindWindow(S::IDC_USE_MAIL_FORMS))->SetValue(true);
                  return true;
              },
              Press(wxID_OK)});
    boxes.Unregister();
    EXPECT_TRUE(smtpShown);
    EXPECT_EQ(password, "s3cret");
    EXPECT_EQ(ProfileSection::ForReading("Settings").GetInt("UseSmtp", -1), 0);
    EXPECT_EQ(ProfileSection::ForReading("Settings").GetString("SmtpServer"), "127.0.0.1:2525");
}

// Mail without a template folder: the user may set it at once on the Report Options page.
TEST_F(Preferences, SendingMailWithoutATemplateFolderOffersTheReportOptionsPage)
{
    CTSLDoc& doc = *session.Doc();
    const std::string missing = (session.Folder() / "no-templates").string();
    doc.SetReportOptions(missing, missing, missing + "/report.htm", doc.GetSettingsStyleSheet(),
                         doc.GetPropertiesStyleSheet());
    int page = -1;
    ModalScript script({[&] {
                            if (!ShownSheet())
                                return false;
                            page = ShownSheet()->GetBookCtrl()->GetSelection();
                            return true;
                        },
                        Press(wxID_CANCEL)});
    wxCommandEvent send(wxEVT_MENU, ID_TOOLS_SEND);
    session.App().CallAfter([&] { session.Frame()->ProcessWindowEvent(send); });
    ASSERT_TRUE(session.Pump([&] { return script.finished() && !ShownSheet(); }, 60s));
    ASSERT_EQ(session.Prompts().size(), 1u);
    EXPECT_NE(session.Prompts()[0].find(missing + " does not exist"), std::string::npos) << session.Prompts()[0];
    EXPECT_EQ(page, CPreferencesSheet::kReportOptions);
}

TEST_F(Preferences, OnlyVisitedPagesSaveLotusFlagsMarkTheDocumentAndReportOptionsReachIt)
{
    CTSLDoc& doc = *session.Doc();
    doc.SetLotusFlags(0x0F);
    doc.SetModifiedFlag(false);
    // The Lotus page never shown: nothing of it is saved.
    RunSheet(session, CPreferencesSheet::kGeneral, {Press(wxID_OK)});
    EXPECT_EQ(doc.GetLotusFlags(), 0x0Fu);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(ProfileSection::ForReading("Report Options").GetString("Template", "<none>"), "<none>");
    EXPECT_EQ(ProfileSection::ForReading("Settings").GetInt("UseIntegratedBrowser", -1), 1);

    for (const std::uint32_t flags : {0u, 511u}) {
        SCOPED_TRACE(flags);
        doc.SetModifiedFlag(false);
        RunSheet(session, CPreferencesSheet::kLotus,
                 {[&] {
                      if (!ShownSheet())
                          return false;
                      for (int bit = 0; bit < LotusPreferences::kBoxes; ++bit)
                          Check(CPreferencesSheet::kLotusBoxIds[bit], flags != 0);
                      return true;
                  },
                  Press(wxID_OK)});
        EXPECT_EQ(doc.GetLotusFlags(), flags);
        EXPECT_TRUE(doc.IsModified());
    }

    // The report options are written at OK even unchanged, and the document takes them.
    std::string shownTemplate;
    RunSheet(session, CPreferencesSheet::kReportOptions,
             {[&] {
                  if (!ShownSheet())
                      return false;
                  shownTemplate = dialogtest::TextOf(ShownSheet(), CPreferencesSheet::IDC_TEMPLATE_FOLDER);
                  SetText(CPreferencesSheet::IDC_REPORT_PATH, "");
                  return true;
              },
              Press(wxID_OK)});
    const ProfileSection options = ProfileSection::ForReading("Report Options");
    EXPECT_EQ(options.GetString("Template", "<none>"), shownTemplate);
    EXPECT_EQ(options.GetString("Path and Name", "<none>"), "");
    EXPECT_EQ(doc.GetTemplateFolder(), shownTemplate);
    EXPECT_EQ(doc.GetReportPath(), "");
}

}  // namespace
