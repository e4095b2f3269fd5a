/*
 * Pins what a CStartupParms holds when new, after SetDefaults, after copying, and after
 * DeriveHomePageType has worked out some fields from others. The reset and copy tests fill a
 * record with FillEveryField, act on it and compare it with an expected record through
 * ExpectSameParms, so they prove no more than those two helpers cover. The getter and derive tests
 * run tables instead, with a new record for each row so that nothing carries over. The first test
 * names members one by one, so a new field needs its own line there.
 */
#include <gtest/gtest.h>

#include "StartupParms.h"
#include "StartupParmsFixture.h"

#include <cstdint>
#include <string>
#include <vector>

using startparms_test::ExpectSameParms;
using startparms_test::FillEveryField;

TEST(StartupParmsDefaults, NewRecordHoldsTheDefaults)
{
    const CStartupParms p;
    // The defaults that are neither 0 nor 1 are checked singly; the table below takes the flags
    // and numbers that start at 1 or 0.
    EXPECT_EQ(p.m_nHomePageType, -1);
    EXPECT_EQ(p.m_sStartURI, "http://");
    EXPECT_EQ(p.m_nThreads, 8);
    EXPECT_EQ(p.m_nLevelLimit, -1);
    EXPECT_EQ(p.m_nSlowThreshold, 30);
    EXPECT_EQ(p.m_nProblemsPerPage, 50);
    const struct {
        const char* name;
        int value;
        int expected;
    } ints[] = {
        {"m_bFullScan", p.m_bFullScan, 1},
        {"m_bSpareSwitch", p.m_bSpareSwitch, 1},
        {"m_bCheckExternalLinks", p.m_bCheckExternalLinks, 1},
        {"m_bUrlMining", p.m_bUrlMining, 1},
        {"m_bHonorRobots", p.m_bHonorRobots, 1},
        {"m_bDisplayBrokenInternal", p.m_bDisplayBrokenInternal, 1},
        {"m_bDisplayBrokenExternal", p.m_bDisplayBrokenExternal, 1},
        {"m_bDisplayPagesWithBroken", p.m_bDisplayPagesWithBroken, 1},
        {"m_bDisplayOrphans", p.m_bDisplayOrphans, 1},
        {"m_bDisplayViruses", p.m_bDisplayViruses, 1},
        {"m_bDisplayMovedPages", p.m_bDisplayMovedPages, 1},
        {"m_bDisplaySlowPages", p.m_bDisplaySlowPages, 1},
        {"m_bDisplayAssertions", p.m_bDisplayAssertions, 1},
        {"m_nAgent", p.m_nAgent, 0},
        {"m_bCaseSensitive", p.m_bCaseSensitive, 0},
        {"m_bSlashSensitive", p.m_bSlashSensitive, 0},
        {"m_bSmartRescan", p.m_bSmartRescan, 0},
        {"m_nTaskId", p.m_nTaskId, 0},
        {"m_bReadImageData", p.m_bReadImageData, 0},
        {"m_bScanForViruses", p.m_bScanForViruses, 0},
        {"m_bParseOrphans", p.m_bParseOrphans, 0},
        {"m_bParseWordDocs", p.m_bParseWordDocs, 0},
        {"m_bIgnoreActionTag", p.m_bIgnoreActionTag, 0},
        {"m_bViewHtmlViaFtp", p.m_bViewHtmlViaFtp, 0},
        {"m_nLotusFlags", p.m_nLotusFlags, 0},
        {"m_bGenerateHtmlReport", p.m_bGenerateHtmlReport, 0},
        {"m_bStandardReport", p.m_bStandardReport, 0},
        {"m_bPerAuthorReport", p.m_bPerAuthorReport, 0},
        {"m_bSendToAuthors", p.m_bSendToAuthors, 0},
        {"m_bUseRecovery", p.m_bUseRecovery, 0},
        {"m_nRecoveryFrequency", p.m_nRecoveryFrequency, 0},
        {"m_bSaveSiteMap", p.m_bSaveSiteMap, 0},
    };
    // EXPECT_EQ carries on after a failure, so one run reports each wrong field. The name is
    // needed because all rows fail at the same source line.
    for (const auto& c : ints)
        EXPECT_EQ(c.value, c.expected) << c.name;
    // Pointers keep the loop from copying the texts. A failure prints the text that was found, not
    // the name of the field that held it.
    for (const std::string* text : {&p.m_sDefaultPage, &p.m_sSiteRoot, &p.m_sInternetRoot, &p.m_sProxyAddress,
                                    &p.m_sProxyExceptions, &p.m_sProxyUserName, &p.m_sProxyPassword, &p.m_sFtpServer,
                                    &p.m_sFtpUserName, &p.m_sFtpPassword, &p.m_sHtmlReportLocation, &p.m_sRecoveryFile,
                                    &p.m_sSessionIds, &p.m_sRules, &p.m_sSiteMapFile})
        EXPECT_TRUE(text->empty()) << *text;
    // The braced list compiles only while these members share one type; a list of another type
    // needs its own check.
    for (const auto* list : {&p.m_saExcludePaths, &p.m_saServerNames, &p.m_saHtmlExtensions, &p.m_saSpareList1,
                             &p.m_saSpareList2})
        EXPECT_TRUE(list->empty());
    EXPECT_TRUE(p.m_realms.IsEmpty());
    EXPECT_TRUE(p.m_aliases.IsEmpty());
    EXPECT_TRUE(p.m_quintorEntries.empty());
}

TEST(StartupParmsDefaults, SetDefaultsRestoresEverythingButTheSpareLists)
{
    CStartupParms p;
    FillEveryField(p);
    p.SetDefaults();

    CStartupParms expected;
    // These literals must match what FillEveryField puts into the spare lists. All else in the
    // expected record is a plain default, so the test fails both when SetDefaults misses another
    // field and when it empties the spare lists.
    expected.m_saSpareList1 = {"spare one"};
    expected.m_saSpareList2 = {"spare two", "spare three"};
    ExpectSameParms(expected, p);
}

TEST(StartupParmsCopy, CopiesEveryMember)
{
    CStartupParms source;
    FillEveryField(source);

    const CStartupParms constructed(source);
    ExpectSameParms(source, constructed);

    CStartupParms assigned;
    // The target starts with an entry and a list item of its own, so an assignment that merged
    // instead of replacing would leave "/stale" behind and differ from the source.
    assigned.m_quintorEntries.emplace("/stale", TQuintorEntry("/stale"));
    assigned.m_saSpareList1 = {"stale"};
    assigned = source;
    ExpectSameParms(source, assigned);

    // The opposite direction: empty texts and lists must overwrite filled ones, which an
    // assignment that skipped empty members would fail.
    CStartupParms fromDefaults;
    FillEveryField(fromDefaults);
    fromDefaults = CStartupParms();
    ExpectSameParms(CStartupParms(), fromDefaults);
}

TEST(StartupParmsCopy, AssigningToItselfChangesNothing)
{
    CStartupParms p;
    FillEveryField(p);
    // Assigning through a reference is still a self-assignment, but avoids the warning some
    // compilers give for a plain p = p.
    CStartupParms& alias = p;
    p = alias;
    // The expected record is filled separately, since comparing p with itself would prove nothing.
    // This relies on FillEveryField giving the same values on each call.
    CStartupParms expected;
    FillEveryField(expected);
    ExpectSameParms(expected, p);
}

TEST(StartupParmsLotusFlags, EachGetterReadsItsOwnBit)
{
    using Getter = int (CStartupParms::*)() const;
    // The position in this table is the bit number the getter must read, from TreatOpenViewSame at
    // bit 0 to TreatOpenDocumentSame at bit 8, so the order of the entries matters.
    const Getter getters[] = {
        &CStartupParms::TreatOpenViewSame,       &CStartupParms::TreatOpenFormSame,
        &CStartupParms::TreatReadFormSame,       &CStartupParms::TreatCreateDocumentSame,
        &CStartupParms::TreatEditDocumentSame,   &CStartupParms::TreatSaveDocumentSame,
        &CStartupParms::TreatOpenDatabaseSame,   &CStartupParms::TreatOpenNavigatorSame,
        &CStartupParms::TreatOpenDocumentSame,
    };
    // 0x155 sets bits 0, 2, 4, 6 and 8 and 0x0AA sets bits 1, 3, 5 and 7, so two neighbouring
    // getters that were swapped would fail. 0x7E00 sets only bits 9 to 14, which no getter may
    // react to, and -1 sets every bit, so all nine return 1.
    const struct {
        int flags;
        unsigned expectedBits;  // bit n: getter n returns 1
    } cases[] = {
        {0, 0}, {0x100, 0x100}, {0x1FF, 0x1FF}, {0x155, 0x155}, {0x0AA, 0x0AA}, {0x7E00, 0}, {-1, 0x1FF},
    };
    for (const auto& c : cases) {
        CStartupParms p;
        p.m_nLotusFlags = c.flags;
        // The getters must return exactly 0 or 1, not the masked value: for flags 0x100 the getter
        // at index 8 has to give 1, not 256.
        for (unsigned bit = 0; bit < 9; ++bit)
            EXPECT_EQ((p.*getters[bit])(), static_cast<int>((c.expectedBits >> bit) & 1))
                << "flags " << c.flags << " bit " << bit;
    }
}

TEST(StartupParmsDerive, TypeAndSiteRootFromTheStartAddress)
{
    const struct {
        std::string start;
        int type;
        std::string siteRoot;
        std::string startAfter;
    } cases[] = {
        {"http://www.example.com/dir/page.html", 1, "http://www.example.com/", "http://www.example.com/dir/page.html"},
        {"https://www.example.com", 1, "https://www.example.com/", "https://www.example.com/"},
        {"C:\\work\\httpdocs\\index.html", 1, "C:\\work\\httpdocs\\index.html", "C:\\work\\httpdocs\\index.html"},
        {"ftp://ftp.example.com/pub/file.txt", 2, "ftp://ftp.example.com/pub/", "ftp://ftp.example.com/pub/file.txt"},
        {"/srv/www/site/index.html", 2, "/srv/www/site/", "/srv/www/site/index.html"},
        {"C:\\site\\index.html", 2, "C:\\site\\", "C:\\site\\index.html"},
        {"index.html", 2, "index.html", "index.html"},
        {"", 2, "", ""},
        {"/maps/site.vts", 3, "kept", "/maps/site.vts"},
        {"/maps/site.VTS", 2, "/maps/", "/maps/site.VTS"},
        {"HTTP://WWW.EXAMPLE.COM/", 2, "HTTP://WWW.EXAMPLE.COM/", "HTTP://WWW.EXAMPLE.COM/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        CStartupParms p;
        p.m_sStartURI = c.start;
        // The preset shows whether the site root was written at all: only the type 3 row expects
        // "kept" to survive, and the empty start address must replace it with an empty text.
        p.m_sSiteRoot = "kept";
        p.DeriveHomePageType();
        EXPECT_EQ(p.m_nHomePageType, c.type);
        EXPECT_EQ(p.m_sSiteRoot, c.siteRoot);
        EXPECT_EQ(p.m_sStartURI, c.startAfter);
    }
}

TEST(StartupParmsDerive, RecoveryAndFullScanFromFrequencyAndLevelLimit)
{
    // A frequency of -5 turns recovery on just as 250 does, so the test is for nonzero, not for
    // positive. A level limit of 0 switches the full scan off as 3 does; of these rows only -1
    // leaves it on.
    const struct {
        int frequency;
        int levelLimit;
        int useRecovery;
        int fullScan;
    } cases[] = {{250, -1, 1, 1}, {0, -1, 0, 1}, {0, 3, 0, 0}, {-5, 0, 1, 0}};
    for (const auto& c : cases) {
        CStartupParms p;
        p.m_sStartURI = "http://www.example.com/";
        p.m_nRecoveryFrequency = c.frequency;
        p.m_nLevelLimit = c.levelLimit;
        // Both flags start as the opposite of the expected value, so a derivation that left them
        // alone would fail. For the row {250, -1, 1, 1} they start at 0 and must become 1.
        p.m_bUseRecovery = 1 - c.useRecovery;
        p.m_bFullScan = 1 - c.fullScan;
        p.DeriveHomePageType();
        EXPECT_EQ(p.m_bUseRecovery, c.useRecovery) << c.frequency;
        EXPECT_EQ(p.m_bFullScan, c.fullScan) << c.levelLimit;
    }
}
