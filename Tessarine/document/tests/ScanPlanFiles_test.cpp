// The document's files: scan plans written ISO-8859-1 with their two header lines and read
// back unchanged, the names a document opens, scan plans that cannot be read left as they
// are, site maps opened and saved under names that keep their letter case, and the questions
// before a close.

#include "DocumentTestSupport.h"
#include "ScanUi.h"

#include "TSLDoc.h"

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

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(DocumentFileNames, OnlyScanPlansAndSiteMapsInAnyLetterCaseAreOpened)
{
    struct Case {
        const char* path;
        bool accepted;
        bool siteMap;
    };
    const Case cases[] = {
        {"/home/ann/Sites/Shop.VTS", true, true},
        {"/home/ann/Sites/shop.vts", true, true},
        {"/home/ann/Plans/Shop.SpLn", true, false},
        {"relative/plan.spln", true, false},
        {"/home/ann/Sites/Shop.vts.bak", false, false},
        {"/home/ann/Sites/Shop.txt", false, false},
        {".vts", false, true},
        {"/home/ann/a|b.vts", false, true},
        {"/home/ann/<a>.spln", false, false},
        {"/home/ann/\"a\".spln", false, false},
        {"/home/ann/Sités €/Shöp.vts", true, true},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(CTSLDoc::IsDocumentFileName(row.path), row.accepted) << row.path;
        EXPECT_EQ(CTSLDoc::IsSiteMapFileName(row.path), row.siteMap) << row.path;
    }
}

using ScanPlanFiles = doctest::DocumentOnPrivateBus<>;

TEST_F(ScanPlanFiles, NonAsciiTextsAreWrittenAsLatin1AndReadBackUnchanged)
{
    const fs::path folder = environment.root() / "Plans Ü";
    fs::create_directories(folder);
    const fs::path plan = folder / "Straße €.spln";
    TStartupParameters& params = doc.GetScanParameters();
    params.start_URI = "http://bücher.test/straße/índex.html";
    params.site_root = "http://bücher.test/";
    params.html_report_location = "/srv/Rapports €uro/日本";
    params.proxy_exceptions = "ünïcode;ÿ";
    params.site_map = "/srv/Sités/Shöp €.VTS";
    doc.SetSiteMapPath(params.site_map);
    doc.SetReportPathAndName("/srv/Rapport – été/Index.html");
    doc.SetPostScanActions(3);
    ASSERT_TRUE(doc.SaveScanPlanFile(plan.string()));

    // Two header lines, then the plan; one byte per character of Latin-1, a character
    // reference for the others, never a UTF-8 sequence.
    const std::string bytes = testsupport::readFile(plan);
    const std::string header = "<?xml version=\"1.0\" encoding=\"ISO8859-1\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"" +
                                doc.GetSettingsStyleSheet() + "\"?>\n";
    EXPECT_EQ(bytes.substr(0, header.size()), header);
    EXPECT_TRUE(Contains(bytes, "http://b\xFC" "cher.test/stra\xDF" "e/\xED" "ndex.html")) << bytes;
    EXPECT_TRUE(Contains(bytes, "Sh\xF6p &#8364;.VTS")) << bytes;
    EXPECT_TRUE(Contains(bytes, "&#26085;&#26412;")) << bytes;
    EXPECT_TRUE(Contains(bytes, "<do_report>1</do_report>"));
    EXPECT_TRUE(Contains(bytes, "<do_save_map>1</do_save_map>"));
    EXPECT_FALSE(Contains(bytes, "\xC3")) << "a UTF-8 sequence in the Latin-1 file";
    EXPECT_LT(bytes.find("<site_map>"), bytes.find("<report_name>"));
    EXPECT_LT(bytes.find("<do_save_map>"), bytes.find("<startup_parameters"));

    // A second document reads it back as it was.
    ScanUi otherUi;
    CTSLDoc other(otherUi);
    std::string reason;
    bool missing = true;
    ASSERT_TRUE(other.ReadScanPlanFile(plan.string(), reason, missing)) << reason;
    EXPECT_FALSE(missing);
    EXPECT_EQ(other.GetScanParameters().start_URI, params.start_URI);
    EXPECT_EQ(other.GetScanParameters().site_root, params.site_root);
    EXPECT_EQ(other.GetScanParameters().html_report_location, params.html_report_location);
    EXPECT_EQ(other.GetScanParameters().proxy_exceptions, params.proxy_exceptions);
    EXPECT_EQ(other.GetSiteMapPath(), "/srv/Sités/Shöp €.VTS");
    EXPECT_EQ(other.GetReportPath(), "/srv/Rapport – été/Index.html");
    EXPECT_EQ(other.GetPostScanActions(), 3);
    // and writes it again byte for byte
    const fs::path again = folder / "again.spln";
    ASSERT_TRUE(other.SaveScanPlanFile(again.string()));
    EXPECT_EQ(testsupport::readFile(again), bytes);
}

TEST_F(ScanPlanFiles, MissingKeysGiveEmptyTextsAndNoActionsAndAnEarlierUtf8PlanReadsAsItWasMeant)
{
    // Written by an earlier version: UTF-8 bytes under the Latin-1 declaration, no report.
    const fs::path plan = environment.root() / "old.spln";
    testsupport::writeFile(plan, "<?xml version=\"1.0\" encoding=\"ISO8859-1\"?>\n<SPLN><site_map>/srv/Shöp.vts</site_map>"
                     "<startup_parameters><start_URI>http://bücher.test/</start_URI></startup_parameters></SPLN>");
    doc.SetReportPathAndName("kept.html");
    doc.SetPostScanActions(3);
    std::string reason;
    bool missing = false;
    ASSERT_TRUE(doc.ReadScanPlanFile(plan.string(), reason, missing)) << reason;
    EXPECT_EQ(doc.GetSiteMapPath(), "/srv/Shöp.vts");
    EXPECT_EQ(doc.GetScanParameters().start_URI, "http://bücher.test/");
    EXPECT_EQ(doc.GetReportPath(), "");
    EXPECT_EQ(doc.GetPostScanActions(), 0);
}

TEST_F(ScanPlanFiles, AScanPlanThatCannotBeReadIsReportedAndLeftAsItIs)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"cut short", "<?xml version=\"1.0\" encoding=\"ISO8859-1\"?>\n<SPLN><site_map>/srv/a.vts</site_map><startup"},
        {"no scan plan", "<?xml version=\"1.0\"?>\n<html><body><p>Notes \xE9t\xE9</p></body></html>\n"},
        {"not XML", std::string("PK\x03\x04\x00\x01binary", 13)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const fs::path plan = environment.root() / "Plans" / (std::string(row.name) + ".spln");
        fs::create_directories(plan.parent_path());
        testsupport::writeFile(plan, row.bytes);
        ui.messages.clear();
        EXPECT_FALSE(doc.OnOpenDocument(plan.string()));
        EXPECT_EQ(testsupport::readFile(plan), row.bytes);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_TRUE(Contains(ui.messages[0], plan.string())) << ui.messages[0];
        EXPECT_TRUE(Contains(ui.messages[0], "left as it is")) << ui.messages[0];
        // The document does not take the file as its own: saving it later cannot write over it.
        EXPECT_NE(doc.GetPathName(), plan.string());
        EXPECT_FALSE(doc.IsModified());
        ui.answers = {IDocumentUi::kAnswerYes};
        doc.SetModifiedFlag(true);
        doc.SaveModified();
        EXPECT_EQ(testsupport::readFile(plan), row.bytes);
    }
}

TEST_F(ScanPlanFiles, AMissingPlanIsWrittenAndAScannerParameterFileBecomesADocumentPlan)
{
    // missing: written with what the document holds, the open reports failure
    const fs::path missing = environment.root() / "New" / "Fresh.SPLN";
    fs::create_directories(missing.parent_path());
    EXPECT_FALSE(doc.OnOpenDocument(missing.string()));
    ASSERT_TRUE(fs::exists(missing));
    EXPECT_EQ(doc.GetPathName(), missing.string());
    EXPECT_TRUE(testsupport::readFile(missing).starts_with("<?xml version=\"1.0\" encoding=\"ISO8859-1\"?>\n"));
    EXPECT_TRUE(ui.messages.empty());

    // the scanner's parameter file (no header, no document keys): read, then written as a plan
    const fs::path scanner = environment.root() / "Scanner.spln";
    TStartupParameters written;
    written.SetDefaults();
    written.start_URI = "http://example.test/Start.html";
    written.site_root = "http://example.test/";
    ASSERT_TRUE(written.WriteFile(scanner.string()));
    EXPECT_TRUE(doc.OnOpenDocument(scanner.string()));
    EXPECT_EQ(doc.GetScanParameters().start_URI, "http://example.test/Start.html");
    EXPECT_EQ(doc.GetPathName(), scanner.string());
    const std::string bytes = testsupport::readFile(scanner);
    EXPECT_TRUE(bytes.starts_with("<?xml version=\"1.0\" encoding=\"ISO8859-1\"?>\n<?xml-stylesheet")) << bytes;
    EXPECT_TRUE(Contains(bytes, "<SPLN>"));
    EXPECT_FALSE(doc.IsModified());
    // the Scan Parameters tab was shown and the views reloaded
    EXPECT_EQ(ui.tabs.back(), kTabScanParameters);
    EXPECT_EQ(ui.hints.back(), kHintReloadFromDocument);
}

TEST_F(ScanPlanFiles, AnInvalidNameIsRefusedBeforeAnEngineIsBound)
{
    const std::string path = (environment.root() / "a|b.spln").string();
    EXPECT_FALSE(doc.OnOpenDocument(path));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Invalid path or filename.\nCould not open file:\n" + path);
    EXPECT_EQ(doc.GetBindingCount(), 0);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(ScanPlanFiles, ASiteMapNamedInCapitalsOpensUnderItsOwnNameAndSaveAsKeepsTheChosenName)
{
    const fs::path maps = environment.root() / "Sites";
    fs::create_directories(maps);
    const fs::path map = maps / "Shop.VTS";
    loadFixtureMap(map);
    EXPECT_EQ(doc.GetSiteMapPath(), map.string());
    EXPECT_EQ(doc.GetPathName(), (maps / "Shop.spln").string());
    EXPECT_EQ(doc.GetScanParameters().start_URI, "file://" + (testsupport::e2eSite::folder() / "index.html").string());

    // Save As: the name the dialog gives is the one stored, letters as chosen
    const fs::path copy = environment.root() / "Copies" / "Shop Copy.VTS";
    fs::create_directories(copy.parent_path());
    ui.savePathAnswer = copy.string();
    const std::size_t done = ui.countOf(EVENT_ASYNC_OPERATION_DONE);
    ASSERT_TRUE(doc.OnFileSaveAs());
    EXPECT_EQ(ui.savePrompts, std::vector<std::string> {map.string()});
    EXPECT_EQ(doc.GetSiteMapPath(), copy.string());
    ASSERT_TRUE(ui.runUntil([&] { return fs::exists(copy) && ui.countOf(EVENT_ASYNC_OPERATION_DONE) > done; }, 60s));
    EXPECT_FALSE(doc.IsMapChangedSinceSaved());

    // a cancelled dialog stores nothing
    ui.savePathAnswer.clear();
    EXPECT_FALSE(doc.OnFileSaveAs());
    EXPECT_EQ(doc.GetSiteMapPath(), copy.string());

    // the stored copy opens as a map again
    ASSERT_TRUE(doc.OnOpenDocument(copy.string()));
    ASSERT_TRUE(ui.runUntil([&] { return idle(); }, 60s));
    EXPECT_EQ(doc.GetScanStatus(), CTSLDoc::kSiteMapLoaded);
}

TEST_F(ScanPlanFiles, TheQuestionsBeforeACloseSaveWhatTheUserAsksFor)
{
    ASSERT_TRUE(doc.OnNewDocument());
    const fs::path plan = environment.root() / "Plan.spln";
    doc.SetPathName(plan.string());

    // nothing changed: nothing asked
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_TRUE(ui.questions.empty());

    // a changed plan: Cancel stops the close and writes nothing, Yes writes it
    doc.SetModifiedFlag(true);
    ui.answers = {IDocumentUi::kAnswerCancel};
    EXPECT_FALSE(doc.SaveModified());
    EXPECT_FALSE(fs::exists(plan));
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_TRUE(Contains(ui.questions[0], "Plan.spln")) << ui.questions[0];
    ui.answers = {IDocumentUi::kAnswerYes};
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_TRUE(fs::exists(plan));
    EXPECT_FALSE(doc.IsModified());

    // a changed map still untitled: Yes opens the save dialog (cancelled here: nothing is
    // stored), No forgets the change
    ui.questions.clear();
    doc.MarkMapChanged();
    ui.answers = {IDocumentUi::kAnswerYes};
    EXPECT_TRUE(doc.SaveModified());
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_TRUE(Contains(ui.questions[0], doc.GetSiteMapPath())) << ui.questions[0];
    EXPECT_EQ(ui.savePrompts, std::vector<std::string> {doc.GetSiteMapPath()});
    EXPECT_TRUE(doc.IsMapChangedSinceSaved());
    ui.answers = {IDocumentUi::kAnswerNo};
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_FALSE(doc.IsMapChangedSinceSaved());
    EXPECT_EQ(ui.savePrompts.size(), 1u);
}

}  // namespace
