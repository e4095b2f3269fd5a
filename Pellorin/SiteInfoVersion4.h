#pragma once

// The older product's scan settings of one site, as its events stored them. Read only: the
// archive layout is chosen by the process-wide site-map version (1, 4, or any other), and
// the settings are carried over into the current scan parameters.

#include "AliasArray.h"
#include "RealmArray.h"
#include "framework/Object.h"

#include <string>
#include <vector>

class CStartupParms;

class CSiteInfoVersion4 : public CObject {
    FW_DECLARE_SERIAL(CSiteInfoVersion4)

public:
    CSiteInfoVersion4() { Reset(); }
    CSiteInfoVersion4(const CSiteInfoVersion4& other) = default;
    CSiteInfoVersion4& operator=(const CSiteInfoVersion4& other) = default;
    ~CSiteInfoVersion4() override = default;

    void Reset();
    // Loading only; storing raises CArchiveException(generic). A layout that ends early or
    // holds impossible counts raises the archive's exceptions.
    void Serialize(CArchive& ar) override;
    void ConvertToStartupParms(CStartupParms& parms) const;

    // Broken external, broken internal, orphans, viruses, moved pages, pages with broken
    // links, slow pages, failed page rules.
    int m_bDisplay[8];
    int m_nSlowThreshold;
    int m_nAgent;
    int m_nLevelLimit;
    int m_bFullScan;
    int m_nHomePageType;
    int m_bCaseSensitive;
    int m_bSlashSensitive;
    int m_nLotusFlags;
    std::string m_strSiteString;
    std::string m_strDefaultPage;
    std::string m_strSiteRoot;
    std::string m_strInternetRoot;
    std::vector<std::string> m_saList[4];  // string lists 1 to 4: spare, spare, excludes, servers
    CAliasArray m_aliases;
    CRealmArray m_realms;
    std::string m_strFtpServer;
    std::string m_strFtpUserName;
    std::string m_strFtpPassword;
    std::string m_strFilePath;  // the file the settings were read from
};
