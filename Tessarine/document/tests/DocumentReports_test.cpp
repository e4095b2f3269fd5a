// Reports of a loaded site map made by the document through the reporter component: each
// report kind written at the report path, the HTML reports into the report path's folder,
// shown in the Browser View or by the desktop's program only when the port shows reports,
// and the report step after a scan writing them without a display.

#include "DocumentTestSupport.h"
#include "ScanUi.h"

#include "TSLDoc.h"
#include "XmlFileView.h"

#include "E2eSite.h"
#include "ProfileSection.h"
#include "XTag.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using doctest::ScanUi;

class DocumentReports : public doctest::DocumentOnPrivateBus<> {
protected:
    void SetUp() override
    {
        doctest::DocumentOnPrivateBus<>::SetUp();
        // The shipped style sheets and images, in the test's template folder (the document
        // writes its dumps there).
        const fs::path shipped = fs::path(VARLO_CRANDLE_PROGRAM).parent_path() / "template";
        fs::copy(shipped, environment.root() / "template", fs::copy_options::recursive);
        ASSERT_EQ(doc.GetTemplateFolder(), (environment.root() / "template").string());
    }
};

TEST_F(DocumentReports, EachKindIsWrittenAtTheReportPathAndTheShownOnesOpenInTheBrowserView)
{
    loadFixtureMap(environment.root() / "Fixture.vts");
    ui.showReports = true;
    const fs::path out = environment.root() / "Reports Out";
    fs::create_directories(out);
    struct Case {
        int kind;
        const char* name;
        const char* firstText;  // what the file begins with
        bool shown;
    };
    const Case cases[] = {
        {CTSLDoc::kReportSiteProperties, "Properties.xml", "<?xml version=\"1.0\" encoding=\"ISO8859-1\"?>", false},
        {CTSLDoc::kReportSummary, "Summary.htm", "", true},
        {CTSLDoc::kReportSiteMapXml, "Site Map.xml", "<?xml", true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ui.browserAddresses.clear();
        const fs::path path = out / row.name;
        doc.SetReportKind(row.kind);
        doc.SetReportPathAndName(path.string());
        ASSERT_TRUE(doc.GenerateReports(2)) << (ui.fatal.empty() ? "" : ui.fatal.front());
        ASSERT_TRUE(fs::exists(path));
        EXPECT_TRUE(testsupport::readFile(path).starts_with(row.firstText)) << testsupport::readFile(path).substr(0, 200);
        if (row.shown)
            EXPECT_EQ(ui.browserAddresses, std::vector<std::string> {"file://" + path.string()});
        else
            EXPECT_TRUE(ui.browserAddresses.empty());
    }
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ui.fatal.empty());

    // The site properties name the properties style sheet and hold the site's figures.
    CXTag properties;
    ASSERT_TRUE(properties.parseFile((out / "Properties.xml").string()));
    EXPECT_NE(testsupport::readFile(out / "Properties.xml").find(doc.GetPropertiesStyleSheet()), std::string::npos);

    // An unknown kind writes and shows nothing.
    ui.browserAddresses.clear();
    doc.SetReportKind(5);
    doc.SetReportPathAndName((out / "five.html").string());
    EXPECT_FALSE(doc.GenerateReports(2));
    EXPECT_FALSE(fs::exists(out / "five.html"));
    EXPECT_TRUE(ui.browserAddresses.empty());
}

// The two tabs that show XML dumps through their style sheets.
TEST_F(DocumentReports, TheSitePropertiesAndScanParameterTabsShowTheirDumps)
{
    struct RecordingView : IXmlFileView {
        void LoadXmlFile(const std::string& path) override { loaded.push_back(path); }
        std::vector<std::string> loaded;
    } view;
    loadFixtureMap(environment.root() / "Fixture.vts");
    ASSERT_TRUE(doc.ShowSiteProperties(view));
    ASSERT_EQ(view.loaded, std::vector<std::string> {doc.GetPropertiesDumpPath()});
    const std::string dump = testsupport::readFile(doc.GetPropertiesDumpPath());
    EXPECT_NE(dump.find("href=\"" + doc.GetPropertiesStyleSheet() + "\""), std::string::npos);
    EXPECT_NE(dump.find("<VARLO_site_statistics>"), std::string::npos);

    doc.ShowScanParameters(view);
    EXPECT_EQ(view.loaded.back(), doc.GetScanPlanDumpPath());
    // the loaded map's parameters are in it
    EXPECT_NE(testsupport::readFile(doc.GetScanPlanDumpPath()).find("<SPLN>"), std::string::npos);
}

TEST_F(DocumentReports, TheHtmlReportsGoToTheFolderOfTheReportPathAndTheRootPageIsRemembered)
{
    loadFixtureMap(environment.root() / "Fixture.vts");
    ui.showReports = true;
    const fs::path folder = environment.root() / "Html Reports";
    doc.SetReportKind(CTSLDoc::kReportHtml);
    doc.SetReportPathAndName((folder / "Index.html").string());
    ASSERT_TRUE(doc.GenerateReports(2)) << (ui.fatal.empty() ? "" : ui.fatal.front());

    const fs::path root = folder / "Index.html";
    EXPECT_EQ(doc.GetReportRoot(), root.string());
    EXPECT_EQ(doc.GetReportPath(), root.string());
    for (const char* page : {"Index.html", "problems.html", "sitestats.html", "broken.html"})
        EXPECT_TRUE(fs::exists(folder / page)) << page;
    EXPECT_TRUE(fs::is_directory(folder / "images"));
    // the fixture's known broken link shows on the broken-links page
    EXPECT_NE(testsupport::readFile(folder / "broken.html").find("missing.html"), std::string::npos);
    EXPECT_EQ(ui.browserAddresses, std::vector<std::string> {"file://" + root.string()});

    // View Report shows the root page again, here with the desktop's program.
    ASSERT_TRUE(ProfileSection::ForWriting("Settings").WriteInt("UseIntegratedBrowserForReports", 0));
    doc.OnViewReport();
    EXPECT_EQ(ui.shellAddresses, std::vector<std::string> {"file://" + root.string()});
    EXPECT_EQ(ui.browserAddresses.size(), 1u);

    // A report path that is a folder gets the root page summary.html in it.
    ui.shellAddresses.clear();
    const fs::path named = environment.root() / "Named Folder";
    doc.SetReportPathAndName(named.string() + "/");
    ASSERT_TRUE(doc.GenerateReports(2));
    EXPECT_EQ(doc.GetReportRoot(), (named / "summary.html").string());
    EXPECT_TRUE(fs::exists(named / "summary.html"));

    // Asking for the options where no dialog can show them makes no reports and shows none.
    ui.shellAddresses.clear();
    doc.SetReportPathAndName((environment.root() / "Other" / "Index.html").string());
    EXPECT_FALSE(doc.GenerateReports(0));
    EXPECT_FALSE(fs::exists(environment.root() / "Other" / "Index.html"));
    EXPECT_TRUE(ui.shellAddresses.empty());
}

TEST_F(DocumentReports, TheReportStepAfterAScanWritesTheReportsAndShowsNothingWithoutADisplay)
{
    loadFixtureMap(environment.root() / "Fixture.vts");
    ASSERT_FALSE(ui.showReports);
    const fs::path folder = environment.root() / "After Scan";
    doc.SetReportKind(CTSLDoc::kReportHtml);
    doc.SetReportPathAndName((folder / "summary.html").string());
    doc.SetPostScanActions(1);  // generate the report
    ui.handler.SetGUIState(CEngineEventHandler::kStateScanEnded);
    ui.handler.OnOperationComplete(doc, true);

    EXPECT_NE(std::find(ui.statusTexts.begin(), ui.statusTexts.end(), "Generating report..."), ui.statusTexts.end());
    EXPECT_TRUE(fs::exists(folder / "summary.html"));
    EXPECT_TRUE(fs::exists(folder / "problems.html"));
    EXPECT_TRUE(ui.browserAddresses.empty());
    EXPECT_TRUE(ui.shellAddresses.empty());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.handler.GetGUIState(), CEngineEventHandler::kStateNone);
}

}  // namespace
