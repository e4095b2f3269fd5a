// The Settings page's values from and into the record: the switches that depend on the kind
// of scan, the number of connections and the Internet site root of a local scan.

#include "SettingsPageLogic.h"

#include <gtest/gtest.h>

namespace {

CScanplanState StateFor(int homePageType)
{
    CScanplanState state;
    state.record.home_page_type = homePageType;
    state.localScan = homePageType == TStartupParameters::kLocalSite;
    return state;
}

TEST(SettingsPageLogic, ConnectionsOneToNineAreAccepted)
{
    const struct {
        const char* text;
        bool ok;
    } rows[] = {{"0", false}, {"1", true}, {"9", true}, {"10", false}, {"", false}, {"99999999999", false}};
    for (const auto& row : rows) {
        CScanplanState state = StateFor(1);
        CSettingsPageLogic page(state);
        page.Load();
        page.connections = row.text;
        const PageCheck check = page.Save();
        EXPECT_EQ(check.ok, row.ok) << row.text;
        if (!row.ok) {
            EXPECT_EQ(check.control, CSettingsPageLogic::kConnectionsField);
            EXPECT_EQ(check.message, "Please enter a positive number less than 10 for the number of connections.");
        }
    }
}

TEST(SettingsPageLogic, TheSiteRootOfALocalScanIsCompletedAndChecked)
{
    const struct {
        int type;
        const char* typed;
        const char* stored;
        bool ok;
    } rows[] = {
        {2, "www.example.com", "http://www.example.com/", true},
        {2, "https://www.example.com/docs", "https://www.example.com/docs/", true},
        {2, "", "", true},
        {2, "nonsense://a b", "nonsense://a b/", false},
        {1, "not checked for a web scan", "not checked for a web scan", true},
    };
    for (const auto& row : rows) {
        CScanplanState state = StateFor(row.type);
        CSettingsPageLogic page(state);
        page.Load();
        EXPECT_EQ(page.SiteRootEnabled(), row.type == 2);
        page.siteRoot = row.typed;
        const PageCheck check = page.Save();
        EXPECT_EQ(check.ok, row.ok) << row.typed;
        EXPECT_EQ(state.record.internet_site_root, row.stored) << row.typed;
        if (!row.ok) {
            EXPECT_EQ(check.control, CSettingsPageLogic::kSiteRootField);
            EXPECT_EQ(check.message, "Please enter a valid URL for the Internet site root, or leave the field blank.");
        }
    }
}

TEST(SettingsPageLogic, SwitchesFollowTheKindOfScan)
{
    for (const int type : {1, 2}) {
        SCOPED_TRACE(type);
        const bool local = type == 2;
        CScanplanState state = StateFor(type);
        state.record.honor_robots = 1;
        state.record.parse_orphans = 1;
        state.record.slash_sensitive = 1;
        state.record.scan_for_viruses = 1;
        state.record.ignore_action_tag = 1;
        CSettingsPageLogic page(state);
        page.Load();
        EXPECT_EQ(page.honorRobots, !local);
        EXPECT_EQ(page.parseOrphans, local);
        EXPECT_FALSE(page.checkFormAction);
        EXPECT_EQ(page.ManageCookiesEnabled(), !local);
        EXPECT_EQ(page.ParseJspEnabled(), local);
        page.honorRobots = page.parseOrphans = page.parseWordDocs = page.checkFormAction = true;
        page.parseOptionValue = true;
        page.selectName = "nav";
        ASSERT_TRUE(page.Save().ok);
        EXPECT_EQ(state.record.honor_robots, local ? 0 : 1);
        EXPECT_EQ(state.record.parse_orphans, local ? 1 : 0);
        EXPECT_EQ(state.record.parse_word_docs, 1);
        EXPECT_EQ(state.record.ignore_action_tag, 0);
        EXPECT_EQ(state.record.slash_sensitive, 0);
        EXPECT_EQ(state.record.scan_for_viruses, 0);
        EXPECT_EQ(state.record.parse_option_value, 1);
        EXPECT_EQ(state.record.select_name, "nav");
        EXPECT_TRUE(page.SelectionFieldsEnabled());
    }
}

TEST(SettingsPageLogic, WithoutAWordProcessorWordDocumentsAreNeverParsed)
{
    CScanplanState state = StateFor(1);
    state.record.parse_word_docs = 1;
    CSettingsPageLogic page(state, false);
    page.Load();
    EXPECT_FALSE(page.parseWordDocs);
    page.parseWordDocs = true;
    ASSERT_TRUE(page.Save().ok);
    EXPECT_EQ(state.record.parse_word_docs, 0);
}

}  // namespace
