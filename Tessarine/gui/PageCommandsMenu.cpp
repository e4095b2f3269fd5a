/*
 * Builds the Open With submenu, passes a chosen entry to the document and brings a tab to the
 * front. Menu ids are firstId plus an OpenWithEntry value, so a caller subtracts firstId before
 * calling RunOpenWithEntry.
 */
#include "PageCommandsMenu.h"

#include "CMainFrame.h"
#include "TSLDoc.h"

namespace {

// The views take the selected page again.
constexpr int kHintReloadViews = 9;

}  // namespace

wxMenu* MakeOpenWithMenu(int firstId, bool textEditorsEnabled)
{
    auto* open = new wxMenu;
    open->Append(firstId + kOpenEditFile, "&Edit File");
    open->Append(firstId + kOpenTextEditor, "Open with &Text Editor")->Enable(textEditorsEnabled);
    open->Append(firstId + kOpenWordProcessor, "Open with &Word Processor")->Enable(textEditorsEnabled);
    open->Append(firstId + kOpenWithProgram, "Open W&ith...");
    return open;
}

void RunOpenWithEntry(CTSLDoc& doc, int entry)
{
    switch (entry) {
    case kOpenEditFile: doc.OnEditFile(); break;
    case kOpenTextEditor: doc.OnOpenWithNotepad(); break;
    case kOpenWordProcessor: doc.OnOpenWithWordPad(); break;
    case kOpenWithProgram: doc.OnOpenWith(); break;
    // An entry outside the four does nothing.
    default: break;
    }
}

void ShowSelectedPageInTab(CMainFrame* frame, int tab)
{
    if (!frame)
        return;
    // The tab changes first, so the views update with it already in front.
    frame->ShowInBrowser(tab);
    frame->UpdateAllViews(kHintReloadViews);
}
