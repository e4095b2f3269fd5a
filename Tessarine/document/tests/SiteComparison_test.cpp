// The site comparison of the document: the dialog's fields and checks without a window, the
// comparison of two stored maps through two further engine objects of the same server (the
// open document keeps its own map and file names), the
// phases that scan a loopback nginx site before and after a change, and every way a
// comparison can end early (each leaves no second engine, the frame's state and the phase
// at 0 and the status window closed).

#include "ComparisonSite.h"
#include "ScanUi.h"

#include "CompareSitesModel.h"

#include "NginxPeer.h"
#include "SiteInfoFolders.h"
#include "SiteStatistics.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using doctest::ScanUi;

bool Listed(const fs::path& report, const std::string& name)
{
    return testsupport::readFile(report).find(name) != std::string::npos;
}

// Each change is in its own list of the reports and in no other.
void ExpectTheChanges(const fs::path& folder)
{
    const struct {
        const char* page;
        const char* listedIn;
    } changes[] = {{"added.html", "index_a.htm"}, {"gone.html", "index_d.htm"}, {"a.html\"", "index_m.htm"}};
    for (const auto& change : changes) {
        SCOPED_TRACE(change.page);
        for (const char* report : {"index_a.htm", "index_d.htm", "index_m.htm"})
            EXPECT_EQ(Listed(folder / report, change.page), std::string(report) == change.listedIn) << report;
    }
    EXPECT_FALSE(Listed(folder / "index_m.htm", "kept.html"));
}

class SiteComparison : public doctest::DocumentOnPrivateBus<> {
protected:
    void SetUp() override
    {
        DocumentOnPrivateBus::SetUp();
        // The comparison's report templates, as shipped.
        const fs::path shipped = fs::path(VARLO_CRANDLE_PROGRAM).parent_path() / "template";
        fs::copy(shipped, environment.root() / "template", fs::copy_options::recursive);
        ASSERT_TRUE(doc.OnNewDocument()) << (ui.fatal.empty() ? "" : ui.fatal.front());
    }

    // The maps of the site before and after the change, scanned from its folder.
    void writeMaps()
    {
        comparisonsite::WriteSiteBefore(site.path());
        doctest::ScanFolderIntoMap(site.path(), baseline);
        comparisonsite::ChangeSite(site.path());
        doctest::ScanFolderIntoMap(site.path(), comparison);
    }

    // What every end of a comparison leaves.
    void expectEnded()
    {
        EXPECT_EQ(ui.handler.GetGUIState(), CEngineEventHandler::kStateNone);
        EXPECT_EQ(doc.GetComparisonPhase(), CTSLDoc::kComparisonPhaseNone);
        EXPECT_FALSE(doc.HasSecondEngine());
        EXPECT_FALSE(doc.IsScanStatusShown());
    }

    testsupport::TempDir site;
    testsupport::TempDir maps;
    testsupport::TempDir out;
    fs::path baseline = maps / "before.vts";
    fs::path comparison = maps / "after.vts";
};

TEST(CompareSitesModel, AReportFolderLosesOnlyItsFinalSlash)
{
    const struct {
        const char* typed;
        const char* kept;
    } rows[] = {{"/srv/reports/", "/srv/reports"}, {"/srv/reports", "/srv/reports"}, {"/", "/"},
                {"a\\b/", "a\\b"}, {"reports//", "reports/"}, {"", ""}};
    for (const auto& row : rows)
        EXPECT_EQ(CCompareSitesModel::NormalisedFolder(row.typed), row.kept) << row.typed;
}

TEST(CompareSitesModel, OkNamesTheFaultyFieldAndMakesTheReportFolder)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir root;
    testsupport::writeFile(root / "map.vts", "a map");
    testsupport::writeFile(root / "file", "not a folder");
    fs::create_directories(root / "folder.vts");
    TStartupParameters scanned;
    scanned.start_URI = "http://127.0.0.1/";
    const std::string existing = (root / "map.vts").string();
    const struct {
        const char* name;
        bool baselineFromFile;
        std::string baselinePath;
        bool comparisonFromFile;
        std::string comparisonPath;
        std::string folder;
        CCompareSitesModel::Field fault;
        const char* messagePart;
    } rows[] = {
        {"both maps exist", true, existing, true, existing, (root / "new" / "deeper/").string(),
         CCompareSitesModel::kNoField, ""},
        {"a missing baseline", true, (root / "none.vts").string(), true, existing, root.path().string(),
         CCompareSitesModel::kBaselinePath, "none.vts' does not exist"},
        {"a folder taken for a map", true, existing, true, (root / "folder.vts").string(), root.path().string(),
         CCompareSitesModel::kComparisonPath, "is a folder"},
        {"no baseline named", true, "", true, existing, root.path().string(), CCompareSitesModel::kBaselinePath,
         "Name the baseline"},
        {"a side to scan without start address", true, existing, false, "", root.path().string(),
         CCompareSitesModel::kComparisonPath, "no start address"},
        {"no report folder", true, existing, true, existing, "", CCompareSitesModel::kReportFolder, "Name the folder"},
        {"an uncreatable report folder", true, existing, true, existing, (root / "file" / "sub").string(),
         CCompareSitesModel::kReportFolder, "cannot be created"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CCompareSitesModel model;
        model.baselineFromFile = row.baselineFromFile;
        model.baselinePath = row.baselinePath;
        model.comparisonFromFile = row.comparisonFromFile;
        model.comparisonPath = row.comparisonPath;
        model.reportFolder = row.folder;
        std::string message;
        EXPECT_EQ(model.Check(message), row.fault);
        EXPECT_NE(message.find(row.messagePart), std::string::npos) << message;
    }
    EXPECT_TRUE(fs::is_directory(root / "new" / "deeper"));

    // Both sides scanned, with their start addresses: no map is needed.
    CCompareSitesModel model;
    model.baselineFromFile = model.comparisonFromFile = false;
    model.baselineParameters = model.comparisonParameters = scanned;
    std::string message;
    EXPECT_EQ(model.Check(message), CCompareSitesModel::kNoField) << message;
    // The default folder is the user's own and private.
    EXPECT_EQ(model.reportFolder, UserDataHome() + "/varlo/Compare");
    struct stat info {};
    ASSERT_EQ(::stat(model.reportFolder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(CompareSitesModel, TheEditorsAnswerDecidesTheParametersAndThePathShowsTheirStart)
{
    CCompareSitesModel model;
    model.baselineParameters.start_URI = "http://127.0.0.1/old/";
    // Cancel keeps the parameters, and the path still shows their start address.
    model.EditParameters(CCompareSitesModel::kBaseline, [](std::string& text) {
        text = "<scan_parameters_dialog><SPLN><startup_parameters><start_URI>http://127.0.0.1/new/</start_URI>"
               "</startup_parameters></SPLN></scan_parameters_dialog>";
        return 2;
    });
    EXPECT_EQ(model.baselineParameters.start_URI, "http://127.0.0.1/old/");
    EXPECT_EQ(model.baselinePath, "http://127.0.0.1/old/");
    // OK takes the edited record; the text the editor got held the old one.
    std::string seen;
    model.EditParameters(CCompareSitesModel::kBaseline, [&](std::string& text) {
        seen = text;
        text = "<scan_parameters_dialog><SPLN><startup_parameters><start_URI>http://127.0.0.1/new/</start_URI>"
               "</startup_parameters></SPLN></scan_parameters_dialog>";
        return 1;
    });
    EXPECT_NE(seen.find("<start_URI>http://127.0.0.1/old/</start_URI>"), std::string::npos) << seen;
    EXPECT_EQ(model.baselineParameters.start_URI, "http://127.0.0.1/new/");
    EXPECT_EQ(model.baselinePath, "http://127.0.0.1/new/");
    EXPECT_TRUE(model.comparisonParameters.start_URI.empty());
}

TEST(CompareSitesModel, AFileAddressEncodesEverythingButPlainCharacters)
{
    EXPECT_EQ(CTSLDoc::FileUriOfPath("/tmp/a b/#x?y%z/index.html"), "file:///tmp/a%20b/%23x%3Fy%25z/index.html");
    EXPECT_EQ(CTSLDoc::FileUriOfPath("/r\xC3\xA9sum\xC3\xA9.htm"), "file:///r%C3%A9sum%C3%A9.htm");
}

TEST_F(SiteComparison, TwoGivenMapsAreComparedAndTheMainPageTheEngineWroteIsShown)
{
    writeMaps();
    const fs::path folder = out / "my reports";
    CCompareSitesModel dialog;
    dialog.baselinePath = baseline.string();
    dialog.comparisonPath = comparison.string();
    dialog.reportFolder = folder.string();
    ASSERT_TRUE(doc.StartComparison(dialog)) << (ui.fatal.empty() ? "" : ui.fatal.front());
    EXPECT_TRUE(ui.fatal.empty());
    expectEnded();
    ExpectTheChanges(folder);
    // The new document stays new: the maps belong to the comparison.
    EXPECT_EQ(doc.GetScanStatus(), CTSLDoc::kReadyToScan);
    EXPECT_TRUE(doc.IsUntitledSiteMap());
    const std::string shown = CTSLDoc::FileUriOfPath((folder / "index.html").string());
    ASSERT_EQ(ui.browserAddresses, std::vector<std::string> {shown});
    EXPECT_NE(shown.find("my%20reports"), std::string::npos);

    // The report again: the page the engine answered, not a page the document guessed.
    ASSERT_TRUE(doc.OnUpdateViewComparisonReport());
    doc.OnViewComparisonReport();
    EXPECT_EQ(ui.browserAddresses.back(), shown);
}

// A comparison leaves the open document as it was: its map, its file names and its marks,
// whether the comparison only loads two maps or scans the comparison site first on the
// document's engine; a later save writes the document's own map, never a compared one.
TEST_F(SiteComparison, TheOpenDocumentKeepsItsMapAndFileNames)
{
    writeMaps();
    fs::create_directories(out / "mine");
    const fs::path mine = out / "mine" / "mine.vts";
    doctest::ScanFolderIntoMap(site.path(), mine);
    ASSERT_TRUE(doc.OnOpenDocument(mine.string())) << (ui.fatal.empty() ? "" : ui.fatal.front());
    ASSERT_TRUE(ui.runUntil([&] { return ui.handler.GetGUIState() == CEngineEventHandler::kStateNone; }, 60s));
    ASSERT_EQ(doc.GetScanStatus(), CTSLDoc::kSiteMapLoaded);
    const std::string planPath = doc.GetPathName();
    const std::string start = doc.GetScanParameters().start_URI;
    const bool planModified = doc.IsModified();  // the plan beside the map is not written yet
    TSiteCounts before;
    ASSERT_TRUE(doc.GetSiteCounts(before));
    const std::string mineBytes = testsupport::readFile(mine);
    const std::string baselineBytes = testsupport::readFile(baseline);

    for (const bool scansTheComparison : {false, true, false}) {
        SCOPED_TRACE(scansTheComparison ? "the comparison site scanned" : "two maps");
        CCompareSitesModel dialog;
        dialog.baselinePath = baseline.string();
        dialog.comparisonFromFile = !scansTheComparison;
        dialog.comparisonPath = comparison.string();
        dialog.comparisonParameters.start_URI = "file://" + (site / "index.html").string();
        dialog.comparisonParameters.DeriveHomePageType();
        dialog.comparisonParameters.num_scanning_threads = 2;
        dialog.reportFolder = (out / "reports").string();
        ui.statusTexts.clear();
        ASSERT_TRUE(doc.StartComparison(dialog)) << (ui.fatal.empty() ? "" : ui.fatal.front());
        ASSERT_TRUE(ui.runUntil([&] { return ui.handler.GetGUIState() == CEngineEventHandler::kStateNone; }, 120s));
        EXPECT_TRUE(ui.fatal.empty()) << ui.fatal.front();
        expectEnded();
        EXPECT_EQ(ui.statusTexts.back(), "Site comparison complete");
        EXPECT_EQ(doc.GetSiteMapPath(), mine.string());
        EXPECT_EQ(doc.GetPathName(), planPath);
        EXPECT_EQ(doc.GetScanParameters().start_URI, start);
        EXPECT_EQ(doc.GetScanStatus(), CTSLDoc::kSiteMapLoaded);
        EXPECT_EQ(doc.IsModified(), planModified);
        EXPECT_FALSE(doc.IsMapChangedSinceSaved());
        TSiteCounts after;
        ASSERT_TRUE(doc.GetSiteCounts(after));
        EXPECT_EQ(after.m_all_files, before.m_all_files);
        EXPECT_EQ(doc.GetStartPageUriText(1), "file://" + (site / "index.html").string());
    }
    // Only the document's own plan asks to be saved, and the files are as they were.
    ui.questions.clear();
    ui.answers = {IDocumentUi::kAnswerNo};
    EXPECT_TRUE(doc.SaveModified());
    for (const std::string& question : ui.questions)
        EXPECT_EQ(question.find("site map"), std::string::npos) << question;
    EXPECT_EQ(testsupport::readFile(mine), mineBytes);
    EXPECT_EQ(testsupport::readFile(baseline), baselineBytes);
}

TEST_F(SiteComparison, AnUncreatableReportFolderSendsTheReportToThePrivateFolder)
{
    writeMaps();
    testsupport::writeFile(out / "plain-file", "x");
    ASSERT_TRUE(doc.CompareSites(baseline.string(), comparison.string(), (out / "plain-file" / "sub").string()));
    expectEnded();
    const fs::path fallback = CTSLDoc::FallbackComparisonFolder();
    ExpectTheChanges(fallback);
    struct stat info {};
    ASSERT_EQ(::stat(fallback.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    doc.OnViewComparisonReport();
    EXPECT_EQ(ui.browserAddresses.back(), CTSLDoc::FileUriOfPath((fallback / "index.html").string()));
}

TEST_F(SiteComparison, EveryFailedComparisonEndsWithAMessageAndNothingLeftRunning)
{
    writeMaps();
    testsupport::writeFile(maps / "corrupt.vts", "this is no site map");
    const std::string corrupt = (maps / "corrupt.vts").string();
    const struct {
        const char* name;
        std::string baseline;
        std::string comparison;
        const char* message;
    } rows[] = {
        {"a corrupt baseline", corrupt, comparison.string(), "failed to load baseline site map"},
        {"a corrupt comparison map", baseline.string(), corrupt, "failed to load comparison site map"},
        {"a missing comparison map", baseline.string(), (maps / "none.vts").string(), "none.vts"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ui.fatal.clear();
        ui.browserAddresses.clear();
        EXPECT_FALSE(doc.CompareSites(row.baseline, row.comparison, out.path().string()));
        ASSERT_FALSE(ui.fatal.empty());
        EXPECT_NE(ui.fatal.back().find(row.message), std::string::npos) << ui.fatal.back();
        EXPECT_TRUE(ui.browserAddresses.empty());
        expectEnded();
        EXPECT_FALSE(doc.OnUpdateViewComparisonReport());
    }

    // No engine bound: the second engine cannot be made either.
    doc.DeleteContents();
    ui.fatal.clear();
    EXPECT_FALSE(doc.CompareSites(baseline.string(), comparison.string(), out.path().string()));
    ASSERT_EQ(ui.fatal.size(), 1u);
    EXPECT_EQ(ui.fatal[0].rfind("CoCreateInstance() failed in OnScanCompareSites:", 0), 0u) << ui.fatal[0];
    expectEnded();
}

TEST_F(SiteComparison, NeitherMapGivenScansTheSiteTwiceIntoAPrivateFolderAndComparesTheScans)
{
    comparisonsite::WriteSiteBefore(site.path());
    loopback::NginxPeer::Options options;
    options.root = site.path();
    loopback::NginxPeer peer(options);
    TStartupParameters parameters;
    parameters.start_URI = peer.url("/index.html");
    parameters.DeriveHomePageType();
    parameters.num_scanning_threads = 2;

    CCompareSitesModel dialog;
    dialog.baselineFromFile = dialog.comparisonFromFile = false;
    dialog.baselineParameters = dialog.comparisonParameters = parameters;
    dialog.reportFolder = out.path().string();
    ASSERT_TRUE(doc.StartComparison(dialog)) << (ui.fatal.empty() ? "" : ui.fatal.front());
    EXPECT_EQ(ui.handler.GetGUIState(), CEngineEventHandler::kStateComparing);
    EXPECT_EQ(doc.GetComparisonPhase(), CTSLDoc::kComparisonPhaseScanBaseline);
    const std::string folder = doc.GetComparisonMapFolder();
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The site changes as the second scan is started, before the engine is asked for it: the
    // engine could read the whole small site before a later look at the phase.
    bool changed = false;
    ui.onStatusText = [&](const std::string& text) {
        if (!changed && text == "Scanning." && doc.GetComparisonPhase() == CTSLDoc::kComparisonPhaseScanComparison) {
            comparisonsite::ChangeSite(site.path());
            changed = true;
        }
    };
    ASSERT_TRUE(ui.runUntil([&] { return changed && ui.handler.GetGUIState() == CEngineEventHandler::kStateNone; }, 180s));
    EXPECT_TRUE(ui.fatal.empty()) << ui.fatal.front();
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
    expectEnded();
    EXPECT_EQ(ui.statusTexts.back(), "Site comparison complete");
    EXPECT_EQ(doc.GetBaselineMapPath(), folder + "/Baseline.vts");
    EXPECT_EQ(doc.GetComparisonMapPath(), folder + "/Comparison.vts");
    EXPECT_TRUE(fs::is_regular_file(doc.GetBaselineMapPath()));
    EXPECT_TRUE(fs::is_regular_file(doc.GetComparisonMapPath()));
    ExpectTheChanges(out.path());
    EXPECT_EQ(ui.browserAddresses.back(), CTSLDoc::FileUriOfPath((out / "index.html").string()));
}

TEST_F(SiteComparison, AFailedStoreBetweenThePhasesEndsTheComparison)
{
    comparisonsite::WriteSiteBefore(site.path());
    TStartupParameters parameters;
    parameters.start_URI = "file://" + (site / "index.html").string();
    parameters.DeriveHomePageType();
    CCompareSitesModel dialog;
    dialog.baselineFromFile = false;
    dialog.baselineParameters = parameters;
    dialog.comparisonPath = (maps / "never-read.vts").string();
    dialog.reportFolder = out.path().string();
    ASSERT_TRUE(doc.StartComparison(dialog));
    // A folder stands where the scan's map is to go: its store cannot succeed.
    fs::create_directories(fs::path(doc.GetBaselineMapPath()) / "in the way");
    ASSERT_TRUE(ui.runUntil([&] { return ui.handler.GetGUIState() == CEngineEventHandler::kStateNone; }, 120s));
    EXPECT_EQ(ui.messages, std::vector<std::string> {"Failed to save site map."})
        << testing::PrintToString(ui.statusTexts) << testing::PrintToString(ui.fatal);
    expectEnded();
    EXPECT_TRUE(ui.browserAddresses.empty());
}

}  // namespace
