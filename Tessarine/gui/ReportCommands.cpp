#include "ReportCommands.h"

#include "CMainFrame.h"
#include "DocumentCommand.h"
#include "TSLDoc.h"

void AddReportCommands(CMainFrame& frame)
{
    wxMenuBar* bar = frame.GetMenuBar();
    const int fileIndex = bar->FindMenu("File");
    if (fileIndex != wxNOT_FOUND) {
        wxMenu* file = bar->GetMenu(static_cast<size_t>(fileIndex));
        std::size_t at = 0;
        if (!file->FindChildItem(wxID_OPEN, &at))
            at = 0;
        file->Insert(at + 1, ID_FILE_SAVE_MAP, "&Save Site Map", "Store the site map in its file");
        file->Insert(at + 2, ID_FILE_SAVE_MAP_AS, "Save Site Map &As...", "Store the site map in a file of another name");
    }
    auto* reports = new wxMenu;
    reports->Append(ID_GENERATE_REPORTS, "&Generate Reports...", "Make the reports of the site map");
    reports->Append(ID_VIEW_REPORT, "&View Report", "Show the last HTML reports again");
    const int help = bar->FindMenu("Help");
    bar->Insert(help == wxNOT_FOUND ? bar->GetMenuCount() : static_cast<size_t>(help), reports, "&Reports");

    // An untitled map is named first.
    BindDocumentCommand(
        frame, ID_FILE_SAVE_MAP, [](CTSLDoc& doc) { doc.IsUntitledSiteMap() ? doc.OnFileSaveAs() : doc.OnFileSave(); },
                        [](CTSLDoc& doc) { return doc.HasSiteMap() && !doc.IsBusy(); });
    BindDocumentCommand(frame, ID_FILE_SAVE_MAP_AS, [](CTSLDoc& doc) { doc.OnFileSaveAs(); },
                        [](CTSLDoc& doc) { return doc.HasSiteMap() && !doc.IsBusy(); });
    BindDocumentCommand(frame, ID_GENERATE_REPORTS, [](CTSLDoc& doc) { doc.OnGenerateReports(); },
                        [](CTSLDoc& doc) { return doc.HasSiteMap() && !doc.IsBusy(); });
    BindDocumentCommand(frame, ID_VIEW_REPORT, [](CTSLDoc& doc) { doc.OnViewReport(); },
                        [](CTSLDoc& doc) { return !doc.GetReportRoot().empty(); });
}
