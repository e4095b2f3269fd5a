/*
 * Stands between the reporter and its wx dialogs. Each run asks CanShowWindows before it builds
 * anything and answers kNoWindow if that fails; the installed message-box and folder handlers make
 * the same check and answer 0 and false.
 */
#include "CWxReporterDialogHost.h"

#include "CHtmlReportsDialog.h"
#include "CustomReportsDialog.h"
#include "ReportEditorDialog.h"

#include "FolderBrowser.h"
#include "framework/MessageBoxRouter.h"
#include "gui/CanShowWindows.h"
#include "gui/WxMessageBox.h"

#include <wx/dirdlg.h>

void CWxReporterDialogHost::InstallInComponent()
{
    SetReporterDialogHost(std::make_shared<CWxReporterDialogHost>());
    platform::framework::SetMessageBoxHandler([](const std::string& text, const std::string& caption, unsigned flags) {
        return platform::gui::CanShowWindows() ? platform::gui::ShowWxMessageBox(text, caption, flags) : 0;
    });
    // The parent handle is ignored in favour of the active window. The chosen path is written only
    // after OK, so a cancelled browse leaves the caller's string alone.
    SetFolderBrowserHandler([](const std::string& title, std::uintptr_t, std::string& chosen) {
        if (!platform::gui::CanShowWindows())
            return false;
        wxDirDialog dialog(wxGetActiveWindow(), wxString::FromUTF8(title), wxEmptyString,
                           wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        chosen = dialog.GetPath().utf8_string();
        return true;
    });
}

int CWxReporterDialogHost::RunHtmlReportsDialog(HTMLReportOptions& options, bool httpSite, ColumnInfoArray& columns)
{
    if (!platform::gui::CanShowWindows())
        return kNoWindow;
    CHtmlReportsDialog dialog(wxGetActiveWindow(), options, httpSite, columns);
    return dialog.ShowModal() == wxID_OK ? kOk : kCancel;
}

int CWxReporterDialogHost::RunReportEditor(ReportEditorRequest& request)
{
    // The editor's result goes back unchanged, so its kOk and kCancel must equal the host's.
    return platform::gui::CanShowWindows() ? RunReportEditorDialog(nullptr, request) : kNoWindow;
}

int CWxReporterDialogHost::RunCustomReportsDialog(CustomReportsRequest& request)
{
    // The leading :: is needed: without it the lookup stops at this member, which takes no parent.
    return platform::gui::CanShowWindows() ? ::RunCustomReportsDialog(nullptr, request) : kNoWindow;
}
