/*
 * Loads the older settings of a site from an archive and copies them into the current scan
 * parameters. The layouts carry no tags, so the order of the reads is the format: a value that is
 * not kept must still be read to bring the next one into place. The process-wide version selects a
 * short layout for 1 and 4 and a long one otherwise. Loading does not reset the object first, so
 * fields that a layout lacks keep the values they had.
 */
#include "SiteInfoVersion4.h"

#include "EventText.h"
#include "HelperSwitches.h"
#include "StartupParms.h"
#include "framework/Archive.h"

#include <cstdint>

FW_IMPLEMENT_SERIAL(CSiteInfoVersion4, CObject, 1)

namespace {

// Reads through a fixed 32-bit type, so the size taken from the archive does not depend on the
// size of int.
int readNumber(CArchive& ar)
{
    std::int32_t value = 0;
    ar >> value;
    return value;
}

void skipNumbers(CArchive& ar, int count)
{
    for (int i = 0; i < count; ++i)
        readNumber(ar);
}

// A count of the framework's form: 16 bits, or 0xFFFF and 32 bits. Nothing follows it in
// the layouts, so it is not checked against the bytes left.
void skipCount(CArchive& ar)
{
    std::uint16_t shortCount = 0;
    ar >> shortCount;
    if (shortCount == 0xFFFF) {
        std::uint32_t count = 0;
        ar >> count;
    }
}

std::vector<std::string> readStringList(CArchive& ar)
{
    const std::uint32_t count = ar.ReadCount();
    std::vector<std::string> list;
    list.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        list.push_back(ar.ReadText());
    return list;
}

// A 16-bit count of records of at least minBytes each, checked against the bytes left.
std::uint16_t readShortRecordCount(CArchive& ar, std::uint64_t minBytes)
{
    std::uint16_t count = 0;
    ar >> count;
    // The product is computed in 64 bits and cannot overflow. For 100 realms of at least 6 bytes,
    // 600 bytes must be left; with 599 the load fails here, before an array is sized from the
    // count.
    if (count * minBytes > ar.GetBytesLeft())
        throw CArchiveException(CArchiveException::endOfFile);
    return count;
}

// One byte for each empty text and four for the length: 1 + 1 + 4 = 6.
constexpr std::uint64_t kShortestRealm = 6;  // two empty texts and a password length
constexpr std::uint64_t kShortestAlias = 2;  // two empty texts

}  // namespace

// Sets the defaults that the constructor relies on. In a new object they stand for whatever the
// layout being loaded does not hold.
void CSiteInfoVersion4::Reset()
{
    for (int& flag : m_bDisplay)
        flag = 1;
    m_nSlowThreshold = 20;
    m_nAgent = 0;
    m_nLevelLimit = 500000;
    m_bFullScan = 1;
    m_nHomePageType = 2;
    m_bCaseSensitive = 0;
    m_bSlashSensitive = 0;
    m_nLotusFlags = 0;
    m_strSiteString.clear();
    m_strDefaultPage.clear();
    m_strSiteRoot.clear();
    m_strInternetRoot.clear();
    for (auto& list : m_saList)
        list.clear();
    m_aliases.RemoveAll();
    m_realms.RemoveAll();
    m_strFtpServer.clear();
    m_strFtpUserName.clear();
    m_strFtpPassword.clear();
}

void CSiteInfoVersion4::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        throw CArchiveException(CArchiveException::generic);
    m_strFilePath = ar.GetFile() ? ar.GetFile()->GetFilePath() : std::string();
    const int version = GetSiteMapFileVersion();
    if (version == 1 || version == 4) {
        // This layout has seven flags; the eighth, for failed page rules, keeps its earlier value.
        for (int i = 0; i < 7; ++i)
            m_bDisplay[i] = readNumber(ar);
        m_nSlowThreshold = readNumber(ar);
        m_nAgent = readNumber(ar);
        m_nLevelLimit = readNumber(ar);
        m_nHomePageType = readNumber(ar);
        m_strSiteString = ar.ReadText();
        // Read and dropped, to step over a text that has no field here.
        ar.ReadText();
        m_bCaseSensitive = readNumber(ar);
        if (version == 4)
            m_nLotusFlags = readNumber(ar);
        m_strDefaultPage = ar.ReadText();
        m_strSiteRoot = ar.ReadText();
        ar.ReadText();
        m_realms.Serialize(ar);
        skipCount(ar);
        // Version 1 ends here, so its string lists and aliases stay as they were.
        if (version == 1)
            return;
        // Fills lists 0 to 2; the server names in list 3 are not part of this layout.
        for (int i = 0; i < 3; ++i)
            m_saList[i] = readStringList(ar);
        m_aliases.Serialize(ar);
        skipNumbers(ar, 1);  // a time value
        return;
    }

    // In the long layout realms and aliases have a 16-bit count followed by the records, so the
    // elements are loaded one by one instead of through the array's own Serialize.
    const std::uint16_t realmCount = readShortRecordCount(ar, kShortestRealm);
    m_realms.SetSize(realmCount);
    for (CRealm& realm : m_realms)
        realm.Serialize(ar);
    // The lists are stored in the order 2, 3, 0, 1, with the aliases in between; the order of
    // these reads must not change.
    m_saList[2] = readStringList(ar);
    m_saList[3] = readStringList(ar);
    const std::uint16_t aliasCount = readShortRecordCount(ar, kShortestAlias);
    m_aliases.SetSize(aliasCount);
    for (CAlias& alias : m_aliases)
        alias.Serialize(ar);
    m_saList[0] = readStringList(ar);
    m_saList[1] = readStringList(ar);
    m_strFtpServer = ar.ReadText();
    m_strFtpUserName = ar.ReadText();
    const std::int32_t passwordBytes = readNumber(ar);
    // Tested before the cast below, which would turn -1 into a huge unsigned number and report a
    // malformed length as a file that ends early.
    if (passwordBytes < 0)
        throw CArchiveException(CArchiveException::generic);
    if (static_cast<std::uint64_t>(passwordBytes) > ar.GetBytesLeft())
        throw CArchiveException(CArchiveException::endOfFile);
    std::string password(static_cast<std::size_t>(passwordBytes), '\0');
    ar.ReadExact(password.data(), password.size());
    XorWithKey(password, OldSitePasswordKey());
    // The text ends at the first zero byte after unscrambling. Without one, find returns npos and
    // substr takes the whole buffer.
    m_strFtpPassword = password.substr(0, password.find('\0'));
    for (int& flag : m_bDisplay)
        flag = readNumber(ar);
    m_nSlowThreshold = readNumber(ar);
    skipNumbers(ar, 15);
    m_nAgent = readNumber(ar);
    m_nLevelLimit = readNumber(ar);
    m_bFullScan = readNumber(ar);
    m_nHomePageType = readNumber(ar);
    m_strSiteString = ar.ReadText();
    ar.ReadText();
    m_bCaseSensitive = readNumber(ar);
    m_nLotusFlags = readNumber(ar);
    m_strDefaultPage = ar.ReadText();
    m_strSiteRoot = ar.ReadText();
    m_strInternetRoot = ar.ReadText();
    ar.ReadText();
    skipNumbers(ar, 4);  // a number, two time values, a number
    // Versions above 5 have an extra block here that ends with the slash flag; for version 5 the
    // flag keeps its earlier value.
    if (version > 5) {
        skipNumbers(ar, 1);
        for (int i = 0; i < 3; ++i)
            ar.ReadText();
        m_bSlashSensitive = readNumber(ar);
    }
    skipCount(ar);
}

// Copies the fields one to one and leaves this object unchanged. The flags and lists are matched
// by index, so their order in the arrays must stay that of the layouts. The path of the source
// file is not carried over.
void CSiteInfoVersion4::ConvertToStartupParms(CStartupParms& parms) const
{
    parms.m_bDisplayBrokenExternal = m_bDisplay[0];
    parms.m_bDisplayBrokenInternal = m_bDisplay[1];
    parms.m_bDisplayOrphans = m_bDisplay[2];
    parms.m_bDisplayViruses = m_bDisplay[3];
    parms.m_bDisplayMovedPages = m_bDisplay[4];
    parms.m_bDisplayPagesWithBroken = m_bDisplay[5];
    parms.m_bDisplaySlowPages = m_bDisplay[6];
    parms.m_bDisplayAssertions = m_bDisplay[7];
    parms.m_nSlowThreshold = m_nSlowThreshold;
    parms.m_nAgent = m_nAgent;
    parms.m_nLevelLimit = m_nLevelLimit;
    parms.m_bFullScan = m_bFullScan;
    parms.m_nHomePageType = m_nHomePageType;
    parms.m_sStartURI = m_strSiteString;
    parms.m_sDefaultPage = m_strDefaultPage;
    parms.m_sSiteRoot = m_strSiteRoot;
    parms.m_sInternetRoot = m_strInternetRoot;
    parms.m_bCaseSensitive = m_bCaseSensitive;
    parms.m_bSlashSensitive = m_bSlashSensitive;
    parms.m_nLotusFlags = m_nLotusFlags;
    parms.m_saSpareList1 = m_saList[0];
    parms.m_saSpareList2 = m_saList[1];
    parms.m_saExcludePaths = m_saList[2];
    parms.m_saServerNames = m_saList[3];
    parms.m_aliases = m_aliases;
    parms.m_realms = m_realms;
    parms.m_sFtpServer = m_strFtpServer;
    parms.m_sFtpUserName = m_strFtpUserName;
    parms.m_sFtpPassword = m_strFtpPassword;
}
