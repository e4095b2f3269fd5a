/*
 * Runs each dialog on the stack and turns its modal result into the host's answer: kNoWindow
 * before anything is built, kCancel, or kOk. The caller's output text is written on kOk alone, so
 * a cancelled run leaves it as it was. Installing also routes the component's messages to wx
 * message boxes.
 */
#include "CWxFtpDialogHost.h"

#include "CFtpBrowseDialog.h"
#include "CFtpInfoDialog.h"
#include "FtpBrowseSupport.h"
#include "framework/MessageBoxRouter.h"
#include "gui/CanShowWindows.h"
#include "gui/WxMessageBox.h"

CWxFtpDialogHost::CWxFtpDialogHost(CFtpBrowseSupport& support) : m_support(support) {}

bool CWxFtpDialogHost::CanShowWindows()
{
    return platform::gui::CanShowWindows();
}

void CWxFtpDialogHost::InstallInComponent()
{
    SetFtpDialogHost(std::make_shared<CWxFtpDialogHost>(CFtpBrowseSupport::Component()));
    platform::framework::SetMessageBoxHandler([](const std::string& text, const std::string& caption, unsigned flags) {
        // Asked anew for every message, since the answer depends on the calling thread and on the
        // application running at that moment; 0 means no box was shown.
        return CanShowWindows() ? platform::gui::ShowWxMessageBox(text, caption, flags) : 0;
    });
}

int CWxFtpDialogHost::RunFtpInfoDialog(FtpInfoFields& fields)
{
    if (!CanShowWindows())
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
    if (!CanShowWindows())
        return kNoWindow;
    CFtpBrowseDialog dialog(nullptr, m_support, server, userName, password, startFolder);
    if (dialog.ShowModal() != wxID_OK)
        return kCancel;
    chosenFolder = dialog.result();
    return kOk;
}
