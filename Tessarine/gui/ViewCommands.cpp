/*
 * Builds the Edit menu, extends the View and Tools menus and routes the editing commands to the
 * view that should take them. The target is chosen anew at each event, so the menu handler and the
 * update handler of a command have to make the same choice, or an enabled item would do nothing.
 * Cut, Copy, Paste and Delete prefer the active File View and fall back to the Source View in
 * front. The Tools menu has to exist before AddViewCommands runs, or its two items are not added.
 */
#include "ViewCommands.h"

#include "CDlgRegExTester.h"
#include "CDlgTips.h"
#include "CMainFrame.h"
#include "CPropertiesSheet.h"
#include "CSourceView.h"
#include "CTSTreeView.h"
#include "DocumentCommand.h"
#include "TSLDoc.h"
#include "ToolCommands.h"

namespace {

// The File View while it is the active view and shows a site document.
CTSTreeView* ActiveFileView(CMainFrame& frame)
{
    // A File View without a document counts as not active, so the callers then turn to the Source
    // View instead of running commands on an empty tree.
    CTSTreeView* tree = frame.IsFileViewActive() ? frame.GetFileTree() : nullptr;
    return tree && tree->GetDocument() ? tree : nullptr;
}

CSourceView* SourceViewInFront(CMainFrame& frame)
{
    // The cast gives null when the view at that index is missing or of another class, so callers
    // need just one null check.
    return frame.GetCurrentViewIndex() == kViewSource ? dynamic_cast<CSourceView*>(frame.GetView(kViewSource))
                                                      : nullptr;
}

// The Source View while it is in front and the File View is not the active view.
CSourceView* ActiveSourceView(CMainFrame& frame)
{
    return ActiveFileView(frame) ? nullptr : SourceViewInFront(frame);
}

// The part after the tab is the shortcut. editCommand below splits it off again when the File View
// supplies its own wording.
constexpr const char* kCutText = "Cu&t\tCtrl+X";
constexpr const char* kCopyText = "&Copy\tCtrl+C";
constexpr const char* kPasteText = "&Paste\tCtrl+V";
constexpr const char* kDeleteText = "&Delete\tDel";

}  // namespace

void ShowTipOfTheDay(CMainFrame& frame)
{
    CDlgTips tips(&frame);
    tips.ShowModal();
}

void AddViewCommands(CMainFrame& frame)
{
    wxMenuBar* bar = frame.GetMenuBar();
    auto* edit = new wxMenu;
    edit->Append(wxID_UNDO, "&Undo\tCtrl+Z");
    edit->AppendSeparator();
    edit->Append(wxID_CUT, kCutText);
    edit->Append(wxID_COPY, kCopyText);
    edit->Append(wxID_PASTE, kPasteText);
    edit->Append(wxID_DELETE, kDeleteText);
    edit->AppendSeparator();
    edit->Append(wxID_SELECTALL, "Select &All\tCtrl+A");
    edit->AppendSeparator();
    edit->Append(ID_ITEM_PROPERTIES, "P&roperties...", "Properties of the selected item");
    // Position 1 is the second place on the bar, so at least one menu has to be there already.
    bar->Insert(1, edit, "&Edit");

    if (const int viewIndex = bar->FindMenu("View"); viewIndex != wxNOT_FOUND) {
        wxMenu* view = bar->GetMenu(static_cast<size_t>(viewIndex));
        view->AppendSeparator();
        view->Append(ID_SHOW_START_PAGE, "Show &Start Page\tAlt+Home", "Make the site's start page the selected page");
    }

    const int toolsIndex = bar->FindMenu("Tools");
    if (toolsIndex != wxNOT_FOUND) {
        wxMenu* tools = bar->GetMenu(static_cast<size_t>(toolsIndex));
        tools->AppendSeparator();
        tools->Append(ID_REGEX_TESTER, "Re&gular Expression Tester...", "Try a regular expression on the page's source");
        tools->Append(ID_TIP_OF_THE_DAY, "Tip of the Da&y...", "Show a tip");
    }

    // Cut, Copy, Paste and Delete act on the File View's items while it is the active view
    // (enabled and named as in its context menu), else on the Source View's text while it is
    // in front.
    const auto editCommand = [&frame](int id, const wxString& text, CTSTreeView::EditCommand treeCommand,
                                      auto action, auto enabled) {
        // The command, the action and the enabling test are captured by value: they are parameters
        // of editCommand and end with its call, while the bound handlers stay with the frame.
        frame.Bind(wxEVT_MENU, [&frame, treeCommand, action](wxCommandEvent&) {
            if (CTSTreeView* tree = ActiveFileView(frame))
                tree->RunEditCommand(treeCommand);
            else if (CSourceView* view = ActiveSourceView(frame))
                action(*view);
        }, id);
        frame.Bind(wxEVT_UPDATE_UI, [&frame, text, treeCommand, enabled](wxUpdateUIEvent& event) {
            // For "Cu&t\tCtrl+X" this gives "\tCtrl+X", which is put behind the tree's own wording
            // so that the item keeps its shortcut when it is renamed.
            const wxString accelerator = text.Contains('\t') ? "\t" + text.AfterFirst('\t') : wxString();
            if (CTSTreeView* tree = ActiveFileView(frame)) {
                event.SetText(tree->EditCommandText(treeCommand) + accelerator);
                event.Enable(tree->CanRunEditCommand(treeCommand));
                return;
            }
            // An earlier update may have left the File View's wording on the item, so the plain
            // text is put back.
            event.SetText(text);
            CSourceView* view = ActiveSourceView(frame);
            event.Enable(view && enabled(*view));
        }, id);
    };
    // Cut changes the text and needs a selection, so it asks for a writable editor as well as
    // selected text; Copy below needs the selection alone.
    editCommand(wxID_CUT, kCutText, CTSTreeView::kEditCut, [](CSourceView& v) { v.Editor()->Cut(); },
                [](CSourceView& v) { return !v.Editor()->GetReadOnly() && !v.Editor()->GetSelectedText().empty(); });
    editCommand(wxID_COPY, kCopyText, CTSTreeView::kEditCopy, [](CSourceView& v) { v.Editor()->Copy(); },
                [](CSourceView& v) { return !v.Editor()->GetSelectedText().empty(); });
    editCommand(wxID_PASTE, kPasteText, CTSTreeView::kEditPaste, [](CSourceView& v) { v.Editor()->Paste(); },
                [](CSourceView& v) { return !v.Editor()->GetReadOnly() && v.Editor()->CanPaste(); });
    // The editor's clear command removes the selection or, without one, the character after the
    // caret. It therefore needs no selection, unlike Cut.
    editCommand(wxID_DELETE, kDeleteText, CTSTreeView::kEditDelete,
                [](CSourceView& v) { v.Editor()->CmdKeyExecute(wxSTC_CMD_CLEAR); }, [](CSourceView&) { return true; });
    // Undo: the Source View's last edit while it is in front (and the File View not active),
    // else the document's last file operation.
    frame.Bind(wxEVT_MENU, [&frame](wxCommandEvent&) {
        // The document's undo is reached through the tree even when the File View is not the
        // active view; a tree with a document is enough.
        if (CSourceView* view = ActiveSourceView(frame))
            view->Undo();
        else if (CTSTreeView* tree = frame.GetFileTree(); tree && tree->GetDocument())
            tree->OnUndo();
    }, wxID_UNDO);
    // Asks in the same order as the handler above, so the enabled state belongs to the undo that
    // would run.
    frame.Bind(wxEVT_UPDATE_UI, [&frame](wxUpdateUIEvent& event) {
        if (CSourceView* view = ActiveSourceView(frame)) {
            event.Enable(view->CanUndo());
            return;
        }
        CTSTreeView* tree = frame.GetFileTree();
        event.Enable(tree && tree->GetDocument() && tree->GetDocument()->CanUndo());
    }, wxID_UNDO);
    frame.Bind(wxEVT_MENU, [&frame](wxCommandEvent&) {
        // Uses the view in front rather than ActiveSourceView, so the text can be selected even
        // while the File View is active.
        if (CSourceView* view = SourceViewInFront(frame); view && view->Editor()->GetLength() > 0)
            view->Editor()->SelectAll();
    }, wxID_SELECTALL);
    frame.Bind(wxEVT_UPDATE_UI, [&frame](wxUpdateUIEvent& event) {
        // The view is fetched whether or not it is in front, because the rule receives the current
        // view index and the text length separately. A missing view counts as length 0.
        CSourceView* view = dynamic_cast<CSourceView*>(frame.GetView(kViewSource));
        const auto rule = CTSLDoc::SelectAllRule(frame.GetCurrentViewIndex(),
                                                 view ? static_cast<std::size_t>(view->Editor()->GetLength()) : 0);
        // When the rule gives no answer, the item's state is left as it is.
        if (rule)
            event.Enable(*rule);
    }, wxID_SELECTALL);

    // Properties: the File View's one selected item (a folder or a file) while it is the
    // active view, else the selected page.
    BindDocumentCommand(
        frame, ID_ITEM_PROPERTIES,
        [&frame](CTSLDoc&) {
            if (CTSTreeView* tree = ActiveFileView(frame))
                tree->OnProperties();
            else
                ShowSelectedPageProperties(frame);
        },
        [&frame](CTSLDoc& doc) {
            // The selected count is taken from the tree even when it is not the active view, and
            // is 0 without a tree; the document's rule decides from it.
            CTSTreeView* tree = frame.GetFileTree();
            return doc.OnUpdateItemProperties(tree ? tree->Logic().GetSelectedCount() : 0);
        });
    BindDocumentCommand(frame, ID_SHOW_START_PAGE, [](CTSLDoc& doc) { doc.OnShowStartPage(); },
                        [](CTSLDoc& doc) { return doc.OnUpdateNeedsSiteMap(); });
    BindDocumentCommand(frame, ID_REGEX_TESTER, [&frame](CTSLDoc& doc) { CDlgRegExTester::Open(frame, doc); },
                        [](CTSLDoc& doc) { return doc.OnUpdateLoadedMapCommands(); });
    frame.Bind(wxEVT_MENU, [&frame](wxCommandEvent&) { ShowTipOfTheDay(frame); }, ID_TIP_OF_THE_DAY);
}
