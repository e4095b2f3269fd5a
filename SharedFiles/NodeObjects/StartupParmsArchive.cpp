// The binary archive of the scan parameters: a signature block naming the layout version,
// the fields that version holds, then the lists. Writers always produce the newest layout.

#include "StartupParms.h"

#include "ArchiveCount.h"
#include "HelperSwitches.h"
#include "ParameterPassword.h"
#include "VarloRunTime.h"
#include "framework/Archive.h"
#include "framework/SchemaKeyBlock.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace {

// Newest first; the index of a match gives the layout version 8 - index.
constexpr std::array<std::string_view, 8> kSignatures{
    "VARLO PARM 2.0.08", "VARLO PARM 2.0.07", "VARLO PARM 2.0.06", "VARLO PARM 2.0.05",
    "VARLO PARM 2.0.04", "VARLO PARM 2.0.03", "VARLO PARM 2.0.02", "VARLO PARM 2.0.01",
};
constexpr int kNewestLayout = 8;

// Layout versions (the last digits of the signature) that added fields.
constexpr int kRecoveryLayout = 2;
constexpr int kSessionIdLayout = 3;
constexpr int kRulesLayout = 4;
constexpr int kSiteMapSaveLayout = 5;
constexpr int kQuintorPathsLayout = 6;
constexpr int kQuintorMethodsLayout = 7;
constexpr int kProblemsPerPageLayout = 8;

// The author-report switches are present in signed data from this site-map file version on.
constexpr int kFirstAuthorReportFileVersion = 7;
// Data without a signature is read as of this file version.
constexpr int kUnsignedFileVersion = 6;

// Smallest archive forms, to bound counts by the bytes left before anything is allocated.
constexpr std::uint64_t kMinQuintorEntryBytes = 5;  // empty key and a pair count
constexpr std::uint64_t kMinQuintorPathBytes = 1;   // empty path
constexpr std::uint64_t kMinQuintorPairBytes = 2;   // empty path and method

constexpr const char* kQuintorDefaultMethod = "get";

enum class Password { no, yes };

struct Field {
    std::variant<int CStartupParms::*, std::string CStartupParms::*> member;
    Password password = Password::no;
};

// Fields 1 to 41, present in every layout.
const std::array<Field, 41>& commonFields()
{
    using P = CStartupParms;
    static const std::array<Field, 41> fields{{
        {&P::m_nHomePageType},
        {&P::m_sStartURI},
        {&P::m_sDefaultPage},
        {&P::m_sSiteRoot},
        {&P::m_sInternetRoot},
        {&P::m_nAgent},
        {&P::m_bFullScan},
        {&P::m_bCaseSensitive},
        {&P::m_bSlashSensitive},
        {&P::m_bSpareSwitch},
        {&P::m_bSmartRescan},
        {&P::m_nLevelLimit},
        {&P::m_sProxyAddress},
        {&P::m_sProxyExceptions},
        {&P::m_sProxyUserName},
        {&P::m_sProxyPassword, Password::yes},
        {&P::m_sFtpServer},
        {&P::m_sFtpUserName},
        {&P::m_sFtpPassword, Password::yes},
        {&P::m_nTaskId},
        {&P::m_nThreads},
        {&P::m_bCheckExternalLinks},
        {&P::m_bUrlMining},
        {&P::m_bReadImageData},
        {&P::m_bScanForViruses},
        {&P::m_bParseOrphans},
        {&P::m_bParseWordDocs},
        {&P::m_bDisplayBrokenInternal},
        {&P::m_bDisplayBrokenExternal},
        {&P::m_bDisplayPagesWithBroken},
        {&P::m_bDisplayOrphans},
        {&P::m_bDisplayViruses},
        {&P::m_bDisplayMovedPages},
        {&P::m_bDisplaySlowPages},
        {&P::m_bDisplayAssertions},
        {&P::m_nSlowThreshold},
        {&P::m_bViewHtmlViaFtp},
        {&P::m_bHonorRobots},
        {&P::m_nLotusFlags},
        {&P::m_bGenerateHtmlReport},
        {&P::m_sHtmlReportLocation},
    }};
    return fields;
}

void storeInt(CArchive& ar, int value)
{
    ar << static_cast<std::int32_t>(value);
}

int loadInt(CArchive& ar)
{
    std::int32_t value = 0;
    ar >> value;
    return value;
}

// Passwords go into their text slot in the encrypted parameter form, never in clear.
void storePassword(CArchive& ar, const std::string& password)
{
    std::string text;
    if (!EncryptParameterPassword(password, text)) {
        RuntimeError("A password of the scan parameters could not be encrypted; the parameters are not stored");
        throw CArchiveException(CArchiveException::generic);
    }
    ar << text;
}

// Reads the encrypted form, or a password in clear as the stored layout holds it (older
// programs and other writers store clear text). A clear password may itself begin with the
// marker: a marked text that is no encrypted form is that clear password.
std::string loadPassword(CArchive& ar)
{
    const std::string text = ar.ReadText();
    std::string password;
    if (!DecryptParameterPassword(text, password)) {
        RuntimeWarning(crSerialization, "A password of the scan parameters is no encrypted form; it is read as clear text");
        password = text;
    }
    return password;
}

void storeQuintor(CArchive& ar, const std::map<std::string, TQuintorEntry>& entries)
{
    WriteItemCount(ar, entries.size());
    for (const auto& [key, entry] : entries) {
        ar << entry.key();
        WriteItemCount(ar, entry.paths().size());
        for (const TQuintorPath& pair : entry.paths())
            ar << pair.path << pair.method;
    }
}

void loadQuintor(CArchive& ar, std::map<std::string, TQuintorEntry>& entries, bool withMethods)
{
    const std::int32_t count = ReadItemCount(ar, kMinQuintorEntryBytes);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string key = ar.ReadText();
        const std::int32_t pairCount = ReadItemCount(ar, withMethods ? kMinQuintorPairBytes : kMinQuintorPathBytes);
        std::vector<TQuintorPath> pairs(static_cast<std::size_t>(pairCount));
        for (TQuintorPath& pair : pairs) {
            pair.path = ar.ReadText();
            pair.method = withMethods ? ar.ReadText() : std::string(kQuintorDefaultMethod);
        }
        // A key met twice: the later pairs replace the earlier ones.
        TQuintorEntry& entry = entries[key];
        entry.setKey(key);
        entry.setPaths(std::move(pairs));
    }
}


// The defaults, with the spare lists as they were before the load began.
void restoreAfterFailedLoad(CStartupParms& p, const std::vector<std::string>& spare1,
                            const std::vector<std::string>& spare2)
{
    p.SetDefaults();
    p.m_saSpareList1 = spare1;
    p.m_saSpareList2 = spare2;
}

void storeRecord(CArchive& ar, CStartupParms& p)
{
    // Always signed, so that a reader never takes the newer fields for the lists. Below
    // site-map file version 7 the author-report switches are left out, as readers of such
    // files expect.
    WriteSchemaKeyBlock(ar, kSignatures.front(), kScanParameterKeyWidth);
    for (const Field& field : commonFields()) {
        if (const auto* number = std::get_if<int CStartupParms::*>(&field.member))
            storeInt(ar, p.**number);
        else if (field.password == Password::yes)
            storePassword(ar, p.*std::get<std::string CStartupParms::*>(field.member));
        else
            ar << p.*std::get<std::string CStartupParms::*>(field.member);
    }
    if (GetSiteMapFileVersion() >= kFirstAuthorReportFileVersion) {
        storeInt(ar, p.m_bStandardReport);
        storeInt(ar, p.m_bPerAuthorReport);
        storeInt(ar, p.m_bSendToAuthors);
    }
    storeInt(ar, p.m_bUseRecovery);
    storeInt(ar, p.m_nRecoveryFrequency);
    ar << p.m_sRecoveryFile << p.m_sSessionIds << p.m_sRules;
    storeInt(ar, p.m_bSaveSiteMap);
    ar << p.m_sSiteMapFile;
    storeQuintor(ar, p.QuintorEntries());
    storeInt(ar, p.m_nProblemsPerPage);

    WriteStringArray(ar, p.m_saExcludePaths);
    WriteStringArray(ar, p.m_saServerNames);
    WriteStringArray(ar, p.m_saHtmlExtensions);
    p.m_realms.Serialize(ar);
    p.m_aliases.Serialize(ar);
    WriteStringArray(ar, p.m_saSpareList1);
    WriteStringArray(ar, p.m_saSpareList2);
}

void loadRecord(CArchive& ar, CStartupParms& p)
{
    p.SetDefaults();

    std::string signature;
    const int match = ReadSchemaKeyBlock(ar, kSignatures, kScanParameterKeyWidth, &signature);
    RuntimeTrace(crSerialization, "StartupParms signature: %s", signature.c_str());
    const int layout = match < 0 ? 1 : kNewestLayout - match;
    const int fileVersion = match < 0 ? kUnsignedFileVersion : GetSiteMapFileVersion();

    for (const Field& field : commonFields()) {
        if (const auto* number = std::get_if<int CStartupParms::*>(&field.member))
            p.**number = loadInt(ar);
        else if (field.password == Password::yes)
            p.*std::get<std::string CStartupParms::*>(field.member) = loadPassword(ar);
        else
            p.*std::get<std::string CStartupParms::*>(field.member) = ar.ReadText();
    }
    if (fileVersion >= kFirstAuthorReportFileVersion) {
        p.m_bStandardReport = loadInt(ar);
        p.m_bPerAuthorReport = loadInt(ar);
        p.m_bSendToAuthors = loadInt(ar);
    }
    if (layout >= kRecoveryLayout) {
        p.m_bUseRecovery = loadInt(ar);
        p.m_nRecoveryFrequency = loadInt(ar);
        p.m_sRecoveryFile = ar.ReadText();
    }
    if (layout >= kSessionIdLayout)
        p.m_sSessionIds = ar.ReadText();
    if (layout >= kRulesLayout)
        p.m_sRules = ar.ReadText();
    if (layout >= kSiteMapSaveLayout) {
        p.m_bSaveSiteMap = loadInt(ar);
        p.m_sSiteMapFile = ar.ReadText();
    }
    if (layout >= kQuintorPathsLayout)
        loadQuintor(ar, p.m_quintorEntries, layout >= kQuintorMethodsLayout);
    if (layout >= kProblemsPerPageLayout)
        p.m_nProblemsPerPage = loadInt(ar);

    p.m_saExcludePaths = ReadStringArray(ar);
    p.m_saServerNames = ReadStringArray(ar);
    p.m_saHtmlExtensions = ReadStringArray(ar);
    p.m_realms.Serialize(ar);
    p.m_aliases.Serialize(ar);
    p.m_saSpareList1 = ReadStringArray(ar);
    p.m_saSpareList2 = ReadStringArray(ar);
}

}  // namespace

void CStartupParms::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        try {
            storeRecord(ar, *this);
        } catch (...) {
            RuntimeError("The scan parameters could not be stored");
            throw;
        }
        return;
    }

    // The spare lists survive a reset to the defaults; keep them for a failed load.
    const std::vector<std::string> spare1 = m_saSpareList1;
    const std::vector<std::string> spare2 = m_saSpareList2;
    try {
        loadRecord(ar, *this);
    } catch (const std::exception& e) {
        restoreAfterFailedLoad(*this, spare1, spare2);
        RuntimeError("The scan parameters could not be read (%s); the defaults are restored", e.what());
        throw;
    } catch (...) {
        restoreAfterFailedLoad(*this, spare1, spare2);
        RuntimeError("The scan parameters could not be read; the defaults are restored");
        throw;
    }
}
