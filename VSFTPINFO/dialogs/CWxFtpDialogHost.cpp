#include "CWxFtpDialogHost.h"

#include "CFtpBrowseDialog.h"
#include "CFtpInfoDialog.h"

#include <wx/app.h>

CWxFtpDialogHost::CWxFtpDialogHost(CFtpBrowseSupport& support) : m_support(support) {}

int CWxFtpDialogHost::RunFtpInfoDialog(FtpInfoFields& fields)
{
    if (!wxTheApp)
        return kNoWindow;
    CFtpInfoDialog dialog(nullptr, m_support, fields);
    if (dialog.ShowModal() != wxID_OK)
        return kCancel;
    fields = dialog.fields();
    return kOk;
}

int CWxFtpDialogHost::RunBrowseDialog(const std::string& server, const std::string& userName,
                                      const std::string& password, const std::string& startFolder,
                                      std::string& chosenFolder)
{
    if (!wxTheApp)
        return kNoWindow;
    CFtpBrowseDialog dialog(nullptr, m_support, server, userName, password, startFolder);
    if (dialog.ShowModal() != wxID_OK)
        return kCancel;
    chosenFolder = dialog.result();
    return kOk;
}
