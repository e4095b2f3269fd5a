// The report fields of the engine object over the crawled map of a generated site with known
// problems (broken links and images, broken anchors, orphans): each report type's rows
// against the site's facts, field texts, sorting by every sortable field both ways,
// filtering, search, the rule reports and their row limit, and the answers without a map.

#include "Crandle.h"
#include "EngineTestSupport.h"
#include "SlowSite.h"

#include "AssertionNode.h"
#include "AssertionNodeList.h"
#include "EventCodes.h"
#include "ObjectStream.h"
#include "ReportFieldValues.h"
#include "SiteStatistics.h"
#include "StartupParameters.h"
#include "StringSet.h"
#include "TestEnvironment.h"
#include "UriFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Rows = std::vector<ReportRowOut>;

testsupport::FixtureSiteOptions SiteOptions()
{
    testsupport::FixtureSiteOptions options;
    options.pages = 30;
    options.pagesPerFolder = 12;
    options.images = 6;
    options.imagesPerPage = 1;
    options.brokenLinks = 4;
    options.brokenImages = 1;
    options.brokenAnchors = 3;
    options.orphans = 2;
    options.seed = 7;
    return options;
}

// Scans with the engine (parameters as XML) and waits for the end of the scan.
void ScanSite(CCrandle& engine, const std::string& plans)
{
    auto sink = std::make_shared<enginetest::EventRecorder>();
    ASSERT_NE(engine.Advise(sink), 0u);
    ASSERT_EQ(engine.SetSubscribeList(1, 1, {EVENT_SCAN_COMPLETE}), S_OK);
    ASSERT_EQ(engine.StartScan(plans), S_OK);
    ASSERT_TRUE(sink->waitForMessage(MessageOfEvent(EVENT_SCAN_COMPLETE), 60s)) << "the scan did not complete";
}

// One scan of the generated site for the whole suite.
class ReportFields : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        s_environment = new testsupport::IsolatedEnvironment;
        s_root = new testsupport::TempDir;
        s_site = new testsupport::FixtureSite(SiteOptions());
        s_site->write(s_root->path());
        s_engine = new CCrandle;
        ScanSite(*s_engine, enginetest::LocalScanPlans(s_root->path()));
    }
    static void TearDownTestSuite()
    {
        delete s_engine;
        delete s_site;
        delete s_root;
        delete s_environment;
    }

protected:
    CCrandle& engine() { return *s_engine; }
    const testsupport::FixtureFacts& facts() { return s_site->facts(); }
    // The node key of a site path ("/index.html").
    static std::string key(const std::string& path)
    {
        return normalizeUriText("file://" + s_root->path().string() + path, false);
    }
    // The key of a row's field-0 text, its fragment dropped.
    static std::string keyOfPathText(const std::string& text)
    {
        return normalizeUriText(text.substr(0, text.find('#')), false);
    }

    // Every row of the current report with the given columns.
    Rows rows(const std::vector<int>& fields)
    {
        EXPECT_EQ(engine().EnumReset(&fields), S_OK);
        Rows all;
        Rows batch;
        HRESULT hr = S_OK;
        while ((hr = engine().EnumNext(7, batch)) == S_OK)
            all.insert(all.end(), batch.begin(), batch.end());
        EXPECT_EQ(hr, S_FALSE);
        return all;
    }

    static testsupport::IsolatedEnvironment* s_environment;
    static testsupport::TempDir* s_root;
    static testsupport::FixtureSite* s_site;
    static CCrandle* s_engine;
};

testsupport::IsolatedEnvironment* ReportFields::s_environment = nullptr;
testsupport::TempDir* ReportFields::s_root = nullptr;
testsupport::FixtureSite* ReportFields::s_site = nullptr;
CCrandle* ReportFields::s_engine = nullptr;

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A row as the tables compare it: the key of its path and its defect text.
using Entry = std::pair<std::string, std::string>;

TEST_F(ReportFields, EachReportTypeListsTheRowsTheSiteFactsGive)
{
    const auto& f = facts();
    std::vector<std::string> orphanPages;
    std::vector<std::string> htmlFiles;
    std::vector<std::string> imageFiles;
    for (const std::string& file : f.files) {
        (EndsWith(file, ".html") ? htmlFiles : imageFiles).push_back(file);
        if (file.starts_with("/orphans/"))
            orphanPages.push_back(file);
    }
    const std::string na = "n/a";
    const auto entries = [&](const std::vector<std::string>& paths, const std::string& defect) {
        std::vector<Entry> list;
        for (const std::string& path : paths)
            list.emplace_back(key(path), defect);
        return list;
    };
    const auto join = [](std::initializer_list<std::vector<Entry>> parts) {
        std::vector<Entry> list;
        for (const auto& part : parts)
            list.insert(list.end(), part.begin(), part.end());
        return list;
    };
    std::vector<std::string> brokenLinkPages;  // one per broken link
    std::set<std::string> pagesWithBroken;
    for (const auto& link : f.brokenLinks) {
        brokenLinkPages.push_back(link.from);
        pagesWithBroken.insert(link.from);
    }
    std::vector<std::string> brokenAnchorPages;
    std::vector<std::string> brokenAnchorTargets;
    for (const auto& link : f.brokenAnchors) {
        brokenAnchorPages.push_back(link.from);
        brokenAnchorTargets.push_back(link.to);
        pagesWithBroken.insert(link.from);
    }
    const std::vector<std::string> brokenTargets = f.brokenTargets();
    const auto notFound = entries(brokenTargets, "Internal Link Not Found");
    const auto orphans = entries(f.orphans, "Orphan File");
    const std::vector<Entry> none;

    const std::map<int, std::vector<Entry>> expected {
        {1, join({entries(f.files, na), entries(brokenTargets, na)})},
        {2, entries(f.files, na)},
        {3, entries(htmlFiles, na)},
        {4, none},
        {5, entries(imageFiles, na)},
        {6, none}, {7, none}, {8, none}, {9, none}, {10, none}, {11, none}, {12, none}, {13, none},
        {14, none}, {15, none}, {16, none}, {17, none}, {18, none}, {19, none}, {20, none}, {21, none},
        {22, none},
        {23, join({notFound, entries(brokenLinkPages, "Page Has Broken Link"),
                   entries(brokenAnchorPages, "Page Has Broken Anchor"), orphans})},
        {24, entries({pagesWithBroken.begin(), pagesWithBroken.end()}, "Page Has Broken Link")},
        {25, join({notFound, entries(brokenAnchorTargets, "Broken Anchor")})},
        {26, join({entries(brokenLinkPages, "Page Has Broken Link"),
                   entries(brokenAnchorPages, "Page Has Broken Anchor")})},
        {27, none}, {28, none}, {29, none},
        {30, orphans},
        {31, none}, {32, none}, {33, none}, {34, none}, {35, none}, {36, none}, {37, none}, {38, none},
        {39, join({notFound, entries(brokenAnchorTargets, "Broken Anchor")})},
        {40, join({entries(brokenLinkPages, "Page Has Broken Link"),
                   entries(brokenAnchorPages, "Page Has Broken Anchor")})},
        {41, none}, {42, none}, {43, none},
        {44, orphans},
        {45, none}, {46, none}, {85, none}, {86, none},
    };
    for (const auto& [type, want] : expected) {
        SCOPED_TRACE("report type " + std::to_string(type));
        ASSERT_EQ(engine().SelectReport(type), S_OK);
        int count = -1;
        ASSERT_EQ(engine().NumberOfItemsReported(count), S_OK);
        const Rows got = rows({0, 24});
        EXPECT_EQ(count, static_cast<int>(got.size()));
        std::vector<Entry> listed;
        for (const ReportRowOut& row : got) {
            ASSERT_EQ(row.texts.size(), 2u);
            listed.emplace_back(keyOfPathText(row.texts[0]), row.texts[1]);
        }
        // Ascending by path: the first rows are those of the smallest paths.
        for (std::size_t i = 1; i < got.size(); ++i)
            EXPECT_LE(got[i - 1].texts[0], got[i].texts[0]) << "row " << i;
        std::vector<Entry> sortedWant = want;
        std::sort(sortedWant.begin(), sortedWant.end());
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, sortedWant);
    }
}

TEST_F(ReportFields, ReportTypesOutsideTheKnownRangeAreRefusedAndLeaveNoRows)
{
    for (int type : {0, -1, 87, 200}) {
        ASSERT_EQ(engine().SelectReport(1), S_OK);
        EXPECT_EQ(engine().SelectReport(type), E_INVALIDARG) << type;
        EXPECT_EQ(engine().SelectReport2(type, 0, 0, "", 1), E_INVALIDARG) << type;
        int count = -1;
        EXPECT_EQ(engine().NumberOfItemsReported(count), S_OK);
        EXPECT_EQ(count, 0);
        Rows batch;
        EXPECT_EQ(engine().EnumNext(5, batch), S_FALSE);
        EXPECT_TRUE(batch.empty());
    }
}

// A page first reached by a link with a fragment ("about.html#team") is listed by its own
// address in the reports of pages, and each repeat of a broken link or anchor is a row.
TEST(ReportFieldsPages, APageIsListedByItsOwnAddressAndEachRepeatIsARow)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir root;
    testsupport::writeFile(root.path() / "index.html",
                           "<html><body><a href=\"about.html#team\">team</a> <a href=\"about.html\">about</a>"
                           "</body></html>\n");
    testsupport::writeFile(root.path() / "about.html",
                           "<html><body><h2 id=\"team\">team</h2><a href=\"gone.html\">1</a> <a href=\"gone.html\">2</a>"
                           "<a href=\"#nosuch\">3</a> <a href=\"#nosuch\">4</a>"
                           "<a href=\"index.html#nowhere\">5</a> <a href=\"index.html#nowhere\">6</a></body></html>\n");
    CCrandle engine;
    ScanSite(engine, enginetest::LocalScanPlans(root.path()));
    const std::string about = "file://" + root.path().string() + "/about.html";
    for (const int type : {26, 40}) {
        SCOPED_TRACE("report type " + std::to_string(type));
        ASSERT_EQ(engine.SelectReport(type), S_OK);
        const std::vector<int> fields {0, 24};
        ASSERT_EQ(engine.EnumReset(&fields), S_OK);
        std::vector<std::string> listed;
        Rows batch;
        HRESULT hr = S_OK;
        while ((hr = engine.EnumNext(3, batch)) == S_OK) {
            for (const ReportRowOut& row : batch)
                listed.push_back(row.texts.at(0) + " " + row.texts.at(1));
        }
        EXPECT_EQ(hr, S_FALSE);
        // Two links to the missing page, two to the page's missing anchor and two to another
        // page's.
        ASSERT_EQ(listed.size(), 6u) << ::testing::PrintToString(listed);
        for (const std::string& text : listed)
            EXPECT_EQ(text.rfind(about + " ", 0), 0u) << text;
    }
}

TEST_F(ReportFields, ProblemRowsCarryTheirDefectInformationAndImages)
{
    const auto& f = facts();
    // Report 24: one text, or the number of broken links and anchors of the page.
    std::map<std::string, std::vector<std::string>> brokenOf;  // the ends of the link texts
    for (const auto& link : f.brokenLinks)
        brokenOf[key(link.from)].push_back(link.to);
    for (const auto& link : f.brokenAnchors)
        brokenOf[key(link.from)].push_back(link.to + "#" + link.anchor);
    ASSERT_EQ(engine().SelectReport(24), S_OK);
    for (const ReportRowOut& row : rows({0, 25})) {
        const auto& texts = brokenOf[keyOfPathText(row.texts[0])];
        ASSERT_FALSE(texts.empty()) << row.texts[0];
        if (texts.size() == 1) {
            // The link as the page wrote it: relative or absolute, to the same file.
            const auto lastSegment = [](const std::string& text) { return text.substr(text.rfind('/') + 1); };
            EXPECT_EQ(lastSegment(row.texts[1]), lastSegment(texts.front())) << row.texts[1];
        } else {
            EXPECT_EQ(row.texts[1], std::to_string(texts.size()) + " broken links.");
        }
        EXPECT_EQ(row.imageIndex, 0) << "a valid HTML page";
    }

    // Report 25: a missing page shows image 4 and its outcome; a broken anchor image 17 and
    // its owner page.
    std::set<std::string> owners;
    for (const auto& link : f.brokenAnchors)
        owners.insert(key(link.from));
    ASSERT_EQ(engine().SelectReport(25), S_OK);
    int anchorRows = 0;
    for (const ReportRowOut& row : rows({0, 24, 25, 11})) {
        if (row.texts[1] == "Broken Anchor") {
            ++anchorRows;
            EXPECT_EQ(row.imageIndex, 17);
            EXPECT_NE(row.texts[0].find("#missing-"), std::string::npos) << row.texts[0];
            ASSERT_TRUE(row.texts[2].starts_with("Owner: ")) << row.texts[2];
            EXPECT_EQ(owners.count(normalizeUriText(row.texts[2].substr(7), false)), 1u) << row.texts[2];
        } else {
            EXPECT_EQ(row.texts[1], "Internal Link Not Found");
            EXPECT_EQ(row.imageIndex, 4);
            EXPECT_NE(row.texts[2], "");
        }
        EXPECT_EQ(row.texts[3], "n/a") << "a broken row has no link counts";
    }
    EXPECT_EQ(anchorRows, static_cast<int>(f.brokenAnchors.size()));

    // Report 23: orphans show image 0, broken pages image 4.
    ASSERT_EQ(engine().SelectReport(23), S_OK);
    for (const ReportRowOut& row : rows({0, 24})) {
        if (row.texts[1] == "Internal Link Not Found") {
            EXPECT_EQ(row.imageIndex, 4);
        } else {
            EXPECT_EQ(row.imageIndex, 0) << row.texts[1];
        }
    }
}

TEST_F(ReportFields, RowsHoldTheSelectedColumnsInTheirOrder)
{
    ASSERT_EQ(engine().SelectReport(3), S_OK);
    const Rows got = rows({4, 0, 2, 1});
    ASSERT_FALSE(got.empty());
    const std::string home = key(facts().startPage);
    bool sawHome = false;
    for (const ReportRowOut& row : got) {
        ASSERT_EQ(row.texts.size(), 4u);
        EXPECT_EQ(row.texts[2], "html");
        EXPECT_TRUE(EndsWith(row.texts[1], "/" + row.texts[3])) << row.texts[1];
        if (keyOfPathText(row.texts[1]) == home) {
            sawHome = true;
            EXPECT_EQ(row.texts[0], "Page 0");
            EXPECT_EQ(row.texts[3], "index.html");
        }
    }
    EXPECT_TRUE(sawHome);

    std::vector<std::string> titles;
    std::vector<int> alignments;
    std::vector<int> ids;
    ASSERT_EQ(engine().Fields(titles, alignments, ids), S_OK);
    ASSERT_EQ(titles.size(), 39u);
    EXPECT_EQ(std::vector<std::string>(titles.begin(), titles.begin() + 4),
              (std::vector<std::string> {"Title", "Path", "Extension", "File Name"}));
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 4), (std::vector<int> {4, 0, 2, 1}));
    EXPECT_EQ(std::vector<int>(alignments.begin(), alignments.begin() + 4), (std::vector<int> {0, 0, 2, 0}));

    // EnumResetTo starts at the row of the index; an index past the end or an unknown id is
    // refused.
    const std::vector<int> pathOnly {0};
    ASSERT_EQ(engine().EnumResetTo(&pathOnly, 3), S_OK);
    Rows batch;
    ASSERT_EQ(engine().EnumNext(1, batch), S_OK);
    EXPECT_EQ(batch.at(0).texts.at(0), got.at(3).texts.at(1));
    EXPECT_EQ(engine().EnumResetTo(&pathOnly, static_cast<std::int64_t>(got.size()) + 1), E_INVALIDARG);
    const std::vector<int> unknown {0, 79};
    EXPECT_EQ(engine().EnumReset(&unknown), E_INVALIDARG);
    EXPECT_EQ(engine().EnumReset(nullptr), E_INVALIDARG);
    EXPECT_EQ(engine().EnumNext(0, batch), E_INVALIDARG);
}

TEST_F(ReportFields, PerNodeListsWalkTheReportRowsInTheirOrder)
{
    ASSERT_EQ(engine().SelectReport(3), S_OK);
    const Rows got = rows({0});
    ASSERT_GE(got.size(), 2u);
    // Each list call takes the next row: its outbound links are links the site's facts give
    // for that row's page. A reset starts again at the first row.
    std::vector<std::vector<std::string>> firstPass;
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(engine().EnumResetList(), S_OK);
        for (std::size_t i = 0; i < 2; ++i) {
            std::vector<std::string> outbound;
            ASSERT_EQ(engine().GetListFromNextNode(0, outbound), S_OK) << i;
            std::set<std::string> linked;
            for (const auto& link : facts().links) {
                if (key(link.from) == keyOfPathText(got[i].texts[0]))
                    linked.insert(key(link.to));
            }
            EXPECT_FALSE(outbound.empty()) << got[i].texts[0];
            for (const std::string& target : outbound)
                EXPECT_EQ(linked.count(target), 1u) << got[i].texts[0] << " -> " << target;
            if (pass == 0)
                firstPass.push_back(outbound);
            else
                EXPECT_EQ(outbound, firstPass[i]) << i;
        }
    }
    std::vector<std::string> names;
    std::vector<std::string> contents;
    for (std::size_t i = 2; i < got.size(); ++i)
        ASSERT_EQ(engine().GetMetaDataListFromNextNode(names, contents), S_OK) << i;
    EXPECT_EQ(engine().GetMetaDataListFromNextNode(names, contents), S_FALSE);
}

TEST_F(ReportFields, FieldThirteenCountsOnlyExternalOutboundLinks)
{
    // The generated site links only within itself: no page has an external link, while
    // every page has outbound links.
    ASSERT_EQ(engine().SelectReport(3), S_OK);
    for (const ReportRowOut& row : rows({0, 12, 13})) {
        if (row.texts[0].find("/orphans/") == std::string::npos) {
            EXPECT_GT(std::atoi(row.texts[1].c_str()), 0) << row.texts[0];
        }
        EXPECT_EQ(row.texts[2], "0") << row.texts[0];
    }
}

// The value of a row text under a field's sort: numbers for the number fields.
bool IsNumberField(int field)
{
    return field == 3 || field == 7 || (field >= 10 && field <= 21 && field != 16);
}

TEST_F(ReportFields, EverySortableFieldSortsBothWays)
{
    const std::vector<int> fields {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                   17, 18, 19, 20, 21, 22, 23, 24, 25};
    for (int type : {1, 23}) {
        for (int field : fields) {
            for (int flags : {1, 2}) {
                SCOPED_TRACE("type " + std::to_string(type) + " field " + std::to_string(field) + " flags " +
                             std::to_string(flags));
                ASSERT_EQ(engine().SelectReport2(type, field, 0, "", flags), S_OK);
                const Rows got = rows({field});
                ASSERT_GT(got.size(), 3u);
                std::vector<std::string> values;
                for (const ReportRowOut& row : got)
                    values.push_back(row.texts.at(0));
                for (std::size_t i = 1; i < values.size(); ++i) {
                    const std::string& a = flags == 1 ? values[i - 1] : values[i];
                    const std::string& b = flags == 1 ? values[i] : values[i - 1];
                    if (IsNumberField(field)) {
                        EXPECT_LE(std::atof(a.c_str()), std::atof(b.c_str())) << a << " / " << b;
                    } else if (field != 8 && field != 9 && field != 25) {
                        EXPECT_LE(a, b);
                    }
                }
            }
        }
    }
    // Size sorts as a number: the byte counts ascend numerically (9 before 10).
    ASSERT_EQ(engine().SelectReport2(2, 7, 0, "", 1), S_OK);
    const Rows sizes = rows({7});
    ASSERT_FALSE(sizes.empty());
    EXPECT_LT(std::atof(sizes.front().texts[0].c_str()), std::atof(sizes.back().texts[0].c_str()));
}

TEST_F(ReportFields, FilterNarrowsInPlaceAndSearchFindsARow)
{
    const auto& f = facts();
    std::size_t htmlNodes = f.brokenTargets().size() - 1;  // the missing image is no page
    for (const std::string& file : f.files)
        htmlNodes += EndsWith(file, ".html") ? 1 : 0;

    // Extension "HTML" in any case, ascending by extension.
    ASSERT_EQ(engine().SelectReport2(1, 2, 2, "HTML", 5), S_OK);
    int count = 0;
    ASSERT_EQ(engine().NumberOfItemsReported(count), S_OK);
    EXPECT_EQ(count, static_cast<int>(htmlNodes));
    for (const ReportRowOut& row : rows({2}))
        EXPECT_EQ(row.texts[0], "html");

    // Everything but html: the images (reached, orphaned and the missing one).
    ASSERT_EQ(engine().SelectReport2(1, 0, 2, "html", 9), S_OK);
    const Rows others = rows({2});
    ASSERT_FALSE(others.empty());
    for (const ReportRowOut& row : others)
        EXPECT_EQ(row.texts[0], "gif");

    // Search: the key of the third row answers 2; the same key in other case is no row.
    ASSERT_EQ(engine().SelectReport2(1, 0, 0, "", 1), S_OK);
    const Rows all = rows({0});
    ASSERT_GT(all.size(), 3u);
    const std::string third = keyOfPathText(all[2].texts[0]);
    std::int64_t index = -9;
    EXPECT_EQ(engine().SearchSortedNodesCollection(third, index), S_OK);
    EXPECT_EQ(index, 2);
    std::string upper = third;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    EXPECT_EQ(engine().SearchSortedNodesCollection(upper, index), E_FAIL);
    EXPECT_EQ(index, -1);

    // A second filter narrows what the first left; flags 0 restore list order, nothing back.
    ASSERT_EQ(engine().SelectReport2(1, 2, 2, "HTML", 5), S_OK);
    ASSERT_EQ(engine().SortAndFilter(0, 2, "gif", 4), S_OK);
    ASSERT_EQ(engine().NumberOfItemsReported(count), S_OK);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(engine().SortAndFilter(0, 0, "", 1), S_OK);
    ASSERT_EQ(engine().NumberOfItemsReported(count), S_OK);
    EXPECT_EQ(count, 0);

    // Without flags: descending key order of the nodes, the same set as sorted.
    ASSERT_EQ(engine().SelectReport2(1, 0, 0, "", 0), S_OK);
    const Rows listOrder = rows({0});
    ASSERT_EQ(listOrder.size(), all.size());
    std::vector<std::string> keys;
    for (const ReportRowOut& row : listOrder)
        keys.push_back(keyOfPathText(row.texts[0]));
    EXPECT_TRUE(std::is_sorted(keys.rbegin(), keys.rend()));
}

TEST_F(ReportFields, ValuesOfAFieldAreTheDistinctFieldTexts)
{
    ComPtr<IStream> stream;
    ASSERT_EQ(engine().GetValuesForField(2, stream), S_OK);
    TStringSet values;
    ASSERT_TRUE(UTL::ArchiveFromStream(values, stream.get(), false));
    EXPECT_TRUE(values.Contains("html"));
    EXPECT_TRUE(values.Contains("gif"));
    EXPECT_FALSE(values.Contains(""));
    EXPECT_EQ(values.GetSize(), 2u);

    // A field without a field text has no values.
    ASSERT_EQ(engine().GetValuesForField(26, stream), S_OK);
    TStringSet none;
    ASSERT_TRUE(UTL::ArchiveFromStream(none, stream.get(), false));
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(ReportFields, SiteCountsAreTheSiteTotals)
{
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(engine().GetSiteCounts(bytes), S_OK);
    ASSERT_EQ(bytes.size(), kSiteCountsSize);
    TSiteCounts counts {};
    DecodeSiteCounts(bytes.data(), bytes.size(), counts);
    EXPECT_EQ(counts.m_broken_links, facts().brokenTargets().size());
    EXPECT_EQ(counts.m_all_files, facts().files.size());
}

// Page rules given to one page: failed, passed and not evaluated, and failed copies of a
// global rule, as InitializeVettics hands them over.
void GiveRules(CCrandle& engine, const std::string& page, int failed, int passed, int notEvaluated,
               int globalFailed = 0)
{
    CAssertionNodeList rules(true);
    int n = 0;
    const auto add = [&](int status, int count, int failures = 0) {
        for (int i = 0; i < count; ++i, ++n) {
            auto rule = std::make_unique<CAssertionNode>();
            rule->m_sName = "rule-" + std::to_string(n);
            rule->m_sTarget = "needle " + std::to_string(n);
            rule->m_nFlags = 0x1 | 0x10;
            rule->m_nStatus = status;
            rule->m_nFailures = failures;
            rules.AddTail(std::move(rule));
        }
    };
    add(CAssertionNode::kFailed, failed);
    add(CAssertionNode::kPassed, passed);
    add(CAssertionNode::kNotEvaluated, notEvaluated);
    add(CAssertionNode::kFailed, globalFailed, 1);
    ComPtr<IStream> stream = UTL::CreateStream(rules);
    ASSERT_TRUE(stream);
    ASSERT_EQ(engine.InitializeVettics(page, stream.get()), S_OK);
}

TEST(ReportFieldsRules, RuleReportsListRulesAndStopAtTheirRowLimit)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir root;
    testsupport::FixtureSiteOptions options;
    options.pages = 3;
    options.brokenLinks = options.brokenImages = options.brokenAnchors = 0;
    options.orphans = 1;
    testsupport::FixtureSite(options).write(root.path());
    CCrandle engine;
    ScanSite(engine, enginetest::LocalScanPlans(root.path()));
    const std::string home = normalizeUriText("file://" + (root.path() / "index.html").string(), false);
    const std::string orphan =
        normalizeUriText("file://" + (root.path() / "orphans" / "orphan-0.html").string(), false);

    GiveRules(engine, orphan, 2, 1, 1, 1);
    const std::vector<int> fields {0, 22, 23, 24, 25};
    const auto allRows = [&] {
        EXPECT_EQ(engine.EnumReset(&fields), S_OK);
        Rows all;
        Rows batch;
        while (engine.EnumNext(100, batch) == S_OK)
            all.insert(all.end(), batch.begin(), batch.end());
        return all;
    };
    // Failed rules: one row per failed rule, with its kind and target; a page's copy of a
    // global rule says so.
    ASSERT_EQ(engine.SelectReport2(27, 25, 0, "", 1), S_OK);
    Rows got = allRows();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].texts[4], "rule-4");
    EXPECT_EQ(got[2].texts[1], "Presence Of Display Text (Global)");
    EXPECT_EQ(got[0].texts[1], "Presence Of Display Text");
    EXPECT_EQ(got[0].texts[2], "needle 0");
    EXPECT_EQ(got[0].texts[3], "Failed Vettics");
    EXPECT_EQ(got[0].texts[4], "rule-0");
    EXPECT_EQ(got[0].imageIndex, 12);
    // Every rule, passed ones too, with their own flags and images.
    ASSERT_EQ(engine.SelectReport2(31, 23, 0, "", 1), S_OK);
    got = allRows();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].texts[3], "Failed Vettics");
    EXPECT_EQ(got[0].imageIndex, 12);
    EXPECT_EQ(got[2].texts[3], "n/a");
    EXPECT_EQ(got[2].imageIndex, 0);
    EXPECT_EQ(got[3].imageIndex, 6) << "not evaluated";
    EXPECT_EQ(got[4].imageIndex, 12);
    // All problems: one row per problem, so the orphan is listed as an orphan and once for
    // each rule it fails.
    ASSERT_EQ(engine.SelectReport(23), S_OK);
    got = allRows();
    std::vector<std::string> defects;
    for (const ReportRowOut& row : got)
        if (normalizeUriText(row.texts[0], false) == orphan)
            defects.push_back(row.texts[3]);
    EXPECT_EQ(defects, (std::vector<std::string> {"Orphan File", "Failed Vettics", "Failed Vettics", "Failed Vettics"}));

    // More failed rules than the limit: the report stops at 10,000 rows and says so.
    GiveRules(engine, home, 10005, 0, 0);
    EXPECT_EQ(engine.SelectReport(27), S_FALSE);
    int count = 0;
    ASSERT_EQ(engine.NumberOfItemsReported(count), S_OK);
    EXPECT_EQ(count, 10000);
    EXPECT_EQ(engine.SelectReport(31), S_FALSE);
    ASSERT_EQ(engine.NumberOfItemsReported(count), S_OK);
    EXPECT_EQ(count, 10000);
    // Exactly the limit (with the orphan's three) is no cut.
    GiveRules(engine, home, 9997, 0, 0);
    EXPECT_EQ(engine.SelectReport(27), S_OK);
    ASSERT_EQ(engine.NumberOfItemsReported(count), S_OK);
    EXPECT_EQ(count, 10000);
}

TEST(ReportFieldValuesText, TitlesFileNamesExtensionsAndRuleKinds)
{
    EXPECT_EQ(CReportFieldValues::TitleText("  Two\r\nWords \t"), "Two Words");
    EXPECT_EQ(CReportFieldValues::FileNameText("http://host/a/page.html?x=1"), "page.html");
    EXPECT_EQ(CReportFieldValues::ExtensionText("http://host/a/page.html?x=1"), "html");
    EXPECT_EQ(CReportFieldValues::FileNameText("http://host"), "");
    EXPECT_EQ(CReportFieldValues::ExtensionText("http://host"), "***");
    EXPECT_EQ(CReportFieldValues::FileNameText("http://host/db.nsf/view?OpenElement&FieldElemFormat="),
              "view?OpenElement&FieldElemFormat=");
    EXPECT_EQ(CReportFieldValues::RuleTypeText(0x2000 | 0x2), "Custom Vettic (Case Sensitive)");
    EXPECT_EQ(CReportFieldValues::RuleTypeText(0x40 | 0x80), "Absence Of Form");
    EXPECT_EQ(CReportFieldValues::RuleTypeText(0x1), "Presence Of ");
    EXPECT_EQ(CReportFieldValues::DefectText(16), "Failed Vettics");
    EXPECT_EQ(CReportFieldValues::DefectText(3), "n/a");
    EXPECT_EQ(CReportFieldValues::ConnectFailureText(1), "Request timed out");
}

TEST(ReportSortKeys, KindThenValueIsAStrictWeakOrder)
{
    const std::vector<SortKey> keys {SortKey::Number(10), SortKey::Text("a"), SortKey::Number(9),
                                     SortKey::Text("B"), SortKey::Text(""), SortKey::Number(-1)};
    for (const SortKey& a : keys) {
        EXPECT_FALSE(SortKey::Less(a, a));
        for (const SortKey& b : keys) {
            if (SortKey::Less(a, b)) {
                EXPECT_FALSE(SortKey::Less(b, a));
            }
            for (const SortKey& c : keys) {
                if (SortKey::Less(a, b) && SortKey::Less(b, c)) {
                    EXPECT_TRUE(SortKey::Less(a, c));
                }
            }
        }
    }
    std::vector<SortKey> sorted = keys;
    std::sort(sorted.begin(), sorted.end(), SortKey::Less);
    std::vector<std::string> order;
    for (const SortKey& key : sorted)
        order.push_back(key.kind == SortKey::kText ? key.text : std::to_string(static_cast<int>(key.number)));
    EXPECT_EQ(order, (std::vector<std::string> {"", "B", "a", "-1", "9", "10"}));
    EXPECT_EQ(SortKey::Compare(SortKey::Text("x"), SortKey::Number(0)), -1);
    EXPECT_EQ(SortKey::Compare(SortKey::Number(2), SortKey::Number(2)), 0);
}

TEST(ReportFieldsNoMap, MethodsThatNeedASiteMapFail)
{
    testsupport::IsolatedEnvironment environment;
    CCrandle engine;
    // A fresh engine object holds a site manager that scanned nothing: empty reports, zeros.
    EXPECT_EQ(engine.SelectReport(1), S_OK);
    int count = -1;
    EXPECT_EQ(engine.NumberOfItemsReported(count), S_OK);
    EXPECT_EQ(count, 0);
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(engine.GetSiteCounts(bytes), S_OK);
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(kSiteCountsSize, 0));
    std::int64_t index = 0;
    EXPECT_EQ(engine.SearchSortedNodesCollection("file:///nothing", index), E_FAIL);
    EXPECT_EQ(index, -1);
}

}  // namespace

namespace {

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(ReportFieldsCustomColumns, CustomColumnsShowTheirMetaTagsAndFilterWithoutCase)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir root;
    WriteText(root.path() / "index.html",
              "<html><head><title>Home</title><meta name=\"keywords\" content=\"alpha\">"
              "<meta name=\"robots\" content=\"noindex\"></head><body><a href=\"b.html\">b</a></body></html>");
    WriteText(root.path() / "b.html",
              "<html><head><title>B</title><meta name=\"KEYWORDS\" content=\"beta\"></head><body>b</body></html>");
    CCrandle engine;
    ScanSite(engine, enginetest::LocalScanPlans(root.path()));

    int keywords = 0;
    int other = 0;
    int robots = 0;
    ASSERT_EQ(engine.AddCustomField("keywords", keywords), S_OK);
    ASSERT_EQ(engine.AddCustomField("unused", other), S_OK);
    ASSERT_EQ(engine.AddCustomField("robots", robots), S_OK);
    ASSERT_EQ(robots, keywords + 2);

    const std::vector<int> fields {0, keywords, robots};
    const auto rowsOf = [&](int filterField, const std::string& value, int flags) {
        EXPECT_EQ(engine.SelectReport2(3, 0, filterField, value, flags), S_OK);
        EXPECT_EQ(engine.EnumReset(&fields), S_OK);
        std::map<std::string, std::vector<std::string>> byPage;
        Rows batch;
        while (engine.EnumNext(10, batch) == S_OK)
            for (const ReportRowOut& row : batch)
                byPage[row.texts.at(0).substr(row.texts.at(0).rfind('/') + 1)] = row.texts;
        return byPage;
    };
    // Rows compare the tag name with regard to case: b.html's "KEYWORDS" is not the column.
    auto rows = rowsOf(0, "", 1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows["index.html"], (std::vector<std::string> {rows["index.html"][0], "alpha", "noindex"}));
    EXPECT_EQ(rows["b.html"], (std::vector<std::string> {rows["b.html"][0], "", ""}));
    // The filter does not: both pages have a "keywords" value to match.
    rows = rowsOf(keywords, "BETA", 5);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.begin()->first, "b.html");
    rows = rowsOf(keywords, "alpha", 5);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.begin()->first, "index.html");
}

}  // namespace

namespace {

TEST(ReportFieldsScanSettings, SlowPagesFollowTheThresholdAndAllProblemsTheDisplaySwitches)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir root;
    const std::string big = "<html><head><title>Big</title></head><body><a href=\"small.html\">s</a>"
                            "<a href=\"missing.html\">m</a><p>" + std::string(30000, 'x') + "</p></body></html>";
    WriteText(root.path() / "index.html", big);
    WriteText(root.path() / "small.html", "<html><body>small</body></html>");
    TStartupParameters params;
    params.start_URI = "file://" + (root.path() / "index.html").string();
    params.site_root = "file://" + root.path().string();
    params.home_page_type = TStartupParameters::kLocalSite;
    params.num_scanning_threads = 1;
    params.slow_threshold = 1;  // seconds at 28.8k: pages above 2304 bytes
    params.display_broken_internal = 0;
    std::string plans;
    params.WriteXml(plans);
    CCrandle engine;
    ScanSite(engine, plans);

    const std::vector<int> fields {0, 24, 25};
    const auto rowsOf = [&](int type) {
        EXPECT_EQ(engine.SelectReport(type), S_OK);
        EXPECT_EQ(engine.EnumReset(&fields), S_OK);
        std::vector<std::vector<std::string>> rows;
        Rows batch;
        while (engine.EnumNext(10, batch) == S_OK)
            for (const ReportRowOut& row : batch)
                rows.push_back({row.texts[0].substr(row.texts[0].rfind('/') + 1), row.texts[1], row.texts[2]});
        return rows;
    };
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.2f Second(s) to Load", big.size() * 10.0 / 23040.0);
    using Texts = std::vector<std::vector<std::string>>;
    EXPECT_EQ(rowsOf(29), (Texts {{"index.html", "Slow Downloading Page", seconds}}));
    // The broken page is left out of all problems while its switch is off; report 25 still
    // lists it.
    EXPECT_EQ(rowsOf(23), (Texts {{"index.html", "Page Has Broken Link", "missing.html"},
                                  {"index.html", "Slow Downloading Page", seconds}}));
    const Texts notFound = rowsOf(25);
    ASSERT_EQ(notFound.size(), 1u);
    EXPECT_EQ(notFound[0][0], "missing.html");
    EXPECT_EQ(notFound[0][1], "Internal Link Not Found");
}

}  // namespace

namespace {

TEST(ReportFieldsWhileScanning, TotalsAreRefusedWhileReportsReadTheGraphAsItIs)
{
    testsupport::IsolatedEnvironment environment;
    // 0.5 s a page: the scan stays running for the checks below even on a loaded machine.
    enginetest::SlowSite site(30, "200k");
    CCrandle engine;
    auto sink = std::make_shared<enginetest::EventRecorder>();
    ASSERT_NE(engine.Advise(sink), 0u);
    ASSERT_EQ(engine.SetSubscribeList(1, 2, {EVENT_SCAN_STARTED, EVENT_SCAN_COMPLETE}), S_OK);
    ASSERT_EQ(engine.StartScan(site.plans(1)), S_OK);
    ASSERT_TRUE(sink->waitForMessage(MessageOfEvent(EVENT_SCAN_STARTED), 60s));
    // The started event may arrive a moment before the status reads "scanning".
    int status = 0;
    const auto scanning = std::chrono::steady_clock::now() + 60s;
    while (engine.GetScanStatus(status) == S_OK && status != 2 && status != 3 &&
           std::chrono::steady_clock::now() < scanning)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(status, 2) << "the scan ended before it could be asked";
    std::vector<std::uint8_t> bytes {1, 2, 3};
    EXPECT_EQ(engine.GetSiteCounts(bytes), E_FAIL);
    EXPECT_TRUE(bytes.empty());
    // A report over the graph of a running scan lists what the scan has found so far (the
    // start page may still be on its way when the scan has just started).
    int count = 0;
    const auto found = std::chrono::steady_clock::now() + 60s;
    do {
        EXPECT_EQ(engine.SelectReport(1), S_OK);
        EXPECT_EQ(engine.NumberOfItemsReported(count), S_OK);
        if (count >= 1)
            break;
        std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < found);
    EXPECT_GE(count, 1);
    ASSERT_EQ(engine.StopScan(), S_OK);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (engine.GetScanStatus(status) == S_OK && status != 5 && status != 3 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(engine.GetSiteCounts(bytes), S_OK);
    EXPECT_EQ(bytes.size(), kSiteCountsSize);
}

}  // namespace

namespace {

TEST(ReportFieldsAfterRescan, AReportWhoseNodesLeftTheGraphIsDropped)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir root;
    testsupport::FixtureSiteOptions options;
    options.pages = 6;
    options.orphans = 1;
    testsupport::FixtureSite(options).write(root.path());
    CCrandle engine;
    ScanSite(engine, enginetest::LocalScanPlans(root.path()));
    ASSERT_EQ(engine.SelectReport(2), S_OK);
    int before = 0;
    ASSERT_EQ(engine.NumberOfItemsReported(before), S_OK);
    ASSERT_GT(before, 2);

    // The orphan page goes; the rescan takes its node out of the graph.
    std::filesystem::remove(root.path() / "orphans" / "orphan-0.html");
    ASSERT_EQ(engine.DoSmartRescan(5), S_OK);
    int count = before;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (count != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        ASSERT_EQ(engine.NumberOfItemsReported(count), S_OK);
    }
    // The rows pointed at the removed node: the report reads as empty, never at it.
    EXPECT_EQ(count, 0);
    Rows batch;
    EXPECT_EQ(engine.EnumNext(10, batch), S_FALSE);
    std::int64_t index = 0;
    EXPECT_EQ(engine.SearchSortedNodesCollection("file:///any", index), E_FAIL);
    int done = 0;
    int left = -1;
    while (std::chrono::steady_clock::now() < deadline &&
           !(engine.GetSmartRescanProperties(done, left) == S_OK && done > 0 && left <= 0))
        std::this_thread::sleep_for(10ms);
    // The deleted page counts as checked: the rescan ends with nothing left.
    EXPECT_GT(done, 0);
    EXPECT_LE(left, 0);
    // Selected again, the report lists the site as it is now.
    ASSERT_EQ(engine.SelectReport(2), S_OK);
    ASSERT_EQ(engine.NumberOfItemsReported(count), S_OK);
    EXPECT_GT(count, 0);
    EXPECT_LT(count, before);
}

}  // namespace
