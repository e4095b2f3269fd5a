// The site property items of a crawled local site, read from the engine server on a private
// bus: labels, styles and icons by kind, the summary and settings lists in order, and the
// value texts from the engine, the shared statistics and the item's parameter copy.

#include "SitePropertyItem.h"

#include "CrawledSiteTest.h"

#include "NumberText.h"

#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>

namespace {

// Gives each test a freshly scanned local site and a client to read it through; the bus
// connection, the site and the work directory come from the base class.
class SitePropertyItems : public reportxml_test::CrawledSiteTest {
protected:
    void SetUp() override
    {
        testsupport::FixtureSiteOptions options;
        options.pages = 12;
        options.images = 3;
        prepare(options);
        // The client is built on the connection after prepare() has run, and the scan then goes
        // through that client, so these steps keep their order.
        engine = std::make_unique<CCrandleClient>(*connection);
        // A fatal failure inside scan() also leaves SetUp here, and the test body is then not run
        // against a half-scanned site.
        ASSERT_NO_FATAL_FAILURE(scan(*engine));
        // The flag is static and outlives a single test. Clearing it keeps a value left by an
        // earlier test from standing in for this scan, and lets the summary test see that building
        // the list sets it.
        CSitePropertyItem::s_bStatisticsLoaded = false;
    }

    // Owned by the fixture; as a member of the derived class it is destroyed before the members of
    // the base.
    std::unique_ptr<CCrandleClient> engine;
};

TEST_F(SitePropertyItems, TheSummaryShowsTheScannedSite)
{
    const CSiteSummaryList summary(engine.get());
    ASSERT_EQ(summary.count(), 25u);
    EXPECT_TRUE(CSitePropertyItem::s_bStatisticsLoaded);
    // The kinds in display order, which is not numeric order. The loop below checks each position
    // and then indexes the items by kind, so later checks don't depend on positions.
    const std::vector<int> kinds {1, 6, 4, 0, 26, 9, 2, 20, 3, 23, 21, 10, 11, 7, 25, 12, 8, 24, 17, 18, 14, 19, 16, 15, 13};
    // The pointers refer to items of summary, which therefore has to outlive the map.
    std::map<int, const CSitePropertyItem*> byKind;
    for (std::size_t i = 0; i < summary.count(); ++i) {
        EXPECT_EQ(summary.item(i).m_nKind, kinds[i]);
        byKind[summary.item(i).m_nKind] = &summary.item(i);
    }
    // at() throws for a kind that is not in the list, where operator[] would insert a null pointer
    // and dereference it.
    const auto value = [&](int kind) { return byKind.at(kind)->GetValueText(); };

    // These are the shared statistics, so they are read only after the list has been built and the
    // loaded flag checked.
    const TSiteCounts& counts = CSitePropertyItem::s_Statistics.counts();
    const auto& facts = site->facts();
    EXPECT_EQ(value(9), FormatWithThousands(counts.m_all_files));
    // The fixture's facts serve as lower bounds, since the scan may count more than the pages,
    // such as images.
    EXPECT_GE(counts.m_all_files, facts.pages.size());
    EXPECT_EQ(value(7), FormatWithThousands(counts.m_broken_links + counts.m_broken_anchors));
    EXPECT_GE(counts.m_broken_links, facts.brokenTargets().size());
    // One line adds up four of the file-kind counters, while kind 10 below shows a single one.
    EXPECT_EQ(value(21), std::to_string(counts.m_kinds[1] + counts.m_kinds[10] + counts.m_kinds[39] + counts.m_kinds[43]));
    EXPECT_EQ(value(10), std::to_string(counts.m_kinds[3]));
    EXPECT_EQ(value(26), "Scan complete");
    // The suffix is 18 characters long, so this position means the caption ends with it.
    EXPECT_EQ(value(1).rfind(" - Site Properties"), value(1).size() - 18);
    EXPECT_NE(value(1).find("index.html"), std::string::npos) << value(1);
    EXPECT_EQ(value(6).rfind("Scan Start Time: ", 0), 0u);
    // The prefix "Scan Start Time: " is 17 characters long; anything longer has a time after it.
    EXPECT_GT(value(6).size(), 17u);
    EXPECT_EQ(value(4).rfind("Server Type: ", 0), 0u);
    EXPECT_FALSE(value(20).empty());
    for (const int heading : {0, 23, 24})
        EXPECT_EQ(value(heading), "");

    EXPECT_EQ(byKind.at(0)->m_nStyle, CSitePropertyItem::kHeading);
    EXPECT_EQ(byKind.at(0)->m_sLabel, "General Site Information");
    EXPECT_EQ(byKind.at(1)->m_nStyle, CSitePropertyItem::kCaption);
    EXPECT_EQ(byKind.at(1)->m_sLabel, "");
    EXPECT_EQ(byKind.at(7)->m_nIcon, 9);
    EXPECT_EQ(byKind.at(7)->m_sLabel, "Total number of links not found:");
    EXPECT_EQ(byKind.at(25)->m_nIcon, 14);
    EXPECT_TRUE(byKind.at(1)->m_bLocalSite);

    // Without an engine both lists stay empty; kinds outside 0 to 39 are not made.
    EXPECT_EQ(CSiteSummaryList(nullptr).count(), 0u);
    EXPECT_EQ(CSiteSettingsList(nullptr).count(), 0u);
    EXPECT_THROW(CSitePropertyItem(40, *engine), std::out_of_range);
    EXPECT_THROW(CSitePropertyItem(-1, *engine), std::out_of_range);
}

TEST_F(SitePropertyItems, TheSettingsShowTheScanParameters)
{
    const CSiteSettingsList settings(engine.get());
    ASSERT_EQ(settings.count(), 18u);
    // The fixed indexes below follow this order. Note that 32 comes before 31, so item 14 is kind
    // 32 and item 15 is kind 31.
    const std::vector<int> kinds {1, 6, 0, 5, 35, 36, 37, 38, 22, 3, 27, 28, 29, 30, 32, 31, 33, 34};
    for (std::size_t i = 0; i < settings.count(); ++i)
        EXPECT_EQ(settings.item(i).m_nKind, kinds[i]);
    EXPECT_EQ(settings.item(10).m_nStyle, CSitePropertyItem::kList);
    EXPECT_EQ(settings.item(11).m_sLabel, "Excluded Files and Directories based on\r\nRobots.txt file:");
    EXPECT_EQ(settings.item(17).m_sLabel,
              "Treat all calls to the same Domino object\r\nwith the following actions as identical:");
    const std::string root = settings.item(3).GetValueText();
    EXPECT_EQ(root.back(), '/');
    EXPECT_NE(root.find(work.path().filename().string()), std::string::npos) << root;

    // A local site: no FTP, other servers or Domino lines, but its proxy lines.
    EXPECT_EQ(settings.item(15).GetValueText(), "n/a");
    EXPECT_EQ(settings.item(14).GetValueText(), "n/a");
    EXPECT_EQ(settings.item(17).GetValueText(), "n/a");
    EXPECT_EQ(settings.item(16).GetValueText(),
              " Server Address:    n/a\r\n Exceptions:           n/a\r\n Username:            n/a\r\n"
              " Password:             n/a");

    // The parameter values of a remote site, on an item's own copy.
    CSitePropertyItem item(27, *engine);
    // With a local site, kinds 31, 32 and 34 would give "n/a", as checked above, whatever the
    // parameters hold.
    item.m_bLocalSite = false;
    CStartupParms& p = item.m_Params;
    // Expected back to front: kind 27 ends each entry with a comma, giving "c,b,a,", while realms
    // and aliases are also reversed but only separated, as in "two, one".
    p.m_saExcludePaths = {"a", "b", "c"};
    CRealm first;
    first.m_sRealm = "one";
    CRealm second;
    second.m_sRealm = "two";
    // Emptied first so that only the two realms added here can appear in the text.
    p.m_realms.RemoveAll();
    p.m_realms.Add(first);
    p.m_realms.Add(second);
    p.m_aliases.RemoveAll();
    p.m_aliases.Add(CAlias("alias-a", "ref-a"));
    p.m_aliases.Add(CAlias("alias-b", "ref-b"));
    p.m_saServerNames = {"www1.example.test", "www2.example.test"};
    p.m_sFtpServer = "ftp.example.test/pub";
    p.m_sFtpUserName = "me";
    p.m_sFtpPassword = "secret";
    p.m_sProxyAddress = "proxy:3128";
    // Each part between semicolons gets its own line, and the second is indented by 30 spaces to
    // stand under the first.
    p.m_sProxyExceptions = "intra.test;local.test";
    p.m_sProxyPassword = "secret";
    // Three bits are set, 256 + 1 + 8 = 265, and three action lines are expected.
    p.m_nLotusFlags = (1 << 8) | (1 << 0) | (1 << 3);
    // Has no closing slash; the value text adds one.
    p.m_sInternetRoot = "http://www.example.test";
    p.m_bCaseSensitive = 1;
    p.m_bFullScan = 0;
    // Shown with a thousands separator, and only because m_bFullScan is 0. The limit stays at
    // 12000 in the second round, where the full scan flag alone turns the text into "All".
    p.m_nLevelLimit = 12000;
    const std::map<int, std::string> expected {
        {27, "c,b,a,"},
        {29, "two, one"},
        {30, "alias-b, alias-a"},
        {31, "Server and Path:    ftp.example.test/pub\r\nUsername:             me\r\nPassword:              ******"},
        {32, "www1.example.test\r\nwww2.example.test"},
        {33, " Server Address:    proxy:3128\r\n Exceptions:           intra.test\r\n" + std::string(30, ' ') +
                 "local.test\r\n Username:            n/a\r\n Password:             ******"},
        {34, "?OpenView\r\n?OpenDocument\r\n?CreateDocument"},
        {35, "http://www.example.test/"},
        {37, "Yes"},
        {38, "12,000"},
    };
    for (const auto& [kind, text] : expected) {
        item.m_nKind = kind;
        EXPECT_EQ(item.GetValueText(), text) << "kind " << kind;
    }
    // Empty lists and a full scan.
    p.m_realms.RemoveAll();
    p.m_saServerNames.clear();
    p.m_nLotusFlags = 0;
    p.m_bFullScan = 1;
    p.m_sInternetRoot.clear();
    // Empty values differ by kind: realms give an empty text, server names and Domino flags give
    // "none", and a missing internet root gives "n/a".
    for (const auto& [kind, text] : std::map<int, std::string> {{29, ""}, {32, "none"}, {34, "none"}, {35, "n/a"}, {38, "All"}}) {
        item.m_nKind = kind;
        EXPECT_EQ(item.GetValueText(), text) << "kind " << kind;
    }
}

}  // namespace
