/*
 * Adds the find and replace entries to the Edit menu and gives the document what its searches need
 * from the windows. Menu commands go to the active document, whose rules also enable them. The
 * CWxDocumentUi methods here lead the other way, from the document to the find dialog, the Source
 * View, the list selection and the painting of windows.
 */
#include "FindCommands.h"

#include "CDlgFindReplace.h"
#include "CMainFrame.h"
#include "CSourceView.h"
#include "CWxDocumentUi.h"
#include "DesktopIds.h"
#include "DocumentCommand.h"
#include "TSLDoc.h"
#include "ViewCommands.h"

#include <wx/utils.h>


namespace {

// The Source View as find and replace edits it.
class SourceViewFindEditor : public IFindSourceEditor {
public:
    explicit SourceViewFindEditor(CMainFrame& frame) : m_frame(frame) {}

    std::string TextBytes() override { return View() ? View()->GetTextBytes() : std::string(); }
    // Gives -1 without a view, which differs from 0, the start of the text.
    long Caret() override { return View() ? static_cast<long>(View()->GetSelectionBytes().second) : -1; }
    void ShowMatch(std::size_t start, std::size_t end) override
    {
        if (CSourceView* view = View())
            view->ShowMatch(start, end);
    }
    void ReplaceSelection(const std::string& text) override
    {
        CSourceView* view = View();
        if (!view || view->Page().readOnly)
            return;
        // The open find dialog locks the editor against typing, not against its replacements.
        const bool locked = view->Editor()->GetReadOnly();
        // The lock is lifted for this one replacement and then put back as it was, so an editor
        // that was unlocked stays unlocked.
        view->Editor()->SetReadOnly(false);
        view->ReplaceSelection(text);
        view->Editor()->SetReadOnly(locked);
    }
    // Asks the page and not the editor control, so the lock set while the find dialog is open does
    // not count. A missing view counts as read-only.
    bool ReadOnlyByItself() override { return !View() || View()->Page().readOnly; }
    bool IsModified() override { return View() && View()->Editor()->IsModified(); }
    void OfferToSave() override
    {
        if (CSourceView* view = View())
            view->SaveSourceViewData(false, true);
    }

private:
    // Looked up at each call instead of stored, so no stale pointer is kept if the view changes;
    // null when the tab holds no CSourceView, which each caller tests for.
    CSourceView* View() const { return dynamic_cast<CSourceView*>(m_frame.GetView(kViewSource)); }
    CMainFrame& m_frame;
};

}  // namespace

void AddFindCommands(CMainFrame& frame)
{
    wxMenuBar* bar = frame.GetMenuBar();
    const int editIndex = bar->FindMenu("Edit");
    // Without an Edit menu the entries are left out, but the commands below are still bound to the
    // frame.
    if (editIndex != wxNOT_FOUND) {
        wxMenu* edit = bar->GetMenu(static_cast<size_t>(editIndex));
        edit->AppendSeparator();
        edit->Append(wxID_FIND, "&Find...\tCtrl+F", "Find text in the page of the Source View or the selected files");
        edit->Append(ID_FIND_NEXT, "Find &Next\tF3", "Show the next match");
        edit->Append(wxID_REPLACE, "R&eplace...\tCtrl+H", "Replace text in the page of the Source View");
        edit->Append(ID_GLOBAL_FIND_REPLACE, "&Global Find and Replace...",
                     "Find and replace text in every HTML page of the site");
    }
    BindDocumentCommand(frame, wxID_FIND, [](CTSLDoc& doc) { doc.OnEditFind(); },
                        [](CTSLDoc& doc) { return doc.OnUpdateEditFind(); });
    BindDocumentCommand(frame, ID_FIND_NEXT, [](CTSLDoc& doc) { doc.OnEditFindNext(); },
                        [](CTSLDoc& doc) { return doc.OnUpdateEditFindNext(); });
    BindDocumentCommand(frame, wxID_REPLACE, [](CTSLDoc& doc) { doc.OnEditReplace(false); },
                        [](CTSLDoc& doc) { return doc.OnUpdateEditReplace(); });
    BindDocumentCommand(frame, ID_GLOBAL_FIND_REPLACE, [](CTSLDoc& doc) { doc.OnGlobalFindReplace(false); },
                        [](CTSLDoc& doc) { return doc.OnUpdateGlobalFindReplace(); });
}

std::unique_ptr<IFindDialog> CWxDocumentUi::MakeFindDialog(CTSLDoc& doc, int layout)
{
    return std::make_unique<CFindDialogHold>(new CDlgFindReplace(m_frame, doc, layout));
}

IFindSourceEditor* CWxDocumentUi::FindSourceEditor()
{
    // Made at the first request and then reused. m_findEditor keeps ownership, so the returned
    // pointer is valid as long as this object and must not be deleted by the caller.
    if (!m_findEditor)
        m_findEditor = std::make_unique<SourceViewFindEditor>(m_frame);
    return m_findEditor.get();
}

std::vector<std::string> CWxDocumentUi::SelectedListUrls()
{
    return m_frame.GetSelectedUrls();
}

void CWxDocumentUi::WhileSearching()
{
    // Windows paint while a search runs; none takes input.
    wxWindowDisabler disabled;
    // Handles the waiting events while the disabler above is still in scope; its destructor
    // enables the windows again on return. The argument true makes a call from within another
    // yield return quietly instead of raising an assertion.
    wxTheApp->Yield(true);
}
