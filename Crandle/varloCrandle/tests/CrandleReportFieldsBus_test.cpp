// The report fields end to end: a client on a private bus scans a generated site with known
// problems through the engine server, selects a sorted problem report and reads all its rows
// in batches, which match the site's facts; the column table, the site totals, a search and
// the refusals of bad arguments travel the same way.

#include "BusTestSupport.h"
#include "EngineRegistration.h"
#include "EngineTestSupport.h"

#include "CrandleClient.h"

#include "PrivateBus.h"
#include "SiteStatistics.h"
#include "TestEnvironment.h"
#include "UriFactory.h"

#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>

namespace {

using BusRow = sdbus::Struct<std::vector<std::string>, int32_t, int32_t>;

// Fixture for a scan of a generated site over a private bus. The test takes its expected numbers
// from the facts the generated site records, not from constants, so the options in SetUp can
// change without touching most of the checks.
class ReportFieldsOnBus : public ::testing::Test {
protected:
    // Registration comes first, as the client made in the test body needs a server to answer it. A
    // fatal failure here makes gtest skip the body, so the body may take site and connection as
    // set.
    void SetUp() override
    {
        std::string message;
        ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
        options.pages = 40;
        options.brokenLinks = 5;
        options.brokenAnchors = 4;
        options.orphans = 2;
        // Built here and not as a plain member because the options must be filled in before the
        // site is constructed from them.
        site = std::make_unique<testsupport::FixtureSite>(options);
        site->write(work.path());
        connection = bustest::RunningConnection();
    }

    // The path starts with a slash, as the facts give it. Rows must go through the same
    // normalization before they are compared with this key.
    std::string key(const std::string& path) const
    {
        return normalizeUriText("file://" + work.path().string() + path, false);
    }

    // Members are destroyed in reverse order: the connection closes while the bus still exists,
    // and the bus ends before the environment is undone. Keep this order.
    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    testsupport::TempDir work;
    testsupport::FixtureSiteOptions options;
    std::unique_ptr<testsupport::FixtureSite> site;
    std::unique_ptr<sdbus::IConnection> connection;
};

TEST_F(ReportFieldsOnBus, AProblemReportTravelsInBatches)
{
    CCrandleClient engine(*connection);
    ASSERT_EQ(engine.status(), S_OK);
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.StartScan(enginetest::LocalScanPlans(work.path())); }),
              S_OK);
    ASSERT_EQ(bustest::WaitForScanStatus(engine, 3), 3) << "the scan did not complete";

    // All problems, descending by defect: broken pages, broken links and anchors of pages,
    // orphans.
    const auto& facts = site->facts();
    // A broken link counts on both sides: the missing target has a row of its own and so has the
    // link to it. Five links to five different targets would give 10 rows, before anchors and
    // orphans.
    const std::size_t expected =
        facts.brokenTargets().size() + facts.brokenLinks.size() + facts.brokenAnchors.size() + facts.orphans.size();
    ASSERT_EQ(engine.call([](CCrandleProxy& e) { return e.SelectReport2(23, 24, 0, "", 2); }), S_OK);
    int count = 0;
    ASSERT_EQ(engine.call([](CCrandleProxy& e) { return e.NumberOfItemsReported(); }, count), S_OK);
    EXPECT_EQ(count, static_cast<int>(expected));

    // The two column ids set the cells of each row: 24 puts the defect text in row[0] and 0 the
    // address in row[1].
    ASSERT_EQ(engine.call([](CCrandleProxy& e) { return e.EnumReset(sdbus::Variant(std::vector<int32_t> {24, 0})); }),
              S_OK);
    std::vector<std::vector<std::string>> rows;
    std::vector<int> images;
    int batches = 0;
    // The end is a separate S_FALSE reply with no rows, not a short batch. An empty batch with
    // S_OK fails the test at once, as it could otherwise loop forever.
    for (;;) {
        std::vector<BusRow> batch;
        const HRESULT hr = engine.call([](CCrandleProxy& e) { return e.EnumNext(8); }, batch);
        if (hr == S_FALSE) {
            EXPECT_TRUE(batch.empty());
            break;
        }
        ASSERT_EQ(hr, S_OK);
        ASSERT_FALSE(batch.empty());
        EXPECT_LE(batch.size(), 8u);
        ++batches;
        for (const BusRow& row : batch) {
            rows.push_back(std::get<0>(row));
            images.push_back(std::get<1>(row));
            EXPECT_EQ(std::get<2>(row), 0);
        }
    }
    ASSERT_EQ(rows.size(), expected);
    // Rounds up: 16 rows take 23 / 8 = 2 batches, 17 rows take 24 / 8 = 3.
    EXPECT_EQ(batches, static_cast<int>((expected + 7) / 8));
    std::vector<std::string> defects;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 2u);
        defects.push_back(row[0]);
    }
    // Ascending when read backwards means descending with equal neighbours allowed, which repeated
    // defects need.
    EXPECT_TRUE(std::is_sorted(defects.rbegin(), defects.rend()));
    EXPECT_EQ(std::count(defects.begin(), defects.end(), "Orphan File"), static_cast<long>(facts.orphans.size()));
    EXPECT_EQ(std::count(defects.begin(), defects.end(), "Page Has Broken Anchor"),
              static_cast<long>(facts.brokenAnchors.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(images[i], rows[i][0] == "Internal Link Not Found" ? 4 : 0) << rows[i][0];

    // The row of a page by its key.
    const std::string orphan = key(facts.orphans.back());
    const auto at = std::find_if(rows.begin(), rows.end(),
                                 [&](const auto& row) { return normalizeUriText(row[1], false) == orphan; });
    ASSERT_NE(at, rows.end());
    // Starts at a value that neither a hit nor the -1 of a miss can give, so the check proves that
    // the reply set it.
    int index = -5;
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.SearchSortedNodesCollection(orphan); }, index), S_OK);
    // The index counts from 0 over the whole sorted report, not within a batch.
    EXPECT_EQ(index, at - rows.begin());

    // The column table as three arrays, selected columns first.
    sdbus::Variant titles;
    sdbus::Variant alignments;
    sdbus::Variant ids;
    ASSERT_EQ(engine.call([](CCrandleProxy& e) { return e.Fields(); }, titles, alignments, ids), S_OK);
    const auto titleTexts = titles.get<std::vector<std::string>>();
    ASSERT_EQ(titleTexts.size(), 39u);
    EXPECT_EQ(titleTexts[0], "Defect");
    EXPECT_EQ(ids.get<std::vector<int32_t>>()[1], 0);
    EXPECT_EQ(alignments.get<std::vector<int32_t>>()[0], 0);

    // The site totals as their 568-byte block.
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(engine.call([](CCrandleProxy& e) { return e.GetSiteCounts(); }, bytes), S_OK);
    // Must hold before the bytes are decoded, hence a fatal check.
    ASSERT_EQ(bytes.size(), kSiteCountsSize);
    TSiteCounts counts {};
    DecodeSiteCounts(bytes.data(), bytes.size(), counts);
    EXPECT_EQ(counts.m_broken_internal, facts.brokenTargets().size());

    // Bad arguments are refused.
    EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.SelectReport(0); }), E_INVALIDARG);
    EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.EnumReset(sdbus::Variant(std::string("0"))); }),
              E_INVALIDARG);
    std::vector<BusRow> none;
    EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.EnumNext(0); }, none), E_INVALIDARG);
    // The index still holds the earlier hit, so -1 shows that the out value arrives even with a
    // failure code.
    EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.SearchSortedNodesCollection("file:///nowhere"); }, index),
              E_FAIL);
    EXPECT_EQ(index, -1);
}

}  // namespace
