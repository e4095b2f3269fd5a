/*
 * Adds the site-map file and report commands to the main frame's menus and connects them to the
 * active document. The single commands each pair an action with a test that tells whether it is
 * enabled. The list reports share two handlers over one range of ids, and a report's place in the
 * name table fixes both its menu id and its document command. The frame must have its menu bar
 * before AddReportCommands is called.
 */
#include "ReportCommands.h"

#include "CMainFrame.h"
#include "DocumentCommand.h"
#include "TSLDoc.h"

namespace {

// The list reports in the order of their commands.
const char* const kListReports[] = {
    "All Files and Links",     "All Files",               "HTML Pages",            "Flash Pages",
    "Image Files",             "Video Files",             "Sound Files",           "CGI Scripts",
    "Java Applets",            "ActiveX Controls",        "Acrobat Documents",     "Image Maps",
    "Style Sheets",            "Links to External Sites", "Mailto Links",          "Domino Documents",
    "Domino Databases",        "Domino Forms",            "Domino Views",          "Domino Navigators",
    "Domino Searches",         "Domino Agents",           "All Problems",          "Pages with Broken Links",
    "Links Not Found",         "Broken Links - Details",  "Failed Vettics",        "Permanently Moved Pages",
    "Slow Downloading Pages",  "Orphan Files",            "Vettics",               "Pages with Active Content",
    "Pages Using Java",        "Pages Using JavaScript",  "Pages Using ActiveX",   "Pages Using VB Script",
    "Pages Using Frames",      "Pages Using Forms",
};
// Name and command are tied by position alone: "Image Files" at index 4 has the id
// ID_LIST_REPORT_FIRST + 4 and the command 32803. The check catches a wrong number of names but
// not a changed order.
static_assert(std::size(kListReports) == ID_LIST_REPORT_LAST - ID_LIST_REPORT_FIRST + 1);

}  // namespace

void AddReportCommands(CMainFrame& frame)
{
    wxMenuBar* bar = frame.GetMenuBar();
    const int fileIndex = bar->FindMenu("File");
    if (fileIndex != wxNOT_FOUND) {
        wxMenu* file = bar->GetMenu(static_cast<size_t>(fileIndex));
        std::size_t at = 0;
        // Without an Open entry the position falls back to 0, which puts the two commands after
        // the menu's first entry.
        if (!file->FindChildItem(wxID_OPEN, &at))
            at = 0;
        file->Insert(at + 1, ID_FILE_SAVE_MAP, "&Save Site Map", "Store the site map in its file");
        file->Insert(at + 2, ID_FILE_SAVE_MAP_AS, "Save Site Map &As...", "Store the site map in a file of another name");
    }
    auto* reports = new wxMenu;
    reports->Append(ID_GENERATE_REPORTS, "&Generate Reports...", "Make the reports of the site map");
    reports->Append(ID_VIEW_REPORT, "&View Report", "Show the last HTML reports again");
    reports->AppendSeparator();
    auto* lists = new wxMenu;
    // The upper bound is inclusive: the offsets run from 0 to 37, one for each of the 38 names.
    for (int i = 0; i <= ID_LIST_REPORT_LAST - ID_LIST_REPORT_FIRST; ++i)
        lists->AppendCheckItem(ID_LIST_REPORT_FIRST + i, kListReports[i], "Show this report in the List View");
    reports->AppendSubMenu(lists, "&List Reports", "Choose the report of the List View");
    reports->Append(ID_CUSTOMIZE_REPORT, "&Customize Report...", "Choose the columns and filters of the report");
    reports->Append(ID_MANAGE_CUSTOM_REPORTS, "&Manage Custom Reports...", "Make, change and remove custom reports");
    const int help = bar->FindMenu("Help");
    // Without a Help menu the Reports menu goes to the end of the bar.
    bar->Insert(help == wxNOT_FOUND ? bar->GetMenuCount() : static_cast<size_t>(help), reports, "&Reports");

    // An untitled map is named first.
    BindDocumentCommand(
        frame, ID_FILE_SAVE_MAP, [](CTSLDoc& doc) { doc.IsUntitledSiteMap() ? doc.OnFileSaveAs() : doc.OnFileSave(); },
                        [](CTSLDoc& doc) { return doc.HasSiteMap() && !doc.IsBusy(); });
    BindDocumentCommand(frame, ID_FILE_SAVE_MAP_AS, [](CTSLDoc& doc) { doc.OnFileSaveAs(); },
                        [](CTSLDoc& doc) { return doc.HasSiteMap() && !doc.IsBusy(); });
    BindDocumentCommand(frame, ID_GENERATE_REPORTS, [](CTSLDoc& doc) { doc.OnGenerateReports(); },
                        [](CTSLDoc& doc) { return doc.HasSiteMap() && !doc.IsBusy(); });
    // The document has its own rule for this command, unlike the neighbouring ones, which need a
    // site map and a document that is not busy.
    BindDocumentCommand(frame, ID_VIEW_REPORT, [](CTSLDoc& doc) { doc.OnViewReport(); },
                        [](CTSLDoc& doc) { return doc.OnUpdateShowReport(); });
    BindDocumentCommand(frame, ID_CUSTOMIZE_REPORT, [](CTSLDoc& doc) { doc.OnCustomizeReport(); },
                        [](CTSLDoc& doc) { return doc.HasSiteMap() && !doc.IsBusy(); });
    BindDocumentCommand(frame, ID_MANAGE_CUSTOM_REPORTS, [](CTSLDoc& doc) { doc.OnManageCustomReports(); },
                        [](CTSLDoc& doc) { return doc.HasSiteMap() && !doc.IsBusy(); });
    frame.Bind(
        wxEVT_MENU,
        [&frame](wxCommandEvent& event) {
            // With no active document the choice is ignored.
            if (CTSLDoc* doc = frame.GetActiveSiteDocument())
                doc->OnSelectReport(ReportCommandOfMenuId(event.GetId()));
        },
        ID_LIST_REPORT_FIRST, ID_LIST_REPORT_LAST);
    frame.Bind(
        wxEVT_UPDATE_UI,
        [&frame](wxUpdateUIEvent& event) {
            CTSLDoc* doc = frame.GetActiveSiteDocument();
            // Stays false when there is no document, so the entry is then both disabled and
            // unchecked.
            bool checked = false;
            // Must run before Check, because the document's answer about the check mark comes back
            // through checked in this call.
            event.Enable(doc && doc->OnUpdateSelectReport(ReportCommandOfMenuId(event.GetId()), checked));
            event.Check(checked);
        },
        ID_LIST_REPORT_FIRST, ID_LIST_REPORT_LAST);
}
