/*
 * Runs a modal wx directory dialog, converting between UTF-8 and wxString on the way in and out;
 * chosen is written only after OK, so cancelling keeps the caller's path.
 */
#include "WxFolderBrowser.h"

#include <wx/app.h>
#include <wx/dirdlg.h>

namespace platform::gui {

bool ShowWxFolderBrowser(const std::string& title, std::uintptr_t ownerWindow, std::string& chosen)
{
    wxWindow* parent = ownerWindow ? reinterpret_cast<wxWindow*>(ownerWindow) : wxTheApp->GetTopWindow();
    wxDirDialog dialog(parent, wxString::FromUTF8(title), wxString::FromUTF8(chosen),
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    chosen = dialog.GetPath().utf8_string();
    return true;
}

}  // namespace platform::gui
