/*
 * Runs the two FTP dialogs through whichever host FtpDialogHost() gives at the time of the call
 * and turns the dialog's end value into results for the caller. The browse call reports only
 * through its path argument, while the information call hands the end value back as its status.
 * What SetInitialFtpInfo stores reaches neither dialog.
 */
#include "FTPInfo.h"

#include "FtpDialogHost.h"
#include "RuntimeScope.h"
#include "VarloRunTime.h"

HRESULT CFTPInfo::ShowBrowseDialog(const BSTR& bstrServer, const BSTR& bstrUserName, const BSTR& bstrPassword,
                                   BSTR* bstrStartingPath)
{
    CRuntimeScope scope(crScoping, "STDMETHODIMP CFTPInfo::ShowBrowseDialog()");
    // The browser starts at the account's home folder: the given starting path is not used.
    std::string chosen;
    const std::shared_ptr<IFtpDialogHost> host = FtpDialogHost();
    const int end = host ? host->RunBrowseDialog(bstrServer, bstrUserName, bstrPassword, {}, chosen)
                         : IFtpDialogHost::kNoWindow;
    // S_OK is returned however the dialog ended, so this text is the only signal: OK replaces it,
    // a missing window empties it, and Cancel leaves it as the caller passed it.
    if (bstrStartingPath) {
        if (end == IFtpDialogHost::kOk)
            *bstrStartingPath = chosen;
        else if (end == IFtpDialogHost::kNoWindow)
            bstrStartingPath->clear();
    }
    return S_OK;
}

HRESULT CFTPInfo::SetInitialFtpInfo(const BSTR& bstrServer, const BSTR& bstrUserName, const BSTR& bstrPassword,
                                    const BSTR& bstrStartingPath)
{
    CRuntimeScope scope(crScoping, "STDMETHODIMP CFTPInfo::SetInitialFtpInfo()");
    m_sServer = bstrServer;
    m_sUserName = bstrUserName;
    m_sPassword = bstrPassword;
    m_sStartingPath = bstrStartingPath;
    return S_OK;
}

HRESULT CFTPInfo::ShowFtpInfoDialog(BSTR* bstrServer, BSTR* bstrUserName, BSTR* bstrPassword, BSTR* bstrStartingPath)
{
    CRuntimeScope scope(crScoping, "STDMETHODIMP CFTPInfo::ShowFtpInfoDialog()");
    if (!bstrServer || !bstrUserName || !bstrPassword || !bstrStartingPath)
        return E_POINTER;
    // The dialog edits this copy, so after Cancel or without a window the caller's four strings
    // are unchanged.
    FtpInfoFields fields{*bstrServer, *bstrUserName, *bstrPassword, *bstrStartingPath};
    const std::shared_ptr<IFtpDialogHost> host = FtpDialogHost();
    const int end = host ? host->RunFtpInfoDialog(fields) : IFtpDialogHost::kNoWindow;
    if (end == IFtpDialogHost::kOk) {
        *bstrServer = fields.server;
        *bstrUserName = fields.userName;
        *bstrPassword = fields.password;
        *bstrStartingPath = fields.startingPath;
    }
    // The end value is the status: 1 and 2 are success codes, -1 a failure.
    return end;
}
