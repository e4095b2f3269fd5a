// The reporter bound to a real engine object: a client scans a generated site through the
// engine server on a private bus, loads the reporter through the class registry, binds it to
// its engine object and reads reports, columns and the stored layouts through it.

#include "CustomReportsModel.h"
#include "ReportCatalogue.h"
#include "Reporter.h"
#include "ReporterDialogHost.h"
#include "VaReporterLib.h"

#include "BusTestSupport.h"
#include "CrandleClient.h"
#include "EngineRegistration.h"
#include "EngineTestSupport.h"
#include "FixtureSite.h"
#include "PrivateBus.h"
#include "PrivateProfile.h"
#include "SiteStatistics.h"
#include "TestEnvironment.h"
#include "UriFactory.h"
#include "com/ClassRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using platform::profile::GetPrivateProfileInt;
using platform::profile::WritePrivateProfileString;

using Texts = std::vector<std::string>;

// Generates a small site with known defects, has the engine server scan it over a private bus and
// waits for the scan to complete, so that each test starts with a finished map. The tests then
// bind a reporter to that engine object, either through the class registry with BoundReporter or
// as a CReporter of their own, and compare what it returns with the facts the generator recorded.
// A reporter from BoundReporter has to be ended with Done, before TearDown drops the engine client
// and its connection.
class ReporterOnBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string message;
        // Both registrations come before their first use: the engine server before the client is
        // made, the reporter library before BoundReporter asks for the class by name.
        ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
        ASSERT_EQ(platform::com::RegisterInprocServer(VAREPORTER_LIBRARY), S_OK);
        // Small, known numbers of defects. The tests take their expected rows from the facts of
        // this site and do not repeat the numbers.
        options.pages = 30;
        options.brokenLinks = 3;
        options.brokenAnchors = 2;
        options.orphans = 2;
        site = std::make_unique<testsupport::FixtureSite>(options);
        site->write(work.path());
        connection = bustest::RunningConnection();
        engine = std::make_unique<CCrandleClient>(*connection);
        ASSERT_EQ(engine->status(), S_OK);
        // A successful return means that the scan was started, not that it is done. Without the
        // wait for status 3, a test could read an unfinished map.
        ASSERT_EQ(engine->call([&](CCrandleProxy& e) { return e.StartScan(enginetest::LocalScanPlans(work.path())); }),
                  S_OK);
        ASSERT_EQ(bustest::WaitForScanStatus(*engine, 3), 3) << "the scan did not complete";
    }

    void TearDown() override
    {
        // The client was built on *connection, so it has to go first.
        engine.reset();
        connection.reset();
    }

    // A new reporter as a client makes it, bound to the engine object.
    IReporter* BoundReporter()
    {
        void* object = nullptr;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The caller must check the result for null.
        EXPECT_EQ(platform::com::CoCreateInstance("VaReporter.Reporter", vareporter::IID_IReporter, &object), S_OK);
        auto* reporter = static_cast<IReporter*>(object);
        if (reporter) {
            // The reference object lives only until the end of this block, while the reporter
            // stays bound after it.
            CScanningObjectRef ref(engine->serverName(), engine->objectPath());
            EXPECT_EQ(reporter->SetScanningObject(&ref), S_OK);
        }
        return reporter;
    }

    static void Done(IReporter* reporter)
    {
        // Unbinds first and then gives up the reference from CoCreateInstance; the pointer must
        // not be used afterwards.
        EXPECT_EQ(reporter->ReleaseScanningObject(), S_OK);
        reporter->Release();
    }

    std::string key(const std::string& path) const
    {
        // Nothing is inserted between the folder and path, so path must bring its own leading
        // slash. Report rows go through the same normalization before they are compared, so
        // differences in spelling do not count.
        return normalizeUriText("file://" + work.path().string() + path, false);
    }

    static Texts Titles(IReporter& reporter)
    {
        Texts titles;
        std::vector<std::int32_t> aligns;
        std::vector<std::int32_t> required;
        EXPECT_EQ(reporter.Fields(titles, aligns, required), S_OK);
        // The three lists are parallel, one entry per column, so their lengths have to match.
        EXPECT_EQ(aligns.size(), titles.size());
        EXPECT_EQ(required.size(), titles.size());
        return titles;
    }

    // Every row of the selected report, read in batches of 7.
    static std::vector<Texts> AllRows(IReporter& reporter)
    {
        std::vector<Texts> rows;
        // Starts from the first row, whatever an earlier enumeration left as the position.
        EXPECT_EQ(reporter.EnumReset(), S_OK);
        for (;;) {
            std::vector<ReporterRow> batch;
            // The rows of a call that does not return S_OK are dropped, so a short last batch must
            // still come with S_OK and S_FALSE may only mean that nothing is left. With 30 rows
            // the batches would be 7, 7, 7, 7 and 2, then S_FALSE.
            const HRESULT hr = reporter.EnumNext(7, batch);
            if (hr != S_OK) {
                // A real error is recorded as a failure, and the loop still ends, so it cannot run
                // forever.
                EXPECT_EQ(hr, S_FALSE);
                break;
            }
            for (ReporterRow& row : batch)
                rows.push_back(std::move(row.texts));
        }
        return rows;
    }

    // The order matters: members are destroyed in reverse, so the client and connection go before
    // the bus, and the bus before the environment it was started in.
    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    testsupport::TempDir work;
    testsupport::FixtureSiteOptions options;
    std::unique_ptr<testsupport::FixtureSite> site;
    std::unique_ptr<sdbus::IConnection> connection;
    std::unique_ptr<CCrandleClient> engine;
};

TEST_F(ReporterOnBus, ReportsAndColumnsComeThroughTheBoundReporter)
{
    IReporter* reporter = BoundReporter();
    ASSERT_NE(reporter, nullptr);
    const auto& facts = site->facts();

    // A new profile: HTML pages with their default columns.
    int type = 0;
    reporter->get_ReportType(type);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(Titles(*reporter), (Texts{"Path", "File Name", "Extension", "Title", "Author", "Last Modified",
                                        "Total Size", "Outbound Links", "External Links", "28.8 bps Speed"}));
    int can = 0;
    // The answer comes in can; the return value is S_OK for a yes and for a no, as the unbound
    // case in a later test shows.
    EXPECT_EQ(reporter->CanReport(0, can), S_OK);
    EXPECT_EQ(can, 1);

    // The rows of the HTML pages, each with the ten columns, the path first.
    ASSERT_EQ(reporter->SelectReport(3), S_OK);
    // Builds the expected list from the generated files. Both lists are sorted below, because the
    // order of the rows is not what is tested here.
    std::vector<std::string> html;
    for (const std::string& file : facts.files)
        if (file.ends_with(".html"))
            html.push_back(key(file));
    int count = 0;
    ASSERT_EQ(reporter->NumberOfItemsInReport(count), S_OK);
    EXPECT_EQ(count, static_cast<int>(html.size()));
    std::vector<Texts> rows = AllRows(*reporter);
    std::vector<std::string> paths;
    for (const Texts& row : rows) {
        ASSERT_EQ(row.size(), 10u);
        paths.push_back(normalizeUriText(row[0], false));
    }
    std::sort(paths.begin(), paths.end());
    std::sort(html.begin(), html.end());
    EXPECT_EQ(paths, html);

    // A problem report: its own columns, one row per problem; a search finds an orphan.
    ASSERT_EQ(reporter->SelectReport2(23, 24, 0, "", 2), S_OK);
    // These are fields 0, 24 and 25, the default selection of type 23.
    EXPECT_EQ(Titles(*reporter), (Texts{"Path", "Defect", "Defect Info"}));
    std::string title;
    reporter->get_Title(title);
    EXPECT_EQ(title, "All Problems");
    rows = AllRows(*reporter);
    // Broken links count on both sides: one row for each missing target and one for each broken
    // link. Broken anchors and orphans add one row each.
    EXPECT_EQ(rows.size(), facts.brokenTargets().size() + facts.brokenLinks.size() + facts.brokenAnchors.size() +
                               facts.orphans.size());
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const Texts& row) { return row[1] == "Orphan File"; }),
              static_cast<long>(facts.orphans.size()));
    // Starts with a value no row can have, so a search that returns success without setting index
    // fails the next check.
    std::int32_t index = -5;
    ASSERT_EQ(reporter->SearchReport(key(facts.orphans.front()), index), S_OK);
    ASSERT_GE(index, 0);
    // The index refers to the order in which AllRows read the report, so searching and enumerating
    // must use the same order.
    EXPECT_EQ(normalizeUriText(rows[static_cast<std::size_t>(index)][0], false), key(facts.orphans.front()));
    // Restarting at a row gives the rows from there.
    ASSERT_EQ(reporter->EnumResetTo(index), S_OK);
    std::vector<ReporterRow> batch;
    ASSERT_EQ(reporter->EnumNext(1, batch), S_OK);
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(batch[0].texts, rows[static_cast<std::size_t>(index)]);

    // Positions count every column, selected first; past the last there is no field.
    int id = 0;
    // The selected columns are 0, 24 and 25, so position 1 is field 24. With 39 columns the
    // positions run from 0 to 38, and 39 is the first one past the end.
    reporter->GetColumnIDFromPos(1, id);
    EXPECT_EQ(id, 24);
    reporter->GetColumnIDFromPos(39, id);
    EXPECT_EQ(id, reporter::kNoField);
    EXPECT_EQ(reporter->SortAndFilter(0, 1, "", 0), S_OK);
    // Column numbers past the last column are accepted without an error.
    EXPECT_EQ(reporter->SortAndFilter(39, 39, "", 1), S_OK);

    // A custom report without a definition shows no report.
    ASSERT_EQ(reporter->SelectReport(47), S_OK);
    ASSERT_EQ(reporter->NumberOfItemsInReport(count), S_OK);
    EXPECT_EQ(count, 0);
    Done(reporter);
}

TEST_F(ReporterOnBus, LayoutsAndTheLastReportAreStoredForTheNextReporter)
{
    IReporter* reporter = BoundReporter();
    ASSERT_NE(reporter, nullptr);
    ASSERT_EQ(reporter->SelectReport(5), S_OK);
    EXPECT_EQ(Titles(*reporter),
              (Texts{"Path", "File Name", "Extension", "Size", "Last Modified", "Width", "Height"}));
    // Switching stores the previous report's type only.
    const std::string ini = (std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "varlo" / "Reports.ini").string();
    // The session started on report 3, so 3 is stored while 5 is already the current one.
    EXPECT_EQ(GetPrivateProfileInt("Reporter Session", "LastReport", 0, ini), 3);

    // Column changes are stored at once: Title added, Path moved behind File Name, Size
    // removed; a hidden field cannot be added.
    ASSERT_EQ(reporter->AddColumn(4), S_OK);
    // The column calls take field ids, not positions: Size is field 7 but stands fourth. The
    // selection goes from 0, 1, 2, 7, 8, 20, 21 to the same with 4 at the end, then 1, 0, 2, 7, 8,
    // 20, 21, 4, and without 7 it is 1, 0, 2, 8, 20, 21, 4, which is the layout below.
    ASSERT_EQ(reporter->MoveColumn(0, 1), S_OK);
    ASSERT_EQ(reporter->DeleteColumn(7), S_OK);
    // Adding a hidden field returns S_OK and does nothing, so the return value does not tell
    // whether the column was added; the titles do.
    ASSERT_EQ(reporter->AddColumn(26), S_OK);
    const Texts layout {"File Name", "Path", "Extension", "Last Modified", "Width", "Height", "Title"};
    EXPECT_EQ(Titles(*reporter), layout);
    EXPECT_EQ(reporter->MoveColumn(0, 10), E_FAIL);  // onto a column not shown
    // The column changes have stored the current type too, so the value has moved from 3 to 5
    // without another switch of reports.
    EXPECT_EQ(GetPrivateProfileInt("Reporter Session", "LastReport", 0, ini), 5);
    int flag = -1;
    reporter->IsFieldHidden(26, flag);
    EXPECT_EQ(flag, 1);
    // Required does not mean fixed in place: Path was moved to second position above and is still
    // required.
    reporter->IsFieldRequired(0, flag);
    EXPECT_EQ(flag, 1);
    reporter->IsFieldSelected(7, flag);
    EXPECT_EQ(flag, 0);
    Done(reporter);

    // The next reporter starts on the same report with the same columns.
    reporter = BoundReporter();
    // A new object with no state from the released one; its type and columns have to come from
    // what was stored in Reports.ini.
    ASSERT_NE(reporter, nullptr);
    int type = 0;
    reporter->get_ReportType(type);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(Titles(*reporter), layout);
    std::string xml;
    ASSERT_EQ(reporter->GetColumns(xml), S_OK);
    // The size counts all columns of the table, not just the seven that are shown.
    EXPECT_NE(xml.find("<column_info size=\"39\">"), std::string::npos) << xml;

    // Back to the defaults (the required Path first).
    ASSERT_EQ(reporter->ResetFields(), S_OK);
    EXPECT_EQ(Titles(*reporter),
              (Texts{"Path", "File Name", "Extension", "Size", "Last Modified", "Width", "Height"}));

    // The all-columns layout of the database tables goes to type 1's section only.
    ASSERT_EQ(reporter->SetColumnsForDBTables(), S_OK);
    // All 39 columns are stored in the section of type 1, while the current report and its layout
    // stay those of type 5.
    EXPECT_EQ(GetPrivateProfileInt("All Files and Links", "Size", 0, ini), 39);
    reporter->get_ReportType(type);
    EXPECT_EQ(type, 5);
    ASSERT_EQ(reporter->SelectReport(1), S_OK);
    // The section holds all 39 columns as selected, but the rules of the report type hide 14 of
    // them when the report is shown, which leaves 25.
    EXPECT_EQ(Titles(*reporter).size(), 39u - 14u);  // the fixed hidden fields and the defect columns
    Done(reporter);
}

TEST_F(ReporterOnBus, ADumpGathersTheRowsOfTheReportWithItsDumpColumns)
{
    // Made directly and not through the class registry, so there is no reference to release; the
    // object ends with the test.
    CReporter reporter;
    CScanningObjectRef ref(engine->serverName(), engine->objectPath());
    ASSERT_EQ(reporter.SetScanningObject(&ref), S_OK);
    const auto& facts = site->facts();

    ReportDumpData data;
    // S_FALSE is a success code here and the data is complete, so a caller has to test with
    // SUCCEEDED or FAILED and not compare with S_OK.
    ASSERT_EQ(reporter.CollectReportData(25, data), S_FALSE);
    EXPECT_EQ(data.reportName, "Links Not Found");
    EXPECT_EQ(data.columnTitles, (Texts{"Path", "Defect", "Defect Info"}));
    // Missing pages, then the pages that lack a linked anchor.
    std::vector<std::string> expected;
    for (const std::string& target : facts.brokenTargets())
        expected.push_back(key(target));
    for (const auto& link : facts.brokenAnchors)
        expected.push_back(key(link.to));
    EXPECT_EQ(data.numberOfItems, static_cast<int>(expected.size()));
    ASSERT_EQ(data.rows.size(), expected.size());
    std::vector<std::string> paths;
    for (const Texts& row : data.rows) {
        ASSERT_EQ(row.size(), 3u);
        paths.push_back(normalizeUriText(row[0], false));
    }
    std::sort(paths.begin(), paths.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(data.siteUrl, "file://" + (work.path() / "index.html").string());
    EXPECT_NE(data.parametersXml.find("startup_parameters"), std::string::npos);
    // The dumped report stays current.
    int type = 0;
    // Gathering data selects the report, and the selection remains after the call.
    reporter.get_ReportType(type);
    EXPECT_EQ(type, 25);

    // The dump columns of a page report add to the user's selection; a type no report has
    // is refused with nothing gathered.
    ASSERT_EQ(reporter.SelectReport(3), S_OK);
    // Adds field 37 to the ten default columns. The dump must keep this choice, which gives the 11
    // titles checked below.
    ASSERT_EQ(reporter.AddColumn(37), S_OK);
    ASSERT_EQ(reporter.CollectReportData(3, data), S_FALSE);
    EXPECT_EQ(data.columnTitles.size(), 11u);
    EXPECT_EQ(data.rows.size(), static_cast<std::size_t>(data.numberOfItems));
    // Type 0 is refused and data, still filled from the dump before, comes back empty, so old rows
    // cannot be taken for the result.
    EXPECT_EQ(reporter.CollectReportData(0, data), E_INVALIDARG);
    EXPECT_TRUE(data.rows.empty());
    EXPECT_TRUE(data.columnTitles.empty());

    // The site totals of the same map, the report left as it was.
    TSiteCounts counts {};
    std::string parameters;
    ASSERT_EQ(reporter.CollectSiteCounts(counts, parameters), S_OK);
    EXPECT_EQ(counts.m_broken_internal, facts.brokenTargets().size());
    EXPECT_EQ(counts.m_broken_anchors, facts.brokenAnchors.size());
    std::size_t htmlFiles = 0;
    for (const std::string& file : facts.files)
        htmlFiles += file.ends_with(".html") ? 1 : 0;
    // Entry 1 of m_kinds is the number of HTML files, the same files that report 3 lists.
    EXPECT_EQ(counts.m_kinds[1], static_cast<int>(htmlFiles));
    EXPECT_EQ(counts.m_scan_status, 3);
    // The parameter text handed out must equal the form with the passwords taken out, not the full
    // startup parameters.
    EXPECT_EQ(parameters, ParameterTextWithoutPasswords(reporter.startupParms()));
    reporter.get_ReportType(type);
    EXPECT_EQ(type, 3);

    reporter.ReleaseScanningObject();
    // Without a binding both calls fail, and the site totals and the parameter text are reset
    // instead of keeping the earlier values.
    EXPECT_EQ(reporter.CollectReportData(3, data), E_FAIL);
    EXPECT_EQ(reporter.CollectSiteCounts(counts, parameters), E_FAIL);
    EXPECT_EQ(counts.m_broken_internal, 0u);
    EXPECT_TRUE(parameters.empty());
}

TEST_F(ReporterOnBus, TheDumpsWriteTheGatheredDataAsXml)
{
    CReporter reporter;
    CScanningObjectRef ref(engine->serverName(), engine->objectPath());
    ASSERT_EQ(reporter.SetScanningObject(&ref), S_OK);
    const auto& facts = site->facts();

    std::string xml;
    ASSERT_EQ(reporter.DumpReportDataToXMLBuffer(xml, 25), S_FALSE);
    // rfind with start position 0 can match at the beginning only, so this tests what the text
    // starts with. The start of the text is printed on failure.
    EXPECT_EQ(xml.rfind("<VARLO_report_data>", 0), 0u) << xml.substr(0, 200);
    EXPECT_NE(xml.find("<report_name>Links Not Found</report_name>"), std::string::npos);
    std::size_t rows = 0;
    for (std::size_t at = xml.find("<report_row>"); at != std::string::npos; at = xml.find("<report_row>", at + 1))
        ++rows;
    // The same rows as the gathered data of report 25: missing pages plus pages that lack a linked
    // anchor.
    EXPECT_EQ(rows, facts.brokenTargets().size() + facts.brokenAnchors.size());
    // The element is named after the column title "Defect Info", with an underscore because an XML
    // name cannot contain a space.
    EXPECT_NE(xml.find("<Defect_Info>"), std::string::npos);

    ASSERT_EQ(reporter.DumpSitePropertiesToXMLBuffer(xml), S_OK);
    // The buffer still held the report dump. Finding the new root at position 0 shows that the
    // text was replaced and not appended.
    EXPECT_EQ(xml.rfind("<VARLO_site_statistics>", 0), 0u) << xml.substr(0, 200);

    // The file forms: the header first; report 40's data dump is the site properties.
    const std::string file = (work.path() / "dump.xml").string();
    // SUCCEEDED accepts S_FALSE as well, which the dumps can return when all went well.
    ASSERT_TRUE(SUCCEEDED(reporter.DumpReportDataToXML(file, 40, "<?xml version=\"1.0\"?>")));
    const std::string written = testsupport::readFile(file);
    // The caller's header is followed by a CR LF pair before the root element.
    EXPECT_EQ(written.rfind("<?xml version=\"1.0\"?>\r\n<VARLO_site_statistics>", 0), 0u) << written.substr(0, 200);
    // The dump does not create a missing folder; it fails.
    EXPECT_EQ(reporter.DumpReportDataToXML((work.path() / "missing" / "d.xml").string(), 25, ""), E_FAIL);

    reporter.ReleaseScanningObject();
    EXPECT_EQ(reporter.DumpReportDataToXMLBuffer(xml, 25), E_FAIL);
    // The buffer held the site properties before this call, so a failed dump must clear it.
    EXPECT_TRUE(xml.empty());
    EXPECT_EQ(reporter.DumpSitePropertiesToXMLBuffer(xml), E_FAIL);
}

TEST_F(ReporterOnBus, AFailedBindingLeavesTheReporterUnbound)
{
    // Starts with a working binding, so the failure below must also give up the old one and not
    // fall back to it.
    IReporter* reporter = BoundReporter();
    ASSERT_NE(reporter, nullptr);
    // The server is real but has no object at this path, so the binding fails at the object and
    // not at the connection.
    CScanningObjectRef nowhere(engine->serverName(), "/org/varlo/Crandle/none");
    EXPECT_TRUE(FAILED(reporter->SetScanningObject(&nowhere)));
    EXPECT_EQ(reporter->SelectReport(3), E_FAIL);
    EXPECT_EQ(reporter->EnumReset(), E_FAIL);
    // A value that is neither yes nor no, so the 0 below must have been written by the call.
    int can = 7;
    EXPECT_EQ(reporter->CanReport(0, can), S_OK);
    EXPECT_EQ(can, 0);

    // Bound again, released, bound again.
    CScanningObjectRef ref(engine->serverName(), engine->objectPath());
    ASSERT_EQ(reporter->SetScanningObject(&ref), S_OK);
    EXPECT_EQ(reporter->SelectReport(3), S_OK);
    ASSERT_EQ(reporter->ReleaseScanningObject(), S_OK);
    EXPECT_EQ(reporter->SelectReport(3), E_FAIL);
    ASSERT_EQ(reporter->SetScanningObject(&ref), S_OK);
    EXPECT_EQ(reporter->SelectReport(3), S_OK);
    Done(reporter);
}

// A dialog host whose Report Editor and Custom Reports dialog follow scripts; a script that
// answers false cancels.
class ScriptedCustomReportsHost final : public IReporterDialogHost {
public:
    // No script exists for this dialog, so it behaves as if the user closed it at once.
    int RunHtmlReportsDialog(HTMLReportOptions&, bool, ColumnInfoArray&) override { return kCancel; }

    int RunReportEditor(ReportEditorRequest& request) override
    {
        // The real editor model runs on the request, so the scripts exercise the same logic as a
        // window would. Messages go to an empty callback and are dropped.
        ReportEditorModel editor(request, [](const std::string&, const std::string&) {});
        // A missing script and a script that answers false both cancel. After a true answer, Ok
        // can still refuse, and that is reported as a cancel too.
        if (!editorScript || !editorScript(editor)) {
            editor.Cancel();
            return kCancel;
        }
        return editor.Ok() ? kOk : kCancel;
    }

    int RunCustomReportsDialog(CustomReportsRequest& request) override
    {
        // The model works through the pointers of the request, so changes made in the dialog reach
        // their owner directly. Its editor callback leads back to RunReportEditor, so editorScript
        // runs nested inside dialogScript. The last callback answers yes to every question.
        CustomReportsModel dialog(
            *request.customs, *request.columns, *request.reportType, request.iniFile,
            [this](ReportEditorRequest& editor) { return RunReportEditor(editor); },
            [](const std::string&, const std::string&) {}, [](const std::string&, const std::string&) { return true; });
        return dialogScript && dialogScript(dialog) ? kOk : kCancel;
    }

    // Scripts stay in place until they are replaced, so a test sets a new one before each step
    // that should behave differently.
    std::function<bool(ReportEditorModel&)> editorScript;
    std::function<bool(CustomReportsModel&)> dialogScript;
};

// Adds a scripted dialog host and a bound CReporter to the scanned site, so that the customizing
// commands run from the reporter through the dialog models to Reports.ini without a window.
class CustomReportsOnBus : public ReporterOnBus {
protected:
    void SetUp() override
    {
        // An override replaces the base version, so it has to be called by hand, and first,
        // because binding needs the engine client it creates.
        ReporterOnBus::SetUp();
        SetReporterDialogHost(host);
        CScanningObjectRef ref(engine->serverName(), engine->objectPath());
        ASSERT_EQ(reporter.SetScanningObject(&ref), S_OK);
    }

    void TearDown() override
    {
        // The host is set for the whole process and would otherwise reach later tests. The
        // reporter is then unbound while the engine client still exists, since the base TearDown
        // drops it.
        SetReporterDialogHost(nullptr);
        reporter.ReleaseScanningObject();
        ReporterOnBus::TearDown();
    }

    // Selecting is part of the count: type is the current report afterwards, so a test that needs
    // another one must select it again.
    int RowsOf(int type)
    {
        int rows = -1;
        EXPECT_EQ(reporter.SelectReport(type), S_OK);
        EXPECT_EQ(reporter.NumberOfItemsInReport(rows), S_OK);
        return rows;
    }

    std::shared_ptr<ScriptedCustomReportsHost> host = std::make_shared<ScriptedCustomReportsHost>();
    CReporter reporter;
    // Initialized after the base class has been built, so the name is taken inside the isolated
    // environment.
    std::string ini = CReporter::GetIniFileName();
};

TEST_F(CustomReportsOnBus, ACustomReportIsMadeViewedAndRemovedThroughTheReporter)
{
    const int brokenPages = RowsOf(24);
    // Counting has left report 24 current, so HTML pages is selected again; its layout is the one
    // that must survive the dialog.
    ASSERT_EQ(reporter.SelectReport(3), S_OK);
    const Texts htmlColumns = Titles(reporter);

    // New: pages with broken links with a meta tag column, then View.
    host->dialogScript = [&](CustomReportsModel& dialog) {
        host->editorScript = [](ReportEditorModel& editor) {
            editor.SetName("Broken pages");
            // The number is not the report type: the rows checked below are those of type 24.
            editor.ChangeBaseReport(23);
            editor.SetMetaTag("keywords");
            editor.AddMetaTag();
            // MoveChosenFields acts on the list that has the focus, so the focus must be set
            // before the move. Entry 0 of the available fields is the new keywords field, as the
            // titles below confirm.
            editor.SetFocus(ReportEditorModel::Focus::Available);
            editor.SetAvailableSelection({0});
            editor.MoveChosenFields();
            return true;
        };
        // New runs editorScript through the host; if the editor was cancelled there is no entry to
        // select, and the dialog is cancelled too.
        if (!dialog.New())
            return false;
        dialog.Select(0);
        return dialog.View();
    };
    ASSERT_EQ(reporter.ManageCustomReports(), S_OK);
    int type = 0;
    reporter.get_ReportType(type);
    EXPECT_EQ(type, 46);
    std::string title;
    reporter.get_Title(title);
    EXPECT_EQ(title, "Broken pages");
    EXPECT_EQ(Titles(reporter), (Texts{"Path", "Defect", "Defect Info", "keywords"}));
    int rows = -1;
    ASSERT_EQ(reporter.NumberOfItemsInReport(rows), S_OK);
    // A custom report has columns of its own but takes its rows from the base report, so the count
    // must match report 24.
    EXPECT_EQ(rows, brokenPages) << "the engine shows the base report's rows";
    // The report that was current keeps its own layout.
    ColumnInfoArray html;
    ASSERT_TRUE(html.load_from_ini("HTML pages", ini));
    // The meta tag column belongs to the custom report and must not leak into the layout of the
    // report that was current when the dialog opened.
    EXPECT_FALSE(html.is_selected(html.id_of_title("keywords")));
    ASSERT_EQ(reporter.SelectReport(3), S_OK);
    EXPECT_EQ(Titles(reporter), htmlColumns);
    ASSERT_EQ(reporter.SelectReport(46), S_OK);
    EXPECT_EQ(Titles(reporter), (Texts{"Path", "Defect", "Defect Info", "keywords"}));

    // Removing the current custom report and closing makes the HTML pages current.
    host->dialogScript = [](CustomReportsModel& dialog) {
        dialog.Select(0);
        dialog.Remove();
        return false;
    };
    // The dialog was cancelled, hence S_FALSE, but the removal still counts. S_FALSE therefore
    // does not mean that the current report is unchanged.
    EXPECT_EQ(reporter.ManageCustomReports(), S_FALSE);
    reporter.get_ReportType(type);
    EXPECT_EQ(type, 3);
    // The stored type must change as well, or the next reporter would start on a report that no
    // longer exists.
    EXPECT_EQ(GetPrivateProfileInt("Reporter Session", "LastReport", 0, ini), 3);
    EXPECT_EQ(Titles(reporter), htmlColumns);
    EXPECT_TRUE(reporter.customReports().empty());
}

TEST_F(CustomReportsOnBus, CustomizingAProblemReportCanAlsoChangeItsHtmlLayout)
{
    ASSERT_EQ(reporter.SelectReport(29), S_OK);
    host->editorScript = [](ReportEditorModel& editor) {
        editor.SetFocus(ReportEditorModel::Focus::Available);
        editor.SetAvailableSelection({0});  // File Name
        editor.MoveChosenFields();
        // Stores the accepted layout a second time, in the section of the HTML report that belongs
        // to slow pages.
        editor.SetAlsoApplyToHtml(true);
        return true;
    };
    ASSERT_EQ(reporter.CustomizeReport(), S_OK);
    const Texts shown = Titles(reporter);
    EXPECT_EQ(shown, (Texts{"Path", "Defect", "Defect Info", "File Name"}));
    ColumnInfoArray slow;
    ColumnInfoArray htmlSlow;
    ASSERT_TRUE(slow.load_from_ini("Slow Downloading Pages", ini));
    ASSERT_TRUE(htmlSlow.load_from_ini("HTML Slow pages", ini));
    std::string a;
    std::string b;
    slow.write_xml(a);
    htmlSlow.write_xml(b);
    // Compares the whole tables as XML, so the order of the columns counts as well as the
    // selection.
    EXPECT_EQ(a, b);
    EXPECT_EQ(GetPrivateProfileInt("Reporter Session", "LastReport", 0, ini), 29);

    // Cancel stores nothing and changes nothing.
    const std::string before = testsupport::readFile(ini);
    host->editorScript = [](ReportEditorModel& editor) {
        // Changes the editor's state before cancelling, to show that the edit reaches neither the
        // file nor the shown columns.
        editor.ChangeBaseReport(4);
        return false;
    };
    EXPECT_EQ(reporter.CustomizeReport(), S_FALSE);
    EXPECT_EQ(testsupport::readFile(ini), before);
    EXPECT_EQ(Titles(reporter), shown);

    // Without a host there is no window: the report stays as it is.
    SetReporterDialogHost(nullptr);
    EXPECT_EQ(reporter.CustomizeReport(), S_FALSE);
    EXPECT_EQ(reporter.ManageCustomReports(), S_FALSE);
    // There is still no host at this point, so E_FAIL shows that the missing binding takes
    // precedence over the missing window.
    CReporter unbound;
    EXPECT_EQ(unbound.CustomizeReport(), E_FAIL);
    EXPECT_EQ(unbound.ManageCustomReports(), E_FAIL);
}

}  // namespace
