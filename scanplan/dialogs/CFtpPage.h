#pragma once

// The window of the "FTP" page: the record's FTP server, user name, password and starting
// path, "Br&owse..." (the FTP component's folder browser) and "&Clear" (CFtpPageLogic).

#include "FtpPageLogic.h"
#include "ScanplanWxPage.h"

class wxTextCtrl;

class CFtpPage : public CScanplanWxPage {
public:
    CFtpPage(wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host, CFtpPageLogic& ftp);

protected:
    void FillControls() override;
    void TakeControls() override;

private:
    void OnBrowse();
    void OnClear();

    CFtpPageLogic& m_ftp;
    wxTextCtrl* m_server = nullptr;
    wxTextCtrl* m_userName = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxTextCtrl* m_startingPath = nullptr;
};
