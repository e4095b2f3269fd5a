/*
 * Checks how the engine's parameter record is read from and written to archives, over signature
 * layouts 1 to 8 and data without a signature. archiveOf() lays out the bytes for a chosen layout,
 * and expectedLoad() gives the record that loading them must produce, so both must change together
 * when a layout gains a field. The tests pass these bytes through loadObject and storeObject and
 * compare whole records or whole byte strings. Two things vary independently of each other: the
 * layout digit in the signature and the file version set by ScopedFileVersion, which decides
 * whether the author-report switches are present.
 */
#include <gtest/gtest.h>

#include "ArchiveBytes.h"
#include "ParameterPassword.h"
#include "StartupParms.h"
#include "StartupParmsFixture.h"
#include "TestEnvironment.h"
#include "framework/ArchiveException.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using records_test::ByteBuilder;
using records_test::Bytes;
using records_test::loadObject;
using records_test::ScopedFileVersion;
using records_test::storeObject;

namespace {

// Stands in the layout column for data without a signature. Being below every layout number, it
// also fails each "layout >= n" test, so no later field is added.
constexpr int kUnsigned = 0;

// How archiveOf() writes the proxy and FTP passwords. Realm passwords are not affected by it.
enum class PasswordForm { clear, encrypted };

std::string passwordText(const std::string& password, PasswordForm form)
{
    // The encrypted form comes from the same function the program offers, so expected archives
    // hold real encrypted text and not a copied sample.
    if (form == PasswordForm::clear)
        return password;
    std::string text;
    EXPECT_TRUE(EncryptParameterPassword(password, text));
    return text;
}

// Declared ahead because archiveOf() calls it before its definition.
void appendRealms(ByteBuilder& b, const CRealmArray& realms);

// The archive of a record as the layout of one version lays it out, built field by field
// independently of the serialiser. layout 0 is data without a signature block.
// quintor, when given, replaces the Quintor entries' bytes.
Bytes archiveOf(const CStartupParms& p, int layout, bool authorSwitches, PasswordForm form,
                const std::optional<Bytes>& quintor = std::nullopt)
{
    ByteBuilder b;
    // The block is 21 bytes: 16 characters of text, one layout digit, a zero byte and "XXX". The
    // zero byte is added as a string of length 1, since a plain literal would end at it. One digit
    // means that this works for layouts up to 9.
    if (layout != kUnsigned)
        b.raw("VARLO PARM 2.0.0" + std::to_string(layout)).raw(std::string(1, '\0')).raw("XXX");
    // From here to the HTML report location the fields are the same in every layout. The order is
    // the format: there are no tags, so a field moved or left out shifts everything after it.
    b.i32(p.m_nHomePageType).text(p.m_sStartURI).text(p.m_sDefaultPage).text(p.m_sSiteRoot).text(p.m_sInternetRoot);
    b.i32(p.m_nAgent).i32(p.m_bFullScan).i32(p.m_bCaseSensitive).i32(p.m_bSlashSensitive).i32(p.m_bSpareSwitch);
    b.i32(p.m_bSmartRescan).i32(p.m_nLevelLimit);
    b.text(p.m_sProxyAddress).text(p.m_sProxyExceptions).text(p.m_sProxyUserName);
    b.text(passwordText(p.m_sProxyPassword, form));
    b.text(p.m_sFtpServer).text(p.m_sFtpUserName).text(passwordText(p.m_sFtpPassword, form));
    b.i32(p.m_nTaskId).i32(p.m_nThreads).i32(p.m_bCheckExternalLinks).i32(p.m_bUrlMining).i32(p.m_bReadImageData);
    b.i32(p.m_bScanForViruses).i32(p.m_bParseOrphans).i32(p.m_bParseWordDocs);
    b.i32(p.m_bDisplayBrokenInternal).i32(p.m_bDisplayBrokenExternal).i32(p.m_bDisplayPagesWithBroken);
    b.i32(p.m_bDisplayOrphans).i32(p.m_bDisplayViruses).i32(p.m_bDisplayMovedPages).i32(p.m_bDisplaySlowPages);
    b.i32(p.m_bDisplayAssertions).i32(p.m_nSlowThreshold).i32(p.m_bViewHtmlViaFtp).i32(p.m_bHonorRobots);
    b.i32(p.m_nLotusFlags).i32(p.m_bGenerateHtmlReport).text(p.m_sHtmlReportLocation);
    // Depends on the file version and not on the layout: layout 8 is written with these three
    // switches at version 8 and without them at version 6.
    if (authorSwitches)
        b.i32(p.m_bStandardReport).i32(p.m_bPerAuthorReport).i32(p.m_bSendToAuthors);
    // Each layout adds its fields after those of the one before, so layout 5 holds the blocks for
    // 2, 3, 4 and 5 and none of the later ones.
    if (layout >= 2)
        b.i32(p.m_bUseRecovery).i32(p.m_nRecoveryFrequency).text(p.m_sRecoveryFile);
    if (layout >= 3)
        b.text(p.m_sSessionIds);
    if (layout >= 4)
        b.text(p.m_sRules);
    if (layout >= 5)
        b.i32(p.m_bSaveSiteMap).text(p.m_sSiteMapFile);
    // The replacement stands for the entry count as well as the entries, which lets a test write
    // counts that do not match the data. It is ignored below layout 6.
    if (layout >= 6 && quintor) {
        b.raw(*quintor);
    } else if (layout >= 6) {
        // An entry is its key, the number of its pairs and then the pairs. Layout 6 stores a path
        // alone; from layout 7 on each path is followed by its method.
        b.i32(static_cast<std::int32_t>(p.m_quintorEntries.size()));
        for (const auto& [key, entry] : p.m_quintorEntries) {
            b.text(entry.key()).i32(static_cast<std::int32_t>(entry.paths().size()));
            for (const TQuintorPath& pair : entry.paths()) {
                b.text(pair.path);
                if (layout >= 7)
                    b.text(pair.method);
            }
        }
    }
    if (layout >= 8)
        b.i32(p.m_nProblemsPerPage);
    // The lists close the archive in every layout, after the fields that depend on it. Adding a
    // layout field below this point would break the reading of older data.
    b.list(p.m_saExcludePaths).list(p.m_saServerNames).list(p.m_saHtmlExtensions);
    appendRealms(b, p.m_realms);
    b.i32(static_cast<std::int32_t>(p.m_aliases.GetSize()));
    for (const CAlias& alias : p.m_aliases)
        b.text(alias.m_sAlias).text(alias.m_sReference);
    b.list(p.m_saSpareList1).list(p.m_saSpareList2);
    return b.bytes();
}

void appendRealms(ByteBuilder& b, const CRealmArray& realms)
{
    // Realm passwords keep their scrambled form of the realm list.
    CRealmArray copy = realms;
    // These bytes come from the realm list's own storing code, so a change of the realm form
    // reaches both sides of a byte comparison alike. The tests here do not pin that form down.
    b.raw(storeObject(copy));
}

// What loading archiveOf(full, layout, authorSwitches) must give: the defaults, and every
// field that layout holds taken from full.
CStartupParms expectedLoad(const CStartupParms& full, int layout, bool authorSwitches)
{
    // Starts from the defaults, so a field not copied below is expected at its default.
    // m_bIgnoreActionTag is one of them in every layout, as archiveOf() does not write it.
    CStartupParms e;
    e.m_nHomePageType = full.m_nHomePageType;
    e.m_sStartURI = full.m_sStartURI;
    e.m_sDefaultPage = full.m_sDefaultPage;
    e.m_sSiteRoot = full.m_sSiteRoot;
    e.m_sInternetRoot = full.m_sInternetRoot;
    e.m_nAgent = full.m_nAgent;
    e.m_bFullScan = full.m_bFullScan;
    e.m_bCaseSensitive = full.m_bCaseSensitive;
    e.m_bSlashSensitive = full.m_bSlashSensitive;
    e.m_bSpareSwitch = full.m_bSpareSwitch;
    e.m_bSmartRescan = full.m_bSmartRescan;
    e.m_nLevelLimit = full.m_nLevelLimit;
    e.m_sProxyAddress = full.m_sProxyAddress;
    e.m_sProxyExceptions = full.m_sProxyExceptions;
    e.m_sProxyUserName = full.m_sProxyUserName;
    e.m_sProxyPassword = full.m_sProxyPassword;
    e.m_sFtpServer = full.m_sFtpServer;
    e.m_sFtpUserName = full.m_sFtpUserName;
    e.m_sFtpPassword = full.m_sFtpPassword;
    e.m_nTaskId = full.m_nTaskId;
    e.m_nThreads = full.m_nThreads;
    e.m_bCheckExternalLinks = full.m_bCheckExternalLinks;
    e.m_bUrlMining = full.m_bUrlMining;
    e.m_bReadImageData = full.m_bReadImageData;
    e.m_bScanForViruses = full.m_bScanForViruses;
    e.m_bParseOrphans = full.m_bParseOrphans;
    e.m_bParseWordDocs = full.m_bParseWordDocs;
    e.m_bDisplayBrokenInternal = full.m_bDisplayBrokenInternal;
    e.m_bDisplayBrokenExternal = full.m_bDisplayBrokenExternal;
    e.m_bDisplayPagesWithBroken = full.m_bDisplayPagesWithBroken;
    e.m_bDisplayOrphans = full.m_bDisplayOrphans;
    e.m_bDisplayViruses = full.m_bDisplayViruses;
    e.m_bDisplayMovedPages = full.m_bDisplayMovedPages;
    e.m_bDisplaySlowPages = full.m_bDisplaySlowPages;
    e.m_bDisplayAssertions = full.m_bDisplayAssertions;
    e.m_nSlowThreshold = full.m_nSlowThreshold;
    e.m_bViewHtmlViaFtp = full.m_bViewHtmlViaFtp;
    e.m_bHonorRobots = full.m_bHonorRobots;
    e.m_nLotusFlags = full.m_nLotusFlags;
    e.m_bGenerateHtmlReport = full.m_bGenerateHtmlReport;
    e.m_sHtmlReportLocation = full.m_sHtmlReportLocation;
    if (authorSwitches) {
        e.m_bStandardReport = full.m_bStandardReport;
        e.m_bPerAuthorReport = full.m_bPerAuthorReport;
        e.m_bSendToAuthors = full.m_bSendToAuthors;
    }
    if (layout >= 2) {
        e.m_bUseRecovery = full.m_bUseRecovery;
        e.m_nRecoveryFrequency = full.m_nRecoveryFrequency;
        e.m_sRecoveryFile = full.m_sRecoveryFile;
    }
    if (layout >= 3)
        e.m_sSessionIds = full.m_sSessionIds;
    if (layout >= 4)
        e.m_sRules = full.m_sRules;
    if (layout >= 5) {
        e.m_bSaveSiteMap = full.m_bSaveSiteMap;
        e.m_sSiteMapFile = full.m_sSiteMapFile;
    }
    if (layout >= 6) {
        e.m_quintorEntries = full.m_quintorEntries;
        // Layout 6 has no methods in its data, so each pair is expected with "get", whatever the
        // full record holds: {"/a", "post"} comes back as {"/a", "get"}.
        if (layout == 6)
            for (auto& [key, entry] : e.m_quintorEntries) {
                std::vector<TQuintorPath> pairs = entry.paths();
                for (TQuintorPath& pair : pairs)
                    pair.method = "get";
                entry.setPaths(pairs);
            }
    }
    if (layout >= 8)
        e.m_nProblemsPerPage = full.m_nProblemsPerPage;
    e.m_saExcludePaths = full.m_saExcludePaths;
    e.m_saServerNames = full.m_saServerNames;
    e.m_saHtmlExtensions = full.m_saHtmlExtensions;
    e.m_realms = full.m_realms;
    e.m_aliases = full.m_aliases;
    e.m_saSpareList1 = full.m_saSpareList1;
    e.m_saSpareList2 = full.m_saSpareList2;
    return e;
}

CStartupParms filledRecord()
{
    CStartupParms p;
    startparms_test::FillEveryField(p);
    return p;
}

bool contains(const Bytes& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

class StartupParmsArchiveTest : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment m_env;
    // The file version for tests that set no other. A test needing an older one declares a second
    // ScopedFileVersion in a narrower scope.
    ScopedFileVersion m_version{8};
};

}  // namespace

TEST_F(StartupParmsArchiveTest, GoldenArchivesOfEveryVersionLoadIntoTheExpectedRecord)
{
    const CStartupParms full = filledRecord();
    // Layout 8 appears with file versions 8, 7 and 6 to find the border for the author switches:
    // present at 7, absent at 6. Unsigned data lacks them even at version 8.
    const struct {
        int layout;
        int fileVersion;
        bool authorSwitches;
    } cases[] = {
        {kUnsigned, 8, false},  // unsigned data never holds the author-report switches
        {kUnsigned, 6, false},
        {1, 8, true}, {1, 6, false}, {2, 8, true}, {3, 8, true}, {4, 8, true},
        {5, 8, true}, {6, 8, true},  {7, 8, true}, {8, 8, true}, {8, 7, true}, {8, 6, false},
    };
    for (const auto& c : cases) {
        for (PasswordForm form : {PasswordForm::clear, PasswordForm::encrypted}) {
            SCOPED_TRACE("layout " + std::to_string(c.layout) + ", file version " + std::to_string(c.fileVersion) +
                         (form == PasswordForm::clear ? ", clear passwords" : ", encrypted passwords"));
            const ScopedFileVersion version(c.fileVersion);
            const Bytes data = archiveOf(full, c.layout, c.authorSwitches, form);
            // Loads over a filled record and not an empty one, so that fields the layout lacks
            // must be set back to their defaults. With layout 1, for instance, the old recovery
            // file and rules may not remain.
            CStartupParms loaded = filledRecord();
            EXPECT_EQ(loadObject(data, loaded), 0u);
            startparms_test::ExpectSameParms(expectedLoad(full, c.layout, c.authorSwitches), loaded);
        }
    }
}

TEST_F(StartupParmsArchiveTest, ClearPasswordsLoadAsStoredWhateverTheyLookLike)
{
    // Clear passwords that look like the encrypted form's marker are still clear passwords.
    const char* const passwords[][2] = {
        {"VARLO_EP", "VARLO_EPnot hex"}, {"VARLO_EPzzz", "plain"}, {"", "VARLO_EP0"}, {"p\xC3\xA4ss word", ""}};
    // Each row gives the proxy password first and the FTP password second, so the marker text and
    // the empty text are tried in both places.
    for (const auto& pair : passwords) {
        CStartupParms source = filledRecord();
        source.m_sProxyPassword = pair[0];
        source.m_sFtpPassword = pair[1];
        SCOPED_TRACE(std::string(pair[0]) + " / " + pair[1]);
        CStartupParms loaded;
        EXPECT_EQ(loadObject(archiveOf(source, 8, true, PasswordForm::clear), loaded), 0u);
        EXPECT_EQ(loaded.m_sProxyPassword, pair[0]);
        EXPECT_EQ(loaded.m_sFtpPassword, pair[1]);
        // Written again, they are encrypted and read back the same.
        CStartupParms back;
        loadObject(storeObject(loaded), back);
        EXPECT_EQ(back.m_sProxyPassword, pair[0]);
        EXPECT_EQ(back.m_sFtpPassword, pair[1]);
    }
}

TEST_F(StartupParmsArchiveTest, WritingProducesTheNewestLayoutWithEncryptedPasswords)
{
    CStartupParms full = filledRecord();
    const Bytes stored = storeObject(full);
    // A whole-archive comparison, which relies on the encryption giving the same text for the same
    // password each time.
    EXPECT_EQ(stored, archiveOf(full, 8, true, PasswordForm::encrypted));
    // The zero byte is appended as a character, because inside the literal it would cut the text
    // short. The result is the 21-byte block that archiveOf() writes for layout 8.
    const std::string block = std::string("VARLO PARM 2.0.08") + '\0' + "XXX";
    EXPECT_TRUE(std::equal(block.begin(), block.end(), stored.begin()));
    EXPECT_FALSE(contains(stored, full.m_sProxyPassword));
    EXPECT_FALSE(contains(stored, full.m_sFtpPassword));

    // Older site-map versions get the same signed layout without the author switches, which
    // their readers skip.
    const ScopedFileVersion version(6);
    const Bytes old = storeObject(full);
    EXPECT_EQ(old, archiveOf(full, 8, false, PasswordForm::encrypted));
    CStartupParms loaded;
    loadObject(old, loaded);
    startparms_test::ExpectSameParms(expectedLoad(full, 8, false), loaded);
}

TEST_F(StartupParmsArchiveTest, RoundTripKeepsEverythingButTheActionTagSwitch)
{
    // Loads defaults over a filled record, the direction in which a member skipped by loading
    // would keep its old value. The spare lists are emptied first, so this check says nothing
    // about how loading treats entries already in them.
    CStartupParms defaults;
    CStartupParms loaded = filledRecord();
    loaded.m_saSpareList1.clear();
    loaded.m_saSpareList2.clear();
    loadObject(storeObject(defaults), loaded);
    startparms_test::ExpectSameParms(defaults, loaded);

    CStartupParms full = filledRecord();
    // The switch must be on beforehand, or its loss in the archive could not be seen.
    ASSERT_EQ(full.m_bIgnoreActionTag, 1);
    CStartupParms back;
    loadObject(storeObject(full), back);
    CStartupParms expected = full;
    expected.m_bIgnoreActionTag = 0;
    startparms_test::ExpectSameParms(expected, back);
}

TEST_F(StartupParmsArchiveTest, PathsOnlyQuintorEntriesGetTheGetMethodAndAreWrittenWithIt)
{
    CStartupParms source;
    TQuintorEntry entry("page.asp");
    // Both methods are "post" on purpose: layout 6 drops them, so the "get" found after loading
    // can only have been filled in by the loader.
    entry.setPaths({{"/a", "post"}, {"/b", "post"}});
    source.m_quintorEntries["page.asp"] = entry;

    CStartupParms loaded;
    loadObject(archiveOf(source, 6, true, PasswordForm::clear), loaded);
    ASSERT_EQ(loaded.m_quintorEntries.size(), 1u);
    const TQuintorEntry& read = loaded.m_quintorEntries.at("page.asp");
    EXPECT_EQ(read.key(), "page.asp");
    EXPECT_EQ(read.paths(), (std::vector<TQuintorPath>{{"/a", "get"}, {"/b", "get"}}));

    // Storing uses the newest layout, which has a method for each path, so the filled-in "get" is
    // now part of the data and must come back unchanged.
    CStartupParms again;
    loadObject(storeObject(loaded), again);
    EXPECT_EQ(again.m_quintorEntries, loaded.m_quintorEntries);
}

TEST_F(StartupParmsArchiveTest, AQuintorKeyMetTwiceKeepsTheLaterPairs)
{
    CStartupParms base;
    // Two entries with the same key, the first with two pairs and the second with one. The later
    // entry replaces the earlier, so one pair is left and not three.
    const Bytes twice = ByteBuilder()
                            .i32(2)
                            .text("k").i32(2).text("/1").text("get").text("/2").text("get")
                            .text("k").i32(1).text("/3").text("post");
    CStartupParms loaded;
    loadObject(archiveOf(base, 7, true, PasswordForm::clear, twice), loaded);
    ASSERT_EQ(loaded.m_quintorEntries.size(), 1u);
    EXPECT_EQ(loaded.m_quintorEntries.at("k").key(), "k");
    EXPECT_EQ(loaded.m_quintorEntries.at("k").paths(), (std::vector<TQuintorPath>{{"/3", "post"}}));
}

TEST_F(StartupParmsArchiveTest, TruncatedOrCorruptDataRestoresTheDefaultsAndRaises)
{
    CStartupParms full = filledRecord();
    const Bytes good = storeObject(full);
    // Field 20 (the task identifier) follows the FTP password.
    const Bytes taskAndThreads = ByteBuilder().i32(full.m_nTaskId).i32(full.m_nThreads);
    const auto field20 = std::search(good.begin(), good.end(), taskAndThreads.begin(), taskAndThreads.end());
    ASSERT_NE(field20, good.end());
    // Inside the signature, inside field 20 and at two places among the lists at the end.
    const std::size_t cuts[] = {10, static_cast<std::size_t>(field20 - good.begin()) + 2, good.size() - 200,
                                good.size() - 3};
    for (std::size_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(good.size()));
        const Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        CStartupParms loaded = filledRecord();
        EXPECT_THROW(loadObject(truncated, loaded), CArchiveException);
        // Everything already read before the cut must be given up again. The spare lists are the
        // exception: they are expected as they stood in the record before loading, and not at
        // their defaults.
        CStartupParms expected;
        expected.m_saSpareList1 = full.m_saSpareList1;
        expected.m_saSpareList2 = full.m_saSpareList2;
        startparms_test::ExpectSameParms(expected, loaded);
    }

    // Quintor counts that are negative or exceed the data are errors as well.
    CStartupParms empty;
    // Four bad counts: -1 and 0x7FFFFFFF entries, then one entry "k" with -2 and with 1000000
    // pairs. The remaining fields still follow, so the loader meets a bad count with data behind
    // it and not simply the end of the data.
    for (const Bytes& quintor : {ByteBuilder().i32(-1).bytes(), ByteBuilder().i32(0x7FFFFFFF).bytes(),
                                 ByteBuilder().i32(1).text("k").i32(-2).bytes(),
                                 ByteBuilder().i32(1).text("k").i32(1000000).bytes()}) {
        CStartupParms loaded;
        EXPECT_THROW(loadObject(archiveOf(empty, 8, true, PasswordForm::clear, quintor), loaded), CArchiveException);
    }
}
