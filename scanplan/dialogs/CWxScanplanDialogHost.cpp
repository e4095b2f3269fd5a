/*
 * Ties the scan sheet, the message boxes and the folder browser to wx windows. Each of these paths
 * first asks CanShowWindows and gives a plain "no window" answer if none can be shown.
 */
#include "CWxScanplanDialogHost.h"

#include "CScanplanDlg.h"
#include "FolderBrowser.h"
#include "VarloRunTime.h"
#include "framework/MessageBoxRouter.h"
#include "gui/WxFolderBrowser.h"
#include "gui/WxMessageBox.h"

#include <wx/app.h>
#include <wx/thread.h>

bool CWxScanplanDialogHost::CanShowWindows()
{
    // The wx libraries are shared: a component loaded into a wx program sees the program's
    // application object here.
    const wxAppConsole* app = wxAppConsole::GetInstance();
    // The order guards the null pointer: IsGUI is asked only if there is an application object. wx
    // windows belong to the main thread, so any other thread gets false.
    return app && app->IsGUI() && wxIsMainThread();
}

void CWxScanplanDialogHost::InstallInComponent()
{
    SetScanplanDialogHost(std::make_shared<CWxScanplanDialogHost>());
    // The check is made at each call and not at installation, so the handlers may be set before
    // the wx application exists.
    platform::framework::SetMessageBoxHandler([](const std::string& text, const std::string& caption, unsigned flags) {
        return CanShowWindows() ? platform::gui::ShowWxMessageBox(text, caption, flags) : 0;
    });
    SetFolderBrowserHandler([](const std::string& title, std::uintptr_t ownerWindow, std::string& chosen) {
        return CanShowWindows() && platform::gui::ShowWxFolderBrowser(title, ownerWindow, chosen);
    });
}

int CWxScanplanDialogHost::RunSheet(CScanplanSheet& sheet)
{
    if (!CanShowWindows())
        return CScanplanSheet::kNoWindow;
    // Declared outside the try block so that only exceptions from building the dialog count as a
    // failed set-up, not those from running it.
    std::unique_ptr<CScanplanDlg> dialog;
    try {
        dialog = std::make_unique<CScanplanDlg>(nullptr, sheet);
    } catch (const std::exception& error) {
        RuntimeError("The Scan Parameters dialog failed to set itself up: %s", error.what());
        RuntimeFatal("Exception thrown in:\nFile %s\nLine %d", "ScanplanDlg.cpp", 284);
        return CScanplanSheet::kSetupFailed;
    }
    const int end = dialog->ShowModal();
    dialog.reset();
    // Only the two known codes pass through; any other way of closing the window counts as cancel.
    return end == CScanplanSheet::kOk || end == CScanplanSheet::kStart ? end : CScanplanSheet::kCancel;
}
