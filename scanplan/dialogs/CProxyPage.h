#pragma once

// The window of the "Proxy" page: the record's proxy address, exceptions, user name and
// password, and the button that copies the desktop's proxy settings (CProxyPageLogic).

#include "ProxyPageLogic.h"
#include "ScanplanWxPage.h"

class wxButton;
class wxTextCtrl;

class CProxyPage : public CScanplanWxPage {
public:
    CProxyPage(wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host, CProxyPageLogic& proxy);

protected:
    void FillControls() override;
    void TakeControls() override;
    void UpdateControls() override;

private:
    void OnCopy();

    CProxyPageLogic& m_proxy;
    wxTextCtrl* m_address = nullptr;
    wxTextCtrl* m_exceptions = nullptr;
    wxTextCtrl* m_userName = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxButton* m_copy = nullptr;
};
