#pragma once

// The class FTPInfo: the FTP Information and FTP Browse for Folder dialogs behind IFTPInfo,
// shown through the component's dialog host.

#include "FtpInfoModule.h"
#include "VSFtpInfoLib.h"
#include "com/RefCounted.h"

class CFTPInfo : public RefCounted<IFTPInfo> {
public:
    CFTPInfo() = default;

    HRESULT ShowBrowseDialog(const BSTR& bstrServer, const BSTR& bstrUserName, const BSTR& bstrPassword,
                             BSTR* bstrStartingPath) override;
    HRESULT SetInitialFtpInfo(const BSTR& bstrServer, const BSTR& bstrUserName, const BSTR& bstrPassword,
                              const BSTR& bstrStartingPath) override;
    HRESULT ShowFtpInfoDialog(BSTR* bstrServer, BSTR* bstrUserName, BSTR* bstrPassword,
                              BSTR* bstrStartingPath) override;

private:
    CFtpInfoModuleLock m_moduleLock;
    // Kept as given; no operation reads them.
    BSTR m_sServer;
    BSTR m_sUserName;
    BSTR m_sPassword;
    BSTR m_sStartingPath;
};
