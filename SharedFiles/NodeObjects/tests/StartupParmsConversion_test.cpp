/*
 * Checks the conversion between the engine's record CStartupParms and the XML record
 * TStartupParameters in both directions. FillEveryField fills either type with matching values, so
 * converting one filled record must give the other. Each record also has members without a
 * counterpart; these must keep what the target held, which is why the tests set them on the target
 * before converting. Further tests cover single switches, list lengths and the two texts of an
 * alias.
 */
#include <gtest/gtest.h>

#include "StartupParameters.h"
#include "StartupParms.h"
#include "StartupParmsFixture.h"

#include <cstdint>
#include <string>
#include <vector>

using startparms_test::ExpectSameParms;
using startparms_test::FillEveryField;

namespace {

// Members of the XML record that the engine's record has no counterpart for.
void ExpectUnpairedKept(const TStartupParameters& expected, const TStartupParameters& actual)
{
    // Compared one by one, so a failure names the member that was overwritten.
    EXPECT_EQ(actual.orphans_to_ignore, expected.orphans_to_ignore);
    EXPECT_EQ(actual.compound_page_rules, expected.compound_page_rules);
    EXPECT_EQ(actual.DotNetWebServices, expected.DotNetWebServices);
    EXPECT_EQ(actual.ftp_strting_path, expected.ftp_strting_path);
    EXPECT_EQ(actual.parse_javaserverpages, expected.parse_javaserverpages);
    EXPECT_EQ(actual.manage_cookies, expected.manage_cookies);
    EXPECT_EQ(actual.parse_option_value, expected.parse_option_value);
    EXPECT_EQ(actual.select_name, expected.select_name);
    EXPECT_EQ(actual.select_onchange, expected.select_onchange);
}

// The switches that the XML record holds in 8 bits.
struct SwitchPair {
    // The label for failure messages. The two member pointers below it name the same switch in
    // each record, int on the engine's side and 8 bits wide on the XML side.
    const char* name;
    int CStartupParms::*parms;
    std::uint8_t TStartupParameters::*parameters;
};

// A new 8-bit switch belongs in this table; the pairing test takes its cases from here alone.
const SwitchPair kEightBitSwitches[] = {
    {"smart_rescan", &CStartupParms::m_bSmartRescan, &TStartupParameters::smart_rescan},
    {"case_sensitive", &CStartupParms::m_bCaseSensitive, &TStartupParameters::case_sensitive},
    {"slash_sensitive", &CStartupParms::m_bSlashSensitive, &TStartupParameters::slash_sensitive},
    {"check_external_links", &CStartupParms::m_bCheckExternalLinks, &TStartupParameters::check_external_links},
    {"read_image_data", &CStartupParms::m_bReadImageData, &TStartupParameters::read_image_data},
    {"scan_for_viruses", &CStartupParms::m_bScanForViruses, &TStartupParameters::scan_for_viruses},
    {"parse_orphans", &CStartupParms::m_bParseOrphans, &TStartupParameters::parse_orphans},
    {"parse_word_docs", &CStartupParms::m_bParseWordDocs, &TStartupParameters::parse_word_docs},
    {"ignore_action_tag", &CStartupParms::m_bIgnoreActionTag, &TStartupParameters::ignore_action_tag},
};

}  // namespace

TEST(StartupParmsConversion, ExportGivesTheCounterpartAndKeepsUnpairedMembers)
{
    CStartupParms parms;
    FillEveryField(parms);
    TStartupParameters expected;
    FillEveryField(expected);

    // The target already holds the unpaired values and other values everywhere else.
    TStartupParameters target;
    // Export leaves these members alone, so the expected values have to be in place beforehand.
    target.orphans_to_ignore = expected.orphans_to_ignore;
    target.compound_page_rules = expected.compound_page_rules;
    target.DotNetWebServices = expected.DotNetWebServices;
    target.ftp_strting_path = expected.ftp_strting_path;
    target.parse_javaserverpages = expected.parse_javaserverpages;
    target.manage_cookies = expected.manage_cookies;
    target.parse_option_value = expected.parse_option_value;
    target.select_name = expected.select_name;
    target.select_onchange = expected.select_onchange;
    // Old list items and a stale quintor entry, which export must replace. Anything added to them
    // or left behind them would make the target differ from the expected record.
    target.server_names = {"1", "2", "3", "4", "5"};
    target.realms = {{"old", "old", "old"}, {"a", "b", "c"}, {"d", "e", "f"}};
    target.aliases = {{"r", "a"}, {"r2", "a2"}, {"r3", "a3"}};
    target.quintor.emplace("/stale", TQuintorEntry("/stale"));

    parms.ExportToStartupParameters(target);
    // The whole-record check only says yes or no; the checks after it show which list or map
    // differs.
    EXPECT_TRUE(target == expected);
    EXPECT_EQ(target.server_names, expected.server_names);
    EXPECT_EQ(target.realms, expected.realms);
    EXPECT_EQ(target.aliases, expected.aliases);
    EXPECT_EQ(target.quintor, expected.quintor);
    ExpectUnpairedKept(expected, target);
}

TEST(StartupParmsConversion, ImportGivesTheCounterpartAndKeepsUnpairedMembers)
{
    TStartupParameters source;
    FillEveryField(source);
    CStartupParms expected;
    FillEveryField(expected);

    // Start from defaults, except the members the XML record has no counterpart for.
    CStartupParms imported;
    imported.m_sDefaultPage = expected.m_sDefaultPage;
    imported.m_bFullScan = expected.m_bFullScan;
    imported.m_bSpareSwitch = expected.m_bSpareSwitch;
    imported.m_bUrlMining = expected.m_bUrlMining;
    imported.m_saSpareList1 = expected.m_saSpareList1;
    imported.m_saSpareList2 = expected.m_saSpareList2;
    imported.m_bStandardReport = expected.m_bStandardReport;
    imported.m_bPerAuthorReport = expected.m_bPerAuthorReport;
    imported.m_bSendToAuthors = expected.m_bSendToAuthors;
    imported.m_bUseRecovery = expected.m_bUseRecovery;
    // Three old realms and a stale entry, so an import that appended or merged would be noticed.
    imported.m_realms.Add(CRealm("x", "y", "z"));
    imported.m_realms.Add(CRealm("x2", "y2", "z2"));
    imported.m_realms.Add(CRealm("x3", "y3", "z3"));
    imported.m_quintorEntries.emplace("/stale", TQuintorEntry("/stale"));

    imported.ImportFromStartupParameters(source);
    ExpectSameParms(expected, imported);
}

TEST(StartupParmsConversion, RoundTripsLoseNothing)
{
    CStartupParms original;
    FillEveryField(original);
    // Engine to XML and back. The XML record starts at its defaults and carries across only what
    // export writes.
    TStartupParameters between;
    original.ExportToStartupParameters(between);
    // The members without a counterpart are the importer's own.
    CStartupParms back;
    back.m_saSpareList1 = original.m_saSpareList1;
    back.m_saSpareList2 = original.m_saSpareList2;
    back.m_sDefaultPage = original.m_sDefaultPage;
    back.m_bFullScan = original.m_bFullScan;
    back.m_bSpareSwitch = original.m_bSpareSwitch;
    back.m_bUrlMining = original.m_bUrlMining;
    back.m_bStandardReport = original.m_bStandardReport;
    back.m_bPerAuthorReport = original.m_bPerAuthorReport;
    back.m_bSendToAuthors = original.m_bSendToAuthors;
    back.m_bUseRecovery = original.m_bUseRecovery;
    back.ImportFromStartupParameters(between);
    ExpectSameParms(original, back);

    // The same trip from the other side, XML to engine and back. Here the members that only the
    // XML record has are copied in advance.
    TStartupParameters xmlOriginal;
    FillEveryField(xmlOriginal);
    CStartupParms engine;
    engine.ImportFromStartupParameters(xmlOriginal);
    TStartupParameters xmlBack;
    xmlBack.orphans_to_ignore = xmlOriginal.orphans_to_ignore;
    xmlBack.compound_page_rules = xmlOriginal.compound_page_rules;
    xmlBack.DotNetWebServices = xmlOriginal.DotNetWebServices;
    xmlBack.ftp_strting_path = xmlOriginal.ftp_strting_path;
    xmlBack.parse_javaserverpages = xmlOriginal.parse_javaserverpages;
    xmlBack.manage_cookies = xmlOriginal.manage_cookies;
    xmlBack.parse_option_value = xmlOriginal.parse_option_value;
    xmlBack.select_name = xmlOriginal.select_name;
    xmlBack.select_onchange = xmlOriginal.select_onchange;
    engine.ExportToStartupParameters(xmlBack);
    EXPECT_TRUE(xmlBack == xmlOriginal);
}

TEST(StartupParmsConversion, ImportKeepsTheImportersOwnMembers)
{
    CStartupParms exported;
    // Values that differ from the importer's, so that any leak through the XML record would change
    // one of the checks at the end.
    exported.m_sDefaultPage = "exported.html";
    exported.m_bUrlMining = 1;
    exported.m_bStandardReport = 1;
    TStartupParameters between;
    exported.ExportToStartupParameters(between);

    CStartupParms importer;
    importer.m_sDefaultPage = "mine.html";
    importer.m_bUrlMining = 0;
    importer.m_bStandardReport = 0;
    // The opposite case: the exporter leaves this switch as it was constructed, and the importer's
    // 1 must not be reset.
    importer.m_bPerAuthorReport = 1;
    importer.ImportFromStartupParameters(between);
    EXPECT_EQ(importer.m_sDefaultPage, "mine.html");
    EXPECT_EQ(importer.m_bUrlMining, 0);
    EXPECT_EQ(importer.m_bStandardReport, 0);
    EXPECT_EQ(importer.m_bPerAuthorReport, 1);
}

TEST(StartupParmsConversion, EachEightBitSwitchPairsWithItsOwnMember)
{
    for (const SwitchPair& on : kEightBitSwitches) {
        SCOPED_TRACE(on.name);
        // One switch on and the other eight off, for each switch in turn. Two switches crossed by
        // mistake would show a 1 at the wrong name and a 0 at the right one.
        CStartupParms parms;
        for (const SwitchPair& s : kEightBitSwitches)
            parms.*s.parms = 0;
        parms.*on.parms = 5;  // any value other than 0 is on
        TStartupParameters exported;
        parms.ExportToStartupParameters(exported);
        // Both loops take references into the same array, so equal addresses mean the same switch.
        // The exported value must be exactly 1, not the 5 that was set.
        for (const SwitchPair& s : kEightBitSwitches)
            EXPECT_EQ(exported.*s.parameters, &s == &on ? 1 : 0) << "export " << s.name;

        TStartupParameters source;
        for (const SwitchPair& s : kEightBitSwitches)
            source.*s.parameters = 0;
        // Only the highest of the 8 bits is set. A conversion that looked at the lowest bit, or
        // compared with 1, would take this as off.
        source.*on.parameters = 0x80;
        CStartupParms imported;
        imported.ImportFromStartupParameters(source);
        for (const SwitchPair& s : kEightBitSwitches)
            EXPECT_EQ(imported.*s.parms, &s == &on ? 1 : 0) << "import " << s.name;
    }
}

TEST(StartupParmsConversion, ListsTakeTheSourceLengthExactly)
{
    // Three names into an empty list: the target has to grow.
    CStartupParms parms;
    parms.m_saServerNames = {"a", "b", "c"};
    TStartupParameters fresh;
    parms.ExportToStartupParameters(fresh);
    EXPECT_EQ(fresh.server_names, (std::vector<std::string>{"a", "b", "c"}));

    parms.m_saServerNames = {"x", "y"};
    TStartupParameters five;
    // Now the target is longer than the source: five names shrink to two, and the two excluded
    // paths go altogether because the source list is empty.
    five.server_names = {"1", "2", "3", "4", "5"};
    five.exclude_paths = {"1", "2"};
    parms.ExportToStartupParameters(five);
    EXPECT_EQ(five.server_names, (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(five.exclude_paths.empty());

    TStartupParameters source;
    source.HTML_extensions = {"htm"};
    // The same rule for import: three extensions become one, and the alias list is emptied since
    // the source has none.
    CStartupParms importer;
    importer.m_saHtmlExtensions = {"a", "b", "c"};
    importer.m_aliases.Add(CAlias("a", "r"));
    importer.ImportFromStartupParameters(source);
    EXPECT_EQ(importer.m_saHtmlExtensions, (std::vector<std::string>{"htm"}));
    EXPECT_TRUE(importer.m_aliases.IsEmpty());
}

TEST(StartupParmsConversion, AliasTextsKeepTheirRoles)
{
    CStartupParms parms;
    // The two addresses differ, so exchanging alias and reference in either direction would be
    // seen. Export is checked by itself first, as a swap made in both directions would cancel out
    // in the round trip.
    parms.m_aliases.Add(CAlias("http://alias.example.com/", "http://www.example.com/"));
    TStartupParameters exported;
    parms.ExportToStartupParameters(exported);
    ASSERT_EQ(exported.aliases.size(), 1u);
    EXPECT_EQ(exported.aliases[0].alias, "http://alias.example.com/");
    EXPECT_EQ(exported.aliases[0].reference, "http://www.example.com/");

    CStartupParms back;
    back.ImportFromStartupParameters(exported);
    ASSERT_EQ(back.m_aliases.GetSize(), 1u);
    EXPECT_EQ(back.m_aliases[0].m_sAlias, "http://alias.example.com/");
    EXPECT_EQ(back.m_aliases[0].m_sReference, "http://www.example.com/");
}
