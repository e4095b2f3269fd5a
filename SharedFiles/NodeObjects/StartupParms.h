#pragma once

// The scan configuration as the engine consults it while it scans. It is converted to and
// from the XML record TStartupParameters, in which scan parameters travel between programs.

#include "AliasArray.h"
#include "QuintorEntry.h"
#include "RealmArray.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CXTag;
class TStartupParameters;

class CStartupParms : public CObject {
    FW_DECLARE_SERIAL(CStartupParms)

public:
    // Kinds of start held in m_nHomePageType.
    enum HomePageType : int { kUnset = -1, kHttpSite = 1, kLocalSite = 2, kSiteMapFile = 3 };

    CStartupParms() { SetDefaults(); }
    CStartupParms(const CStartupParms& other) : CObject(other) { *this = other; }
    // Copies every member, the spare lists, the realms, the aliases and the Quintor map
    // included (each map under its lock); assigning a record to itself changes nothing.
    CStartupParms& operator=(const CStartupParms& other);
    ~CStartupParms() override = default;

    // Every member to its default, the lists, arrays and map emptied; the two spare lists
    // stay as they are.
    void SetDefaults();

    // Bits 0 to 8 of m_nLotusFlags: Notes URLs of that command are one object (0 or 1).
    int TreatOpenViewSame() const { return LotusFlag(0); }
    int TreatOpenFormSame() const { return LotusFlag(1); }
    int TreatReadFormSame() const { return LotusFlag(2); }
    int TreatCreateDocumentSame() const { return LotusFlag(3); }
    int TreatEditDocumentSame() const { return LotusFlag(4); }
    int TreatSaveDocumentSame() const { return LotusFlag(5); }
    int TreatOpenDatabaseSame() const { return LotusFlag(6); }
    int TreatOpenNavigatorSame() const { return LotusFlag(7); }
    int TreatOpenDocumentSame() const { return LotusFlag(8); }

    // m_nHomePageType and m_sSiteRoot from m_sStartURI: 1 when it contains "http", else 3
    // when it contains ".vts", else 2 (both tests case-sensitive). Then m_bUseRecovery from
    // m_nRecoveryFrequency and m_bFullScan from m_nLevelLimit. Used by the older XML reader.
    void DeriveHomePageType();

    // Copies the members that the XML record has into target; target members this record
    // has no counterpart for keep their values.
    void ExportToStartupParameters(TStartupParameters& target) const;
    // Takes over every member that the XML record has from source; the others keep their
    // values.
    void ImportFromStartupParameters(const TStartupParameters& source);

    // The binary archive: a 21-byte signature block of the layout version ("VARLO PARM
    // 2.0.01" to "2.0.08"; none for the oldest layout), the fields that version holds, then
    // the lists. Storing always writes the newest layout, passwords in the encrypted
    // parameter form; the author-report switches only from site-map file version 7 on.
    // Loading starts from the defaults and reads passwords in either form. A load that fails
    // restores the defaults (the spare lists as they were), reports the failure and lets the
    // archive's exception through to the caller.
    void Serialize(CArchive& ar) override;

    // The product profile: the site block when the section text contains "Sites", then the
    // general block. False when a value could not be written.
    bool SaveToRegistry(const std::string& section) const;
    // The same values; a missing one gives its registry default, which differs in places
    // from SetDefaults. Members outside the blocks read stay as they are.
    void LoadFromRegistry(const std::string& section);
    // Prepares the record for a start address: a known site loads its section, a new one
    // the general defaults plus what the address gives.
    void LoadSiteSettings(const std::string& startAddress, int homePageType);
    // "Sites\" and the site key of a start address: forward slashes, trimmed, "http://" in
    // front of a bare web address, lower case (a site-map file: scheme and host only).
    // httpAdded tells whether "http://" was put in front.
    static std::string SiteSectionOf(const std::string& startAddress, int homePageType, bool* httpAdded = nullptr);

    // The older XML key set, under the element named parentName (the document root when
    // empty). Passwords are written encrypted and read encrypted or in clear.
    void WriteToXTag(CXTag& tree, const std::string& parentName) const;
    void WriteXmlText(std::string& text) const;
    // Copies the text with its NUL and sets size to its length when it fits in size bytes;
    // otherwise empties the buffer and sets size to the length plus one.
    void WriteXmlToBuffer(char* buffer, std::uint32_t& size) const;
    // False when the file cannot be opened or written.
    bool WriteFile(const std::string& path) const;
    // False when the file cannot be opened; otherwise ParseXml of its text.
    bool ReadFile(const std::string& path);
    // Reads what the text yields over the current values (false when it does not parse).
    bool ParseXml(const std::string& text);
    // Overlays the elements found, then derives the home-page type and site root from the
    // start address, the recovery switch and the full-scan switch.
    void ReadFromXTag(CXTag& tree);

    int m_nHomePageType;
    std::string m_sStartURI;
    std::string m_sDefaultPage;
    std::string m_sSiteRoot;
    std::string m_sInternetRoot;
    int m_nAgent;
    int m_bFullScan;
    int m_bCaseSensitive;
    int m_bSlashSensitive;
    int m_bSpareSwitch;  // carried and copied only
    int m_bSmartRescan;
    int m_nLevelLimit;  // -1: no limit
    std::string m_sProxyAddress;
    std::string m_sProxyExceptions;
    std::string m_sProxyUserName;
    std::string m_sProxyPassword;  // clear text in memory
    int m_nTaskId;
    int m_nThreads;
    std::vector<std::string> m_saExcludePaths;
    std::vector<std::string> m_saServerNames;
    std::vector<std::string> m_saHtmlExtensions;
    CRealmArray m_realms;
    CAliasArray m_aliases;
    std::string m_sFtpServer;
    std::string m_sFtpUserName;
    std::string m_sFtpPassword;  // clear text in memory
    int m_nSlowThreshold;
    int m_bCheckExternalLinks;
    int m_bUrlMining;
    int m_bReadImageData;
    int m_bScanForViruses;
    int m_bParseOrphans;
    int m_bParseWordDocs;
    int m_bIgnoreActionTag;
    std::vector<std::string> m_saSpareList1;  // carried and copied only
    std::vector<std::string> m_saSpareList2;  // carried and copied only
    int m_bDisplayBrokenInternal;
    int m_bDisplayBrokenExternal;
    int m_bDisplayPagesWithBroken;
    int m_bDisplayOrphans;
    int m_bDisplayViruses;
    int m_bDisplayMovedPages;
    int m_bDisplaySlowPages;
    int m_bDisplayAssertions;
    int m_nProblemsPerPage;
    int m_bViewHtmlViaFtp;
    int m_bHonorRobots;
    int m_nLotusFlags;
    int m_bGenerateHtmlReport;
    std::string m_sHtmlReportLocation;
    int m_bStandardReport;
    int m_bPerAuthorReport;
    int m_bSendToAuthors;
    int m_bUseRecovery;
    int m_nRecoveryFrequency;  // links between crash-recovery saves
    std::string m_sRecoveryFile;
    std::string m_sSessionIds;  // per entry: name "|" delimiter "|" scope "||"
    // Page rules packed as the reader that filled the record made them; never parsed here.
    std::string m_sRules;
    int m_bSaveSiteMap;
    std::string m_sSiteMapFile;
    // Pages with active content by page key, each entry holding the same key. While a scan
    // runs, crawl threads remove the paths of the form actions they meet and other threads
    // read the entries, so during a scan the map is used only through QuintorEntries and
    // RemoveQuintorPath; copying, conversion, SetDefaults and storing take the same lock.
    std::map<std::string, TQuintorEntry> m_quintorEntries;

    // A copy of the Quintor map, taken under its lock.
    std::map<std::string, TQuintorEntry> QuintorEntries() const;
    // Under the map's lock, removes the first path of pageKey's entry for which matches is
    // true; true when one was removed. matches runs under the lock and takes no other.
    bool RemoveQuintorPath(const std::string& pageKey, const std::function<bool(const std::string& path)>& matches);

private:
    mutable std::mutex m_quintorMutex;  // guards m_quintorEntries

    int LotusFlag(int bit) const { return (m_nLotusFlags >> bit) & 1; }
};
