/*
 * Extends the frame's menu bar with the site commands and a Tools menu, then binds the ids to
 * their handlers. Preferences is bound straight to the frame and so does not depend on a document.
 * The other commands go through BindDocumentCommand with two callbacks, one that runs the command
 * on the document and one that says whether it is enabled. The frame's menu bar has to be set
 * first, as it is used here without a check.
 */
#include "ToolCommands.h"

#include "CMainFrame.h"
#include "CPreferencesSheet.h"
#include "DocumentCommand.h"
#include "ReportCommands.h"
#include "TSLDoc.h"

// Menu ids of the frame are one space: the tool commands follow the list reports.
static_assert(static_cast<int>(ID_EDIT_SCAN_PARAMETERS) > static_cast<int>(ID_LIST_REPORT_LAST));

void RunPreferences(CMainFrame& frame, int firstPage)
{
    CPreferencesSheet sheet(&frame, frame.GetActiveSiteDocument(), firstPage);
    sheet.ShowModal();
}

void AddToolCommands(CMainFrame& frame)
{
    wxMenuBar* bar = frame.GetMenuBar();
    const int scanIndex = bar->FindMenu("Scan");
    wxMenu* scan = scanIndex == wxNOT_FOUND ? nullptr : bar->GetMenu(static_cast<size_t>(scanIndex));
    // Without a Scan menu its four items are left out, but their commands are still bound below.
    if (scan) {
        scan->AppendSeparator();
        scan->Append(ID_EDIT_SCAN_PARAMETERS, "Edit Scan &Parameters...", "Edit the scan parameters of the site");
        scan->Append(ID_ADD_GLOBAL_PAGE_RULE, "Add &Global Page Rule...",
                     "Add a page rule that every page of the site is checked against");
        scan->Append(ID_SCAN_COMPARE_SITES, "Compare S&ites...", "Compare two scans of a site");
        scan->Append(ID_VIEW_COMPARISON_REPORT, "View Comparison &Report", "Show the last comparison's report again");
    }

    auto* tools = new wxMenu;
    tools->Append(ID_LAUNCH_MONITOR, "&Launch Monitor", "Start the monitor that runs scheduled scans");
    tools->AppendSeparator();
    tools->Append(ID_PREFERENCES, "&Preferences...", "Settings of the program");
    const int help = bar->FindMenu("Help");
    // Inserting at the index of Help pushes Help to the right: with Help at 4, Tools becomes 4 and
    // Help 5. With no Help menu, the menu count as position appends Tools at the end.
    bar->Insert(help == wxNOT_FOUND ? bar->GetMenuCount() : static_cast<size_t>(help), tools, "&Tools");
    frame.Bind(
        wxEVT_MENU, [&frame](wxCommandEvent&) { RunPreferences(frame, CPreferencesSheet::kGeneral); },
        ID_PREFERENCES);

    BindDocumentCommand(frame, ID_EDIT_SCAN_PARAMETERS, [](CTSLDoc& doc) { doc.OnEditScanParameters(); },
                        [](CTSLDoc& doc) { return doc.OnUpdateEditScanParameters(); });
    BindDocumentCommand(frame, ID_ADD_GLOBAL_PAGE_RULE, [](CTSLDoc& doc) { doc.OnAddGlobalVettic(); },
                        [](CTSLDoc& doc) { return doc.OnUpdateVetticCommands(); });
    BindDocumentCommand(frame, ID_LAUNCH_MONITOR, [](CTSLDoc& doc) { doc.OnLaunchMonitor(); },
                        [](CTSLDoc&) { return true; });
    // Comparing needs both the document's consent and a GUI state of 0.
    BindDocumentCommand(frame, ID_SCAN_COMPARE_SITES, [](CTSLDoc& doc) { doc.OnScanCompareSites(); },
                        [&frame](CTSLDoc& doc) { return doc.OnUpdateScanCompareSites() && frame.GetGUIState() == 0; });
    BindDocumentCommand(frame, ID_VIEW_COMPARISON_REPORT, [](CTSLDoc& doc) { doc.OnViewComparisonReport(); },
                        [](CTSLDoc& doc) {
                            // A comparison made from this document has written its report; the
                            // comparison leaves the document's own site in place.
                            return doc.OnUpdateViewComparisonReport();
                        });
}
