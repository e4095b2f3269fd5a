#include "CTSLDocManager.h"

#include "CMainFrame.h"
#include "TextMatch.h"
#include "ViewPrinting.h"

const char* const CTSLDocManager::kOpenFilter =
    "VARLO Tessarine files (*.spln;*.vts)|*.spln;*.vts|Parameters (*.spln)|*.spln|Site maps (*.vts)|*.vts";

CTSLDocManager::CTSLDocManager()
{
    SetMaxDocsOpen(1);
    Bind(wxEVT_MENU, &CTSLDocManager::OnOpen, this, wxID_OPEN);
    // Printing and its preview are the view's in front (the Page View's, the Source View's
    // or the List View's). The manager sees the frame's commands first, and its own printing
    // would print the document view's drawing: a blank page.
    for (const int command : {wxID_PRINT, wxID_PREVIEW}) {
        Bind(wxEVT_MENU, [](wxCommandEvent& event) {
            if (auto* frame = dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()))
                PrintFrontView(*frame, event.GetId());
        }, command);
        Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) {
            const auto* frame = dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow());
            event.Enable(frame && CanPrintFrontView(*frame, event.GetId()));
        }, command);
    }
}

void CTSLDocManager::OnOpen(wxCommandEvent&)
{
    wxFileDialog dialog(wxTheApp->GetTopWindow(), "Open", "", "", kOpenFilter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK)
        OpenPath(dialog.GetPath());
}

wxDocument* CTSLDocManager::OpenPath(const wxString& path)
{
    wxDocument* document = CreateDocument(path, wxDOC_SILENT);
    if (!document)
        return nullptr;
    const std::string text = path.utf8_string();
    const int at = UTL::FindNoCase(".vts", text);
    if (at >= 0) {
        const wxString named = wxString::FromUTF8(text.substr(0, static_cast<std::size_t>(at)) + ".spln");
        document->SetFilename(named, true);
        AddFileToHistory(named);
    }
    return document;
}
