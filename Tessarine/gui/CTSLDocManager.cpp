#include "CTSLDocManager.h"

#include "CMainFrame.h"
#include "TextMatch.h"

const char* const CTSLDocManager::kOpenFilter =
    "VARLO Tessarine files (*.spln;*.vts)|*.spln;*.vts|Parameters (*.spln)|*.spln|Site maps (*.vts)|*.vts";

CTSLDocManager::CTSLDocManager()
{
    SetMaxDocsOpen(1);
    Bind(wxEVT_MENU, &CTSLDocManager::OnOpen, this, wxID_OPEN);
    // Printing is the List View's. The manager sees the frame's commands first, and its own
    // printing would print the document view's drawing: a blank page.
    Bind(wxEVT_MENU, [](wxCommandEvent&) {
        if (auto* frame = dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()))
            frame->PrintList();
    }, wxID_PRINT);
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) {
        const auto* frame = dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow());
        event.Enable(frame && frame->CanPrintList());
    }, wxID_PRINT);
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
