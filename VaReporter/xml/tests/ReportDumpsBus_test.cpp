// The dumps of a crawled site: a client on a private bus scans a generated site with known
// problems through the engine server, reads every report's rows as the reporter object does
// and writes them as report-data XML, which xmllint accepts and which carries exactly those
// rows; the site-properties XML of the same map carries the site's known counts.

#include "ReportDataXml.h"
#include "SitePropertiesXml.h"
#include "XmlCheck.h"
#include "XmlNames.h"

#include "CrawledSiteTest.h"

#include "ColumnInfoArray.h"
#include "ObjectBytes.h"
#include "SiteStatistics.h"
#include "StartupParms.h"
#include "XTag.h"

#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

using Rows = std::vector<std::vector<std::string>>;

class ReportDumpsOfACrawledSite : public reportxml_test::CrawledSiteTest {
protected:
    void SetUp() override
    {
        testsupport::FixtureSiteOptions options;
        options.pages = 30;
        options.brokenLinks = 4;
        options.brokenAnchors = 3;
        options.orphans = 2;
        prepare(options);
        // The start page carries a meta tag whose name is no valid XML name.
        const auto index = work.path() / "index.html";
        std::stringstream page;
        page << std::ifstream(index).rdbuf();
        std::string text = page.str();
        const auto head = text.find("<head>");
        ASSERT_NE(head, std::string::npos);
        text.insert(head + 6, "<meta name=\"og:title\" content='Start \"&\" <welcome>'>");
        std::ofstream(index, std::ios::trunc) << text;
    }
};

TEST_F(ReportDumpsOfACrawledSite, EveryReportDumpsItsRowsAndTheTotalsTheirCounts)
{
    CCrandleClient engine(*connection);
    ASSERT_EQ(engine.status(), S_OK);
    int customId = -1;
    ASSERT_EQ(engine.call([](CCrandleProxy& e) { return e.AddCustomField("og:title"); }, customId), S_OK);
    ASSERT_NO_FATAL_FAILURE(scan(engine));

    CStartupParms parameters;
    ASSERT_NO_FATAL_FAILURE(readParameters(engine, parameters));

    // The layout: path, file name, a title starting with a digit and holding a full stop,
    // the defect and the custom column.
    const std::vector<int32_t> wanted {0, 1, 17, 24, customId};
    ColumnInfoArray columns;
    ASSERT_NO_FATAL_FAILURE(layoutOf(engine, wanted, columns));
    const std::vector<std::string> names = ReportCellNames(columns);
    EXPECT_EQ(names, (std::vector<std::string> {"Path", "File_Name", "_28_8_bps_Speed", "Defect", "og_title"}));

    std::map<int, Rows> dumped;
    for (int type = 1; type <= 46; ++type) {
        if (type == 45)
            continue;
        SCOPED_TRACE("report type " + std::to_string(type));
        ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.SelectReport(type); }), S_OK);
        int count = -1;
        ASSERT_EQ(engine.call([](CCrandleProxy& e) { return e.NumberOfItemsReported(); }, count), S_OK);
        Rows rows;
        ASSERT_EQ(readRows(engine, wanted, rows), S_FALSE);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(count));

        CReportDataXml document(parameters, "&Report " + std::to_string(type), count, names);
        ASSERT_EQ(document.status(), S_OK);
        for (const auto& row : rows)
            document.addRow(row);
        const std::string text = document.text();
        ASSERT_EQ(reportxml_test::XmllintErrors(text), "");

        // Read back: the header elements, then exactly the rows, cell by cell.
        CXTag tree;
        ASSERT_TRUE(tree.parse(text));
        std::string value;
        ASSERT_TRUE(tree.getTagText("report_name", value));
        EXPECT_EQ(value, "Report " + std::to_string(type));
        ASSERT_TRUE(tree.getTagText("number_of_items", value));
        EXPECT_EQ(value, std::to_string(count));
        ASSERT_TRUE(tree.getTagText("site_url", value));
        EXPECT_EQ(value, parameters.m_sStartURI);
        Rows readBack;
        for (CXTagNode* row = tree.findFirstTag("report_row"); row; row = tree.findNextTag()) {
            std::vector<std::string> cells;
            std::size_t i = 0;
            for (const CXTagNode* cell = row->getFirstChild(); cell; cell = cell->getNextSibling(), ++i) {
                EXPECT_EQ(cell->getName(), names.at(i));
                cells.push_back(cell->getText());
            }
            readBack.push_back(cells);
        }
        EXPECT_EQ(readBack, rows);
        dumped[type] = rows;
    }

    // The reports whose rows the site's facts give: orphans (30) and the pages with broken
    // links (24), in ascending path order.
    const auto& facts = site->facts();
    const auto paths = [&](int type) {
        std::vector<std::string> keys;
        for (const auto& row : dumped.at(type))
            keys.push_back(normalizeUriText(row.at(0), false));
        return keys;
    };
    std::vector<std::string> orphans;
    for (const auto& path : facts.orphans)
        orphans.push_back(key(path));
    EXPECT_EQ(paths(30), orphans);
    std::set<std::string> pagesWithBroken;
    for (const auto& link : facts.brokenLinks)
        pagesWithBroken.insert(key(link.from));
    for (const auto& link : facts.brokenAnchors)
        pagesWithBroken.insert(key(link.from));
    EXPECT_EQ(paths(24), std::vector<std::string>(pagesWithBroken.begin(), pagesWithBroken.end()));
    for (const auto& row : dumped.at(30))
        EXPECT_EQ(row.at(3), "Orphan File");
    // The start page's meta tag fills the custom column of the HTML files report.
    const auto start = std::find_if(dumped.at(3).begin(), dumped.at(3).end(),
                                    [&](const auto& row) { return normalizeUriText(row.at(0), false) == key("/index.html"); });
    ASSERT_NE(start, dumped.at(3).end());
    EXPECT_EQ(start->at(4), "Start \"&\" <welcome>");

    // The site properties of the same map.
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(engine.call([](CCrandleProxy& e) { return e.GetSiteCounts(); }, bytes), S_OK);
    TSiteCounts counts {};
    ASSERT_EQ(DecodeSiteCounts(bytes.data(), bytes.size(), counts), kSiteCountsSize);
    CSitePropertiesXml properties(parameters, counts);
    ASSERT_EQ(properties.status(), S_OK);
    const std::string text = properties.text();
    ASSERT_EQ(reportxml_test::XmllintErrors(text), "");
    CXTag tree;
    ASSERT_TRUE(tree.parse(text));
    const auto number = [&](const char* name) {
        std::string value;
        EXPECT_TRUE(tree.getTagText(name, value)) << name;
        return value;
    };
    EXPECT_EQ(number("broken_internal"), std::to_string(facts.brokenTargets().size()));
    EXPECT_EQ(number("broken_anchors"), std::to_string(facts.brokenAnchors.size()));
    EXPECT_EQ(number("all_files"), std::to_string(dumped.at(2).size()));
    EXPECT_EQ(number("gif"), std::to_string(dumped.at(5).size()));
    EXPECT_EQ(number("scan_status"), "3");
    EXPECT_EQ(number("size_of_site"), SiteSizeText(counts.m_size_of_site));
    EXPECT_NE(counts.m_size_of_site, 0.0);

    // The file form of both documents.
    testsupport::TempDir out;
    CReportDataXml document(parameters, "Orphan Files", static_cast<int>(dumped.at(30).size()), names);
    for (const auto& row : dumped.at(30))
        document.addRow(row);
    ASSERT_EQ(document.save((out / "orphans.xml").string(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), S_OK);
    ASSERT_EQ(properties.save((out / "site.xml").string(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"), S_OK);
    for (const char* file : {"orphans.xml", "site.xml"}) {
        std::stringstream written;
        written << std::ifstream(out / file, std::ios::binary).rdbuf();
        EXPECT_EQ(reportxml_test::XmllintErrors(written.str()), "") << file;
    }
}

}  // namespace
