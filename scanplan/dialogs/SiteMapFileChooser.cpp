#include "SiteMapFileChooser.h"

#include "framework/HandlerSlot.h"
#include "framework/MessageBoxRouter.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

namespace {

platform::framework::HandlerSlot<SiteMapFileChooser> g_chooser;

// A file in an existing folder: the file itself need not exist yet, since the scan writes it.
bool ShowFileDialog(wxWindow* parent, const std::string& filter, std::string& chosen)
{
    const wxFileName current(wxString::FromUTF8(chosen));
    wxFileDialog dialog(parent, wxFileSelectorPromptStr, current.GetPath(), current.GetFullName(),
                        wxString::FromUTF8(filter), wxFD_SAVE);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    chosen = dialog.GetPath().utf8_string();
    return true;
}

}  // namespace

SiteMapFileChooser SetSiteMapFileChooser(SiteMapFileChooser chooser)
{
    return g_chooser.exchange(std::move(chooser));
}

bool ChooseSiteMapFile(wxWindow* parent, const std::string& filter, std::string& chosen)
{
    const SiteMapFileChooser chooser = g_chooser.get();
    std::string path = chosen;
    if (!(chooser ? chooser(parent, filter, path) : ShowFileDialog(parent, filter, path)) || path.empty())
        return false;
    wxFileName file(wxString::FromUTF8(path));
    if (!file.HasExt()) {
        path += ".vts";
        file.Assign(wxString::FromUTF8(path));
    }
    // The scan writes the file: a read-only one is refused here rather than at the scan's end.
    if (file.FileExists() && !file.IsFileWritable()) {
        platform::framework::ShowMessageBox(path + "\nThis file is read-only. Please choose another file.", "",
                                            platform::framework::MB_OK | platform::framework::MB_ICONWARNING);
        return false;
    }
    chosen = std::move(path);
    return true;
}
