/*
 * Adds the orphan, page rule, mail and list export commands to the Tools menu and binds them to
 * the active document. Three of them hand both the action and its enabling to the document. Mail
 * is handled here instead: its enabling depends on the scan status, and its action checks the
 * template folder before it opens the dialog.
 */
#include "MaintenanceCommands.h"

#include "CDlgSendMail.h"
#include "CMainFrame.h"
#include "DocumentCommand.h"
#include "TSLDoc.h"
#include "ToolCommands.h"

#include <filesystem>

namespace {

constexpr int kReportOptionsPage = 1;

// Mail is offered in these four states; with any other status the command stays disabled.
bool HasScanResult(const CTSLDoc& doc)
{
    const int status = doc.GetScanStatus();
    return status == CTSLDoc::kScanComplete || status == CTSLDoc::kScanStopped || status == CTSLDoc::kSiteMapLoaded ||
           status == CTSLDoc::kScanInterrupted;
}

void SendMail(CMainFrame& frame, CTSLDoc& doc)
{
    std::error_code error;
    // The error_code overload reports failure as false instead of throwing, so a missing folder, a
    // path to a plain file and a failed query all lead to the question below.
    if (!std::filesystem::is_directory(doc.GetTemplateFolder(), error)) {
        // The user may set the folder at once; the mail dialog opens with the next command.
        if (doc.Ui().AskYesNo("The template folder " + doc.GetTemplateFolder() +
                              " does not exist. Do you want to set it in the Preferences now?"))
            RunPreferences(frame, kReportOptionsPage);
        return;
    }
    CDlgSendMail dialog(&frame, doc.GetTemplateFolder(), &doc);
    // Blocks until the dialog is closed, which is why it can live on the stack.
    dialog.ShowModal();
}

}  // namespace

void AddMaintenanceCommands(CMainFrame& frame)
{
    wxMenuBar* bar = frame.GetMenuBar();
    const int toolsIndex = bar->FindMenu("Tools");
    // Without a Tools menu this leaves before the bindings too, so none of the four commands is
    // then handled.
    if (toolsIndex == wxNOT_FOUND)
        return;
    wxMenu* tools = bar->GetMenu(static_cast<size_t>(toolsIndex));
    tools->AppendSeparator();
    tools->Append(ID_MANAGE_ORPHANS, "Manage &Orphans...", "Adopt orphan files of a site in a folder");
    tools->Append(ID_EDIT_VETTICS, "&Compound Page Rules...", "Join page rules with AND and OR");
    tools->Append(ID_TOOLS_SEND, "Send &Mail...", "Mail about the selected pages from a template");
    tools->Append(ID_LIST_EXPORT, "E&xport List...", "Save the List View's report as HTML, CSV or XML");

    BindDocumentCommand(frame, ID_MANAGE_ORPHANS, [](CTSLDoc& doc) { doc.OnToolsManageOrphans(); },
                        [](CTSLDoc& doc) { return doc.OnUpdateManageOrphans(); });
    BindDocumentCommand(frame, ID_EDIT_VETTICS, [](CTSLDoc& doc) { doc.OnEditVettics(); },
                        [](CTSLDoc& doc) { return doc.OnUpdateVetticCommands(); });
    // Captures the frame as the dialog's parent. The reference stays valid because the handler is
    // bound to that same frame.
    BindDocumentCommand(frame, ID_TOOLS_SEND, [&frame](CTSLDoc& doc) { SendMail(frame, doc); },
                        [](CTSLDoc& doc) { return HasScanResult(doc); });
    BindDocumentCommand(frame, ID_LIST_EXPORT, [](CTSLDoc& doc) { doc.OnListExport(); },
                        [](CTSLDoc& doc) { return doc.OnUpdateListExport(); });
}
