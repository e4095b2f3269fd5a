#pragma once

// The scan configuration as the engine consults it while it scans. It is converted to and
// from the XML record TStartupParameters, in which scan parameters travel between programs.

#include "AliasArray.h"
#include "QuintorEntry.h"
#include "RealmArray.h"

#include <map>
#include <string>
#include <vector>

class TStartupParameters;

class CStartupParms : public CObject {
    FW_DECLARE_SERIAL(CStartupParms)

public:
    // Kinds of start held in m_nHomePageType.
    enum HomePageType : int { kUnset = -1, kHttpSite = 1, kLocalSite = 2, kSiteMapFile = 3 };

    CStartupParms() { SetDefaults(); }
    CStartupParms(const CStartupParms& other) : CObject(other) { *this = other; }
    // Copies every member, the spare lists, the realms, the aliases and the Quintor map
    // included; assigning a record to itself changes nothing.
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
    // Pages with active content by page key, each entry holding the same key.
    std::map<std::string, TQuintorEntry> m_quintorEntries;

private:
    int LotusFlag(int bit) const { return (m_nLotusFlags >> bit) & 1; }
};
