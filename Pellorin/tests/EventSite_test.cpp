/*
 * Checks how scan settings are packed into an event's byte block and read back, in the current
 * format and in the older layouts 1, 4, 5 and 6. CEventSite stores and loads CStartupParms
 * directly, while COldEventSite loads a CSiteInfoVersion4 that ConvertToStartupParms then turns
 * into CStartupParms. Settings are compared as a whole through their archive bytes. The site map
 * version is process-wide state, so the tests also check that loading leaves it as it was.
 */
#include "ArchiveTestHelpers.h"
#include "EventTestSupport.h"
#include "HelperSwitches.h"
#include "OldEventBlock.h"
#include "OldScheduleInfo.h"
#include "SiteInfoVersion4.h"
#include "StartupParms.h"

#include <gtest/gtest.h>

namespace {

using eventtest::oldBlock;
using testsupport::Bytes;

[[maybe_unused]] ::testing::Environment* const g_store = testsupport::isolateWholeProgram();

// The scope fixes the version during the write, so two results can be compared whatever version
// the process has at the time.
Bytes archiveOf(CStartupParms& parms)
{
    SiteMapVersionScope current(kCurrentSiteMapVersion);
    return testsupport::Stored(parms);
}

// The commas in "/tmp,x/" and "pa,ss" would split these values if the archive separated by commas
// without escaping.
CStartupParms sampleParms()
{
    CStartupParms parms;
    parms.m_sStartURI = "http://127.0.0.1:8080/";
    parms.m_nLevelLimit = 42;
    parms.m_saExcludePaths = {"/private/", "/tmp,x/"};
    parms.m_realms.Add(CRealm("zone", "user", "pa,ss"));
    parms.m_sFtpPassword = "ftp secret";
    return parms;
}

TEST(EventSite, StoreGivesTheHeaderAndTheArchiveAndLoadsBack)
{
    CStartupParms defaults;
    CEventSite site;
    ASSERT_TRUE(site.StoreSettings(defaults));
    const Bytes header = {0x56, 0x54, 0x53, 0x46, 0x08, 0x00, 0x00, 0x00};
    // Asserted first, because begin() + 8 needs a block of at least eight bytes.
    ASSERT_GT(site.m_data.size(), header.size());
    EXPECT_EQ(testsupport::Prefix(site.m_data, 8), header);
    EXPECT_EQ(Bytes(site.m_data.begin() + 8, site.m_data.end()), archiveOf(defaults));

    CStartupParms sample = sampleParms();
    ASSERT_TRUE(site.StoreSettings(sample));
    CStartupParms loaded;
    EXPECT_EQ(site.LoadSettings(loaded), BlockLoad::Loaded);
    EXPECT_EQ(archiveOf(loaded), archiveOf(sample));
    // Two archives would still be equal if both had lost the password, so this value is read
    // directly.
    EXPECT_EQ(loaded.m_realms[0].m_sPassword, "pa,ss");

    // A second store replaces the block completely, also when it is shorter.
    ASSERT_TRUE(site.StoreSettings(defaults));
    EXPECT_EQ(Bytes(site.m_data.begin() + 8, site.m_data.end()), archiveOf(defaults));
}

TEST(EventSite, BlocksAreWrittenAndReadInTheCurrentLayoutWhateverTheProcessVersion)
{
    CStartupParms sample = sampleParms();
    CEventSite current;
    ASSERT_TRUE(current.StoreSettings(sample));
    const int before = GetSiteMapFileVersion();
    // Version 6 is in force for both the store and the load. The block must still equal the one
    // made before, and the load must hand back 6, not the current version.
    SetSiteMapFileVersion(6);
    CEventSite whileOld;
    ASSERT_TRUE(whileOld.StoreSettings(sample));
    CStartupParms loaded;
    EXPECT_EQ(whileOld.LoadSettings(loaded), BlockLoad::Loaded);
    EXPECT_EQ(GetSiteMapFileVersion(), 6);
    // The version is global, so it is put back for the tests that follow.
    SetSiteMapFileVersion(before);
    EXPECT_EQ(whileOld.m_data, current.m_data);
    EXPECT_EQ(archiveOf(loaded), archiveOf(sample));
}

TEST(EventSite, EmptyForeignOrCorruptBlocksChangeNothing)
{
    const int version = GetSiteMapFileVersion();
    CStartupParms sample = sampleParms();
    CEventSite good;
    ASSERT_TRUE(good.StoreSettings(sample));

    Bytes foreign = good.m_data;
    // One changed header byte is enough for a refusal, even with the archive behind it intact.
    foreign[3] = 'X';
    const struct {
        const char* what;
        Bytes data;
        BlockLoad expected;
    } cases[] = {
        {"empty", {}, BlockLoad::Empty},
        {"another header", foreign, BlockLoad::Refused},
        {"shorter than the header", testsupport::Prefix(good.m_data, 6), BlockLoad::Refused},
        {"only the header", testsupport::Prefix(good.m_data, 8), BlockLoad::Refused},
        {"cut archive", testsupport::Prefix(good.m_data, good.m_data.size() / 2), BlockLoad::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CEventSite site;
        site.m_data = c.data;
        CStartupParms target;
        // The target gets values of its own, so a load that reset it before refusing the block
        // would show in the archive comparison.
        target.m_sStartURI = "http://kept.example/";
        target.m_nLevelLimit = 7;
        const Bytes before = archiveOf(target);
        EXPECT_EQ(site.LoadSettings(target), c.expected);
        EXPECT_EQ(archiveOf(target), before);
        EXPECT_EQ(GetSiteMapFileVersion(), version);
    }
}

// Blocks of versions 1 and 4 carry one set of values, 5 and 6 another, such as a level limit of
// 1234 against 777. Reading one group by the rules of the other would therefore show.
TEST(OldEventSite, LayoutsOfEachVersionConvertToScanParameters)
{
    const int processVersion = GetSiteMapFileVersion();
    for (std::uint32_t version : {1u, 4u, 5u, 6u}) {
        SCOPED_TRACE(version);
        COldEventSite site;
        site.m_data = oldBlock(version);
        CSiteInfoVersion4 old;
        old.m_nLevelLimit = -3;  // reset before the read
        ASSERT_EQ(site.LoadSettings(old), BlockLoad::Loaded);
        EXPECT_EQ(GetSiteMapFileVersion(), processVersion);

        CStartupParms parms;
        // Filled beforehand because conversion must overwrite these even when the layout lacks
        // them: for versions 1 and 4 they have to end up empty, not "replaced".
        parms.m_saServerNames = {"replaced"};
        parms.m_sFtpPassword = "replaced";
        old.ConvertToStartupParms(parms);
        EXPECT_EQ(parms.m_sStartURI, "http://old.example/");
        EXPECT_EQ(parms.m_sSiteRoot, "http://old.example/");
        EXPECT_EQ(parms.m_bCaseSensitive, 1);
        ASSERT_EQ(parms.m_realms.GetSize(), 1u);
        EXPECT_EQ(parms.m_realms[0].m_sPassword, "old pass");
        if (version == 1 || version == 4) {
            EXPECT_EQ(parms.m_nLevelLimit, 1234);
            EXPECT_EQ(parms.m_nSlowThreshold, 30);
            EXPECT_EQ(parms.m_nAgent, 2);
            EXPECT_EQ(parms.m_nHomePageType, 1);
            EXPECT_EQ(parms.m_sDefaultPage, "index.htm");
            EXPECT_EQ(parms.m_bDisplayBrokenExternal, 0);
            // Fields these layouts lack keep their defaults.
            EXPECT_EQ(parms.m_bFullScan, 1);
            EXPECT_EQ(parms.m_bDisplayAssertions, 1);
            EXPECT_EQ(parms.m_sInternetRoot, "");
            EXPECT_TRUE(parms.m_saServerNames.empty());
            EXPECT_EQ(parms.m_sFtpPassword, "");
            // Version 4 adds the Lotus flags, excluded paths, aliases and second spare list to
            // what version 1 gives; without them the results are 0 or empty.
            EXPECT_EQ(parms.m_nLotusFlags, version == 4 ? 3 : 0);
            EXPECT_EQ(parms.m_saExcludePaths, version == 4 ? std::vector<std::string>{"/old-exclude/"}
                                                           : std::vector<std::string>{});
            EXPECT_EQ(parms.m_aliases.GetSize(), version == 4 ? 1u : 0u);
            EXPECT_EQ(parms.m_saSpareList2, version == 4 ? std::vector<std::string>{"spare two"}
                                                         : std::vector<std::string>{});
        } else {
            EXPECT_EQ(parms.m_nLevelLimit, 777);
            EXPECT_EQ(parms.m_nSlowThreshold, 45);
            EXPECT_EQ(parms.m_nAgent, 3);
            EXPECT_EQ(parms.m_bFullScan, 0);
            EXPECT_EQ(parms.m_sDefaultPage, "default.htm");
            EXPECT_EQ(parms.m_sInternetRoot, "/srv/www/");
            EXPECT_EQ(parms.m_nLotusFlags, 5);
            EXPECT_EQ(parms.m_bDisplayBrokenExternal, 0);
            EXPECT_EQ(parms.m_bDisplayBrokenInternal, 1);
            EXPECT_EQ(parms.m_bDisplayAssertions, 0);
            EXPECT_EQ(parms.m_saExcludePaths, (std::vector<std::string>{"/old-exclude/", "/second/"}));
            EXPECT_EQ(parms.m_saServerNames, (std::vector<std::string>{"old.example", "www.old.example"}));
            EXPECT_EQ(parms.m_saSpareList1, std::vector<std::string>{"spare one"});
            ASSERT_EQ(parms.m_aliases.GetSize(), 1u);
            EXPECT_EQ(parms.m_aliases[0].m_sReference, "http://127.0.0.1/real/");
            EXPECT_EQ(parms.m_sFtpServer, "ftp.old.example");
            EXPECT_EQ(parms.m_sFtpUserName, "ftpuser");
            EXPECT_EQ(parms.m_sFtpPassword, "ftp pass");
            // The one difference checked between versions 5 and 6.
            EXPECT_EQ(parms.m_bSlashSensitive, version == 6 ? 1 : 0);
        }
    }
}

TEST(OldEventSite, ShortOrCutBlocksLeaveTheSettings)
{
    const int processVersion = GetSiteMapFileVersion();
    const Bytes full = oldBlock(6);
    // The casts give the braced list a single element type, which a range-based for needs. The
    // last length drops just one byte, and even that must be refused.
    for (std::size_t length : {std::size_t{0}, std::size_t{5}, std::size_t{8}, full.size() / 2, full.size() - 1}) {
        SCOPED_TRACE(length);
        COldEventSite site;
        site.m_data = testsupport::Prefix(full, length);
        CSiteInfoVersion4 old;
        old.m_nLevelLimit = -3;
        EXPECT_EQ(site.LoadSettings(old), length == 0 ? BlockLoad::Empty : BlockLoad::Refused);
        // A successful load resets this field, so a remaining -3 shows that a refused block did
        // not touch it.
        EXPECT_EQ(old.m_nLevelLimit, -3);
        EXPECT_EQ(GetSiteMapFileVersion(), processVersion);
    }
}

}  // namespace
