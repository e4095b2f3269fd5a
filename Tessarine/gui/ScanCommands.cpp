#include "ScanCommands.h"

#include "CMainFrame.h"
#include "TSLDoc.h"

#include <functional>

namespace {

// Binds a command to an action on the active document and its enabling to a rule of it;
// without a document the command is disabled.
void BindCommand(CMainFrame& frame, int id, std::function<void(CTSLDoc&)> action,
                 std::function<bool(CTSLDoc&)> enabled)
{
    frame.Bind(
        wxEVT_MENU,
        [&frame, action](wxCommandEvent&) {
            if (CTSLDoc* doc = frame.GetActiveSiteDocument())
                action(*doc);
        },
        id);
    frame.Bind(
        wxEVT_UPDATE_UI,
        [&frame, enabled](wxUpdateUIEvent& event) {
            CTSLDoc* doc = frame.GetActiveSiteDocument();
            event.Enable(doc && enabled(*doc));
        },
        id);
}

}  // namespace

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
    bar->Insert(help == wxNOT_FOUND ? bar->GetMenuCount() : static_cast<size_t>(help), scan, "&Scan");

    BindCommand(frame, ID_SCAN_START, [](CTSLDoc& doc) { doc.OnScanStart(); },
                [](CTSLDoc& doc) { return doc.OnUpdateScanStart(); });
    BindCommand(frame, ID_SCAN_STOP, [](CTSLDoc& doc) { doc.StopScan(); },
                [](CTSLDoc& doc) { return doc.OnUpdateScanStop(); });
    BindCommand(frame, ID_SCAN_CONTINUE, [](CTSLDoc& doc) { doc.OnScanContinue(); },
                [](CTSLDoc& doc) { return doc.OnUpdateScanContinue(); });
    BindCommand(frame, ID_SCAN_CHECK_EXTERNALS, [](CTSLDoc& doc) { doc.OnScanCheckExternals(); },
                [](CTSLDoc& doc) { return doc.OnUpdateNeedsSiteMap(); });
    BindCommand(frame, ID_DUMP_THREAD_STATE, [](CTSLDoc& doc) { doc.OnDumpThreadState(); },
                [](CTSLDoc& doc) { return doc.GetCrandle() != nullptr; });
}
