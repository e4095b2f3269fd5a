/*
 * Adds the commands for the site's files to the Scan and Tools menus and binds them to methods of
 * the active document. A menu that is not found loses only its entries, since the bindings are
 * made in any case. The enabling rules are asked again at each UI update, so they follow the
 * document's selection and state.
 */
#include "FtpCommands.h"

#include "CMainFrame.h"
#include "DocumentCommand.h"
#include "TSLDoc.h"
#include "ToolCommands.h"

// Menu events are matched by number alone, and these ids come from separate enums. The build stops
// here if ID_SMART_RESCAN does not lie above ID_PREFERENCES, as equal numbers would let one entry
// trigger the other's command.
static_assert(static_cast<int>(ID_SMART_RESCAN) > static_cast<int>(ID_PREFERENCES));

namespace {

// The title is matched without its mnemonic mark. Null means the bar has no such menu, and the
// callers then skip its entries.
wxMenu* MenuNamed(wxMenuBar* bar, const char* title)
{
    const int index = bar->FindMenu(title);
    return index == wxNOT_FOUND ? nullptr : bar->GetMenu(static_cast<size_t>(index));
}

// A smart rescan needs a finished, stopped, interrupted, loaded or compared map and an engine.
bool MayRescan(const CTSLDoc& doc)
{
    return doc.OnUpdateSmartRescan() && doc.GetCrandle() != nullptr;
}

}  // namespace

void AddFtpCommands(CMainFrame& frame)
{
    wxMenuBar* bar = frame.GetMenuBar();
    if (wxMenu* scan = MenuNamed(bar, "Scan"))
        scan->Append(ID_SMART_RESCAN, "Smart Rescan", "Bring the site map up to date with the changed files");
    if (wxMenu* tools = MenuNamed(bar, "Tools")) {
        tools->AppendSeparator();
        tools->Append(ID_EDIT_FILE, "&Edit File", "Open the selected file in its editor");
        tools->Append(ID_OPEN_IN_TEXT_EDITOR, "Open in &Text Editor", "Open the selected file in the text editor");
        tools->Append(ID_OPEN_IN_WORD_PROCESSOR, "Open in Wo&rd Processor",
                      "Open the selected file in the word processor");
        tools->Append(ID_OPEN_WITH, "Open W&ith...", "Open the selected file with a program you choose");
        tools->AppendSeparator();
        tools->Append(ID_DEPLOY, "&Deploy Marked Files...", "Upload the files marked for deployment by FTP");
    }

    // Shared by the four commands that open a file: they need a current node and a document that
    // is not busy. It captures nothing, so the copies kept by the bindings outlast this function.
    const auto selected = [](CTSLDoc& doc) { return doc.GetCurrentNode() != nullptr && !doc.IsBusy(); };
    BindDocumentCommand(frame, ID_SMART_RESCAN, [](CTSLDoc& doc) { doc.OnSmartRescan(); }, MayRescan);
    BindDocumentCommand(frame, ID_EDIT_FILE, [](CTSLDoc& doc) { doc.OnEditFile(); }, selected);
    BindDocumentCommand(frame, ID_OPEN_IN_TEXT_EDITOR, [](CTSLDoc& doc) { doc.OnOpenWithNotepad(); }, selected);
    BindDocumentCommand(frame, ID_OPEN_IN_WORD_PROCESSOR, [](CTSLDoc& doc) { doc.OnOpenWithWordPad(); }, selected);
    BindDocumentCommand(frame, ID_OPEN_WITH, [](CTSLDoc& doc) { doc.OnOpenWith(); }, selected);
    BindDocumentCommand(frame, ID_DEPLOY, [](CTSLDoc& doc) { doc.OnDeploy(); },
                        [](CTSLDoc& doc) { return doc.OnUpdateDeploy() && !doc.IsBusy(); });
}
