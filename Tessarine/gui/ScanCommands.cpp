/*
 * Builds the Scan menu and ties each entry to an action of the active document and to the test
 * that enables it. The frame must already have its menu bar, since the new menu is inserted there.
 */
#include "ScanCommands.h"

#include "CMainFrame.h"
#include "DocumentCommand.h"
#include "TSLDoc.h"

void AddScanCommands(CMainFrame& frame)
{
    auto* scan = new wxMenu;
    scan->Append(ID_SCAN_START, "&Start Scan\tF5", "Scan the site with the scan parameters");
    scan->Append(ID_SCAN_STOP, "S&top Scan", "Stop the running scan (Continue resumes it)");
    scan->Append(ID_SCAN_CONTINUE, "&Continue Scan", "Continue a stopped scan");
    scan->AppendSeparator();
    scan->Append(ID_SCAN_CHECK_EXTERNALS, "Check &External Links", "Verify the external links of the site map");
    scan->Append(ID_DUMP_THREAD_STATE, "&Dump Thread State", "Write the state of the engine's threads to its trace");
    wxMenuBar* bar = frame.GetMenuBar();
    const int help = bar->FindMenu("Help");
    // Goes in front of Help, or to the end of the bar when there is no Help menu.
    bar->Insert(help == wxNOT_FOUND ? bar->GetMenuCount() : static_cast<size_t>(help), scan, "&Scan");

    BindDocumentCommand(frame, ID_SCAN_START, [](CTSLDoc& doc) { doc.OnScanStart(); },
                [](CTSLDoc& doc) { return doc.OnUpdateScanStart(); });
    BindDocumentCommand(frame, ID_SCAN_STOP, [](CTSLDoc& doc) { doc.StopScan(); },
                [](CTSLDoc& doc) { return doc.OnUpdateScanStop(); });
    BindDocumentCommand(frame, ID_SCAN_CONTINUE, [](CTSLDoc& doc) { doc.OnScanContinue(); },
                [](CTSLDoc& doc) { return doc.OnUpdateScanContinue(); });
    // This command depends on the document's site map rule instead of one of the scan rules.
    BindDocumentCommand(frame, ID_SCAN_CHECK_EXTERNALS, [](CTSLDoc& doc) { doc.OnScanCheckExternals(); },
                [](CTSLDoc& doc) { return doc.OnUpdateNeedsSiteMap(); });
    // Enabled only while the document has the object that GetCrandle returns.
    BindDocumentCommand(frame, ID_DUMP_THREAD_STATE, [](CTSLDoc& doc) { doc.OnDumpThreadState(); },
                [](CTSLDoc& doc) { return doc.GetCrandle() != nullptr; });
}
