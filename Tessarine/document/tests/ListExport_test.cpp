// The list export of a loaded site map whose page title holds markup, quotes, a non-ASCII
// letter and a formula: the HTML file shows the title as text in headless Chromium, the CSV
// cell is quoted and cannot be taken for a formula, the XML file reads back; an export that
// fails leaves the user's old file as it was.

#include "ScanUi.h"

#include "HeadlessChromium.h"
#include "Latin1Text.h"
#include "ListReportView.h"
#include "XTag.h"

namespace {

namespace fs = std::filesystem;
using namespace doctest;

constexpr int kAllPagesReport = 3;
// The page's title as the engine reads it from the character references of the page.
const std::string kTitle = "=cmd|' /C calc'!A0 <b>\"bold\"</b> & caf\xC3\xA9";

class ExportListView : public IListReportView {
public:
    IReportGrid& Grid() override { std::abort(); }
    int RowsPerPage() const override { return 10; }
    int ReportIndex() const override { return kAllPagesReport; }
    void SetReportIndex(int) override {}
    void ShowPage(int) override {}
    void GoToRow(int) override {}
    int SelectReport(int index) override { return index; }
};

class ExportUi : public ScanUi {
public:
    IListReportView* ListReportView() override { return &view; }
    bool AskExportPath(std::string& path) override
    {
        path = exportPath;
        return !exportPath.empty();
    }
    int CurrentTab() const override { return tab; }
    ExportListView view;
    std::string exportPath;
    int tab = kTabListView;
};

class ListExport : public DocumentOnPrivateBus<ExportUi> {
protected:
    void SetUp() override
    {
        DocumentOnPrivateBus::SetUp();
        const fs::path shipped = fs::path(VARLO_CRANDLE_PROGRAM).parent_path() / "template";
        fs::copy(shipped, environment.root() / "template",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        const fs::path site = environment.root() / "site";
        fs::create_directories(site);
        testsupport::writeFile(site / "index.html",
                               "<html><head><title>=cmd|' /C calc'!A0 &#60;b&#62;&quot;bold&quot;&#60;/b&#62; &amp; "
                               "caf\xC3\xA9</title></head><body>text</body></html>");
        const fs::path map = environment.root() / "site.vts";
        ScanFolderIntoMap(site, map);
        ASSERT_TRUE(doc.OnOpenDocument(map.string())) << (ui.fatal.empty() ? "" : ui.fatal.front());
        ASSERT_TRUE(ui.runUntil([&] { return idle(); }, 60s));
    }
    // Exports into the file; the message shown.
    std::string exportTo(const fs::path& file)
    {
        ui.exportPath = file.string();
        ui.messages.clear();
        doc.OnListExport();
        EXPECT_EQ(ui.messages.size(), 1u);
        return ui.messages.empty() ? "" : ui.messages.back();
    }
    const std::string done = "Export List View operation was completed successfully.";
};

TEST_F(ListExport, TitlesWithMarkupQuotesAndFormulasStayText)
{
    EXPECT_TRUE(doc.OnUpdateListExport());
    const fs::path html = environment.root() / "Export.HTML";
    ASSERT_EQ(exportTo(html), done);
    testsupport::HeadlessChromium chromium;
    ASSERT_TRUE(chromium.available()) << chromium.whyNot();
    const testsupport::HeadlessChromium::Result shown = chromium.dumpDom("file://" + html.string());
    ASSERT_TRUE(shown.ran) << shown.log;
    // The title is a cell's text: its markup escaped again in the DOM, no <b> element made.
    EXPECT_NE(shown.output.find("<td>=cmd|' /C calc'!A0 &lt;b&gt;\"bold\"&lt;/b&gt; &amp; caf\xC3\xA9</td>"),
              std::string::npos)
        << shown.output;
    EXPECT_EQ(shown.output.find("<b>"), std::string::npos);

    const fs::path csv = environment.root() / "export.csv";
    ASSERT_EQ(exportTo(csv), done);
    const std::string text = testsupport::readFile(csv);
    EXPECT_NE(text.find(",\"'=cmd|' /C calc'!A0 <b>\"\"bold\"\"</b> & caf\xC3\xA9\","), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    EXPECT_EQ(text.find(",=cmd"), std::string::npos);

    const fs::path xml = environment.root() / "export.xml";
    ASSERT_EQ(exportTo(xml), done);
    const std::string bytes = testsupport::readFile(xml);
    ASSERT_TRUE(bytes.starts_with("<?xml version=\"1.0\" encoding=\"ISO8859-1\"?>")) << bytes.substr(0, 80);
    EXPECT_NE(bytes.find("caf\xE9"), std::string::npos);
    CXTag tree;
    ASSERT_TRUE(tree.parse(Utf8FromXmlFileText(bytes)));
    CXTagNode* row = tree.findFirstTag("report_row");
    ASSERT_NE(row, nullptr);
    bool found = false;
    for (CXTagNode* cell = row->getFirstChild(); cell; cell = cell->getNextSibling())
        found = found || cell->getText() == kTitle;
    EXPECT_TRUE(found) << bytes;

    // Only the List View's tab exports.
    ui.tab = kTabScanParameters;
    EXPECT_FALSE(doc.OnUpdateListExport());
}

TEST_F(ListExport, AFailedExportKeepsTheOldFile)
{
    const fs::path target = environment.root() / "old.html";
    testsupport::writeFile(target, "the user's old file");
    const fs::path sheet = environment.root() / "template" / "ExportToHtml.xsl";
    testsupport::writeFile(sheet, "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                  "<xsl:template match=\"/\"><xsl:value-of select=\"unknown-function()\"/>"
                                  "</xsl:template></xsl:stylesheet>");
    EXPECT_EQ(exportTo(target), "Export List View failed.");
    fs::remove(sheet);
    EXPECT_EQ(exportTo(target), "List View can not be exported.\nFile " + sheet.string() + " does not exist.");
    EXPECT_EQ(exportTo(environment.root() / "old.txt"), "Unable to export List View.  Invalid file type ('txt').");
    ui.exportPath.clear();
    doc.OnListExport();
    EXPECT_EQ(ui.messages.back(), "Export List View failed.");
    EXPECT_EQ(testsupport::readFile(target), "the user's old file");
    // No piece of a failed export is left beside it.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(environment.root()))
        files += entry.path().filename().string().starts_with("old.") ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

}  // namespace
