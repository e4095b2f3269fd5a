/*
 * Runs the Find and Replace window for a single page or for many files, together with its result
 * list and the progress of a run. The dialog collects texts and options and leaves the searching
 * to the document. CFindDialogHold is the way in from outside: it looks the dialog up on each call
 * and falls back to a default or does nothing when there is none. The source editor is made
 * read-only while the window is open, so closing has to go through CloseWindow, which unlocks it.
 */
#include "CDlgFindReplace.h"

#include "CDlgProgress.h"
#include "CMainFrame.h"
#include "CSourceView.h"
#include "DesktopIds.h"
#include "FtpTransferRules.h"
#include "HelpPages.h"
#include "TSLDoc.h"

#include <wx/evtloop.h>
#include <wx/statline.h>

#include <chrono>

namespace {

// The Source View's editor, when the view exists.
CSourceView* SourceViewOf(CMainFrame& frame)
{
    return dynamic_cast<CSourceView*>(frame.GetView(kViewSource));
}

}  // namespace

// A virtual list: the control stores no text and asks OnGetItemText for each cell it paints. The
// rows live in m_rows, so after adding or removing one the control must be told the new count.
CDlgFindListCtrl::CDlgFindListCtrl(wxWindow* parent, int id)
    : wxListCtrl(parent, id, wxDefaultPosition, wxSize(500, 200), wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL)
{
    Bind(wxEVT_LIST_COL_CLICK, &CDlgFindListCtrl::OnColumnClick, this);
    Bind(wxEVT_LIST_KEY_DOWN, &CDlgFindListCtrl::OnKeyDown, this);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &CDlgFindListCtrl::OnActivated, this);
}

void CDlgFindListCtrl::SetupColumns()
{
    AppendColumn("Search Files", wxLIST_FORMAT_LEFT, 280);
    AppendColumn("Matches", wxLIST_FORMAT_CENTRE, 60);
    AppendColumn("Status", wxLIST_FORMAT_LEFT, 150);
}

int CDlgFindListCtrl::AddFile(int entryIndex, const std::string& file)
{
    const int line = m_rows.AddFile(entryIndex, file);
    SetItemCount(static_cast<long>(m_rows.Count()));
    return line;
}

// An entry that has no row yields no line, and nothing is repainted.
void CDlgFindListCtrl::UpdateFileResult(int entryIndex, const std::string& status, int matchCount)
{
    if (const std::optional<int> line = m_rows.UpdateFileResult(entryIndex, status, matchCount))
        RefreshItem(*line);
}

void CDlgFindListCtrl::OpenItem(int line)
{
    // Sorting and deleting shift the lines, so the document is given the entry index stored in the
    // row, not the line number.
    if (m_pDoc && line >= 0 && static_cast<std::size_t>(line) < m_rows.Count())
        m_pDoc->OpenFindResult(m_rows.Row(static_cast<std::size_t>(line)).entryIndex);
}

void CDlgFindListCtrl::SortColumn(int column)
{
    // False means the order did not change, so no repaint is needed.
    if (!m_rows.SortByColumn(column))
        return;
    RefreshItems(0, static_cast<long>(m_rows.Count()) - 1);
}

// Removes the selected row from the list and its result from the document. The row goes first,
// because removing it is what yields the entry index the document needs.
void CDlgFindListCtrl::DeleteSelectedLine()
{
    if (!m_pDoc)
        return;
    const long line = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (line < 0)
        return;
    const std::optional<int> entry = m_rows.RemoveLine(static_cast<int>(line));
    if (!entry) {
        wxLogError("CDlgFindListCtrl::OnKeyDown generated an error because an item in the list control was not in the "
                   "internal data structure");
        return;
    }
    m_pDoc->RemoveFindResult(*entry);
    // The selection belongs to the position, not to the row. Without clearing it, the row that
    // moves up would be selected, and a second Delete would remove it too.
    SetItemState(line, 0, wxLIST_STATE_SELECTED);
    SetItemCount(static_cast<long>(m_rows.Count()));
    Refresh();
}

wxString CDlgFindListCtrl::OnGetItemText(long item, long column) const
{
    if (item < 0 || static_cast<std::size_t>(item) >= m_rows.Count())
        return {};
    return wxString::FromUTF8(m_rows.Text(static_cast<std::size_t>(item), static_cast<int>(column)));
}

void CDlgFindListCtrl::OnColumnClick(wxListEvent& event)
{
    SortColumn(event.GetColumn());
}

void CDlgFindListCtrl::OnKeyDown(wxListEvent& event)
{
    // Other keys are passed on, so the list's usual key handling still works.
    if (event.GetKeyCode() == WXK_DELETE)
        DeleteSelectedLine();
    else
        event.Skip();
}

void CDlgFindListCtrl::OnActivated(wxListEvent& event)
{
    // A double-click on a line (the toolkit reports none for the list's empty part).
    if (m_bOpenOnDoubleClick && event.GetIndex() >= 0)
        OpenItem(static_cast<int>(event.GetIndex()));
}

CDlgFindReplace::CDlgFindReplace(CMainFrame& frame, CTSLDoc& doc, int layout)
    : wxDialog(&frame, wxID_ANY, "Find and Replace", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_frame(frame),
      m_doc(doc)
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* fields = new wxFlexGridSizer(2, 6, 6);
    fields->AddGrowableCol(1);
    fields->Add(new wxStaticText(this, wxID_ANY, "Fi&nd what:"), 0, wxALIGN_CENTER_VERTICAL);
    m_findText = new wxTextCtrl(this, ID_FIND_TEXT, {}, wxDefaultPosition, wxSize(260, -1));
    fields->Add(m_findText, 1, wxEXPAND);
    fields->Add(new wxStaticText(this, wxID_ANY, "Re&place with:"), 0, wxALIGN_CENTER_VERTICAL);
    m_replaceText = new wxTextCtrl(this, ID_REPLACE_TEXT);
    fields->Add(m_replaceText, 1, wxEXPAND);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(fields, 0, wxEXPAND);
    auto* boxes = new wxGridSizer(2, 4, 12);
    boxes->Add(new wxCheckBox(this, ID_IGNORE_CASE, "&Ignore case"));
    boxes->Add(new wxCheckBox(this, ID_WHOLE_WORD, "&Whole word"));
    boxes->Add(new wxCheckBox(this, ID_SKIP_TAGS, "Search &outside HTML tags"));
    boxes->Add(new wxCheckBox(this, ID_INSIDE_TAGS, "Search in&side HTML tags"));
    boxes->Add(new wxCheckBox(this, ID_REGULAR_EXPRESSION, "Regular e&xpression"));
    left->Add(boxes, 0, wxTOP, 10);
    top->Add(left, 1, wxEXPAND | wxALL, 10);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(new wxButton(this, ID_FIND, "&Find"), 0, wxEXPAND | wxBOTTOM, 4);
    buttons->Add(new wxButton(this, ID_REPLACE, "&Replace"), 0, wxEXPAND | wxBOTTOM, 4);
    buttons->Add(new wxButton(this, ID_REPLACE_ALL, "Replace &All"), 0, wxEXPAND | wxBOTTOM, 4);
    buttons->Add(new wxButton(this, ID_CLOSE, "Close"), 0, wxEXPAND | wxBOTTOM, 4);
    buttons->Add(new wxButton(this, ID_FIND_HELP, "Help"), 0, wxEXPAND);
    top->Add(buttons, 0, wxALL, 10);
    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(top, 0, wxEXPAND);
    whole->Add(new wxStaticLine(this, ID_LAYOUT_END), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    m_filesLabel = new wxStaticText(this, ID_FILES_LABEL, "Files:");
    whole->Add(m_filesLabel, 0, wxLEFT | wxTOP, 10);
    m_list = new CDlgFindListCtrl(this, ID_FILE_LIST);
    whole->Add(m_list, 1, wxEXPAND | wxALL, 10);
    SetSizerAndFit(whole);

    // The dialog's own initialisation.
    Box(ID_IGNORE_CASE).SetValue(true);
    m_list->SetupColumns();
    m_list->SetDocument(&m_doc);
    // The dialog is initialised in its first layout, where a double-click opens a line.
    m_list->SetOpenOnDoubleClick(true);

    Bind(wxEVT_BUTTON, &CDlgFindReplace::OnFind, this, ID_FIND);
    Bind(wxEVT_BUTTON, &CDlgFindReplace::OnReplace, this, ID_REPLACE);
    Bind(wxEVT_BUTTON, &CDlgFindReplace::OnReplaceAll, this, ID_REPLACE_ALL);
    Bind(wxEVT_BUTTON, &CDlgFindReplace::OnClose, this, ID_CLOSE);
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) { OpenHelpPages("find-replace", ftpdoc::kProductName); }, ID_FIND_HELP);
    Bind(wxEVT_CLOSE_WINDOW, &CDlgFindReplace::OnCloseWindow, this);
    // Escape then acts like a click on Close and so also unlocks the editor.
    SetEscapeId(ID_CLOSE);

    // The dialog shows itself, so creating it is enough to open it. Layout 1 is the single page
    // and 2 the global search; any other value leaves the window as built.
    Show();
    LockSourceEditor(true);
    if (layout == 1)
        ShowSinglePageLayout();
    else if (layout == 2)
        ShowGlobalLayout();
}

// Gives the progress window back even when the dialog is deleted without passing through
// CloseWindow.
CDlgFindReplace::~CDlgFindReplace()
{
    EndProgress();
}

// Pages that are read-only themselves are skipped both ways; otherwise unlocking at the end would
// make them editable.
void CDlgFindReplace::LockSourceEditor(bool lock)
{
    CSourceView* view = SourceViewOf(m_frame);
    if (view && !view->Page().readOnly)
        view->Editor()->SetReadOnly(lock);
}

void CDlgFindReplace::ShowSinglePageLayout()
{
    m_nLayout = 1;
    m_filesLabel->Hide();
    m_list->Hide();
    // Hidden controls take no room in a sizer, so the minimum size is worked out again before the
    // window can shrink around what is left.
    GetSizer()->SetSizeHints(this);
    Fit();
    CSourceView* view = SourceViewOf(m_frame);
    // A read-only page can still be searched, but not changed.
    if (view && view->Page().readOnly) {
        Button(ID_REPLACE).Disable();
        Button(ID_REPLACE_ALL).Disable();
    }
}

// Turns the window into its global form. Replace takes over the work of the hidden Replace All
// button, which is why it gets that label.
void CDlgFindReplace::ShowGlobalLayout()
{
    m_nLayout = 2;
    // Close and Help move up into the place of the hidden button.
    Button(ID_REPLACE_ALL).Hide();
    Button(ID_FIND).SetLabel("Global &Find");
    Button(ID_REPLACE).SetLabel("&Replace All");
    m_filesLabel->SetLabel("Global Find/Replace files:");
    SetTitle("Global Find and Replace");
    Layout();
}

// Brings up the source view and copies both texts into the members that the button handlers
// compare.
void CDlgFindReplace::SaveData()
{
    m_frame.ShowInBrowser(kViewSource);
    m_sFindText = m_findText->GetValue().utf8_string();
    m_sReplaceText = m_replaceText->GetValue().utf8_string();
}

// Starts a search or continues one. In the global layout the document takes over before the
// empty-text check is reached.
void CDlgFindReplace::OnFind(wxCommandEvent&)
{
    SaveData();
    if (m_nLayout == 2) {
        m_doc.OnGlobalFindReplace(true);
        return;
    }
    if (m_sFindText.empty())
        return;
    // Armed means that the next Replace with the same text goes straight to replacing.
    m_bReplaceArmed = true;
    // Unchanged text continues from the last match, and new text starts afresh: "cat" pressed
    // twice calls OnEditFind and then OnEditFindNext.
    if (m_sFindText == m_sLastFindText) {
        m_doc.OnEditFindNext();
    } else {
        m_sLastFindText = m_sFindText;
        m_doc.OnEditFind();
    }
}

// Replace alternates between locating and replacing, so the user sees a match before it is
// changed. With a new text, the first click searches and arms, the second replaces and disarms,
// the third calls SelectFRIBasedOnSV and arms again, and the fourth replaces.
void CDlgFindReplace::OnReplace(wxCommandEvent&)
{
    SaveData();
    if (m_nLayout == 2) {
        m_doc.OnGlobalFindReplace(false);
        return;
    }
    if (m_sFindText != m_sLastFindText) {
        m_bReplaceArmed = true;
        m_sLastFindText = m_sFindText;
        m_doc.OnEditFind();
    } else if (m_bReplaceArmed) {
        m_bReplaceArmed = false;
        m_doc.OnEditReplace(false);
    } else {
        m_bReplaceArmed = true;
        m_doc.SelectFRIBasedOnSV();
    }
}

void CDlgFindReplace::OnReplaceAll(wxCommandEvent&)
{
    SaveData();
    if (m_nLayout == 2) {
        m_doc.OnGlobalFindReplace(false);
        return;
    }
    // A changed text needs its own search first, so that the replacement does not work from the
    // results of the previous one.
    if (m_sFindText != m_sLastFindText) {
        m_sLastFindText = m_sFindText;
        m_doc.OnEditFind();
    }
    m_doc.OnEditReplace(true);
}

// The common end for the Close button, the window's close box and the hold. Progress is ended and
// the editor unlocked before Destroy, while the dialog is still whole.
void CDlgFindReplace::CloseWindow()
{
    // Destroy may delete the window only later, so another close request can still arrive; the
    // flag makes it harmless.
    if (m_bClosing)
        return;
    m_bClosing = true;
    EndProgress();
    LockSourceEditor(false);
    Destroy();
}

void CDlgFindReplace::OnClose(wxCommandEvent&)
{
    CloseWindow();
}

void CDlgFindReplace::OnCloseWindow(wxCloseEvent&)
{
    CloseWindow();
}

// Reads the boxes as they stand now. The cast is unchecked, so each of these ids must belong to a
// check box created in the constructor.
FindDialogOptions CDlgFindReplace::Options() const
{
    const auto box = [this](int id) { return static_cast<wxCheckBox*>(FindWindow(id))->GetValue(); };
    FindDialogOptions options;
    options.ignoreCase = box(ID_IGNORE_CASE);
    options.wholeWord = box(ID_WHOLE_WORD);
    options.skipTags = box(ID_SKIP_TAGS);
    options.insideTags = box(ID_INSIDE_TAGS);
    options.regularExpression = box(ID_REGULAR_EXPRESSION);
    return options;
}

// Counts one more step of a run, with the number of listed files as its length. The first call
// asks for the shared progress window, later ones advance it, and the last one hands it back.
void CDlgFindReplace::StepProgress()
{
    const int lines = m_list->GetItemCount();
    if (!m_pProgress) {
        if (m_nProgressCounter > 0)
            return;  // the progress window was in use elsewhere: the run goes on without it
        // Set before the window is requested, so a refusal is remembered and later steps do not
        // ask again.
        m_nProgressCounter = 1;
        m_pProgress = GetProgressDialog();
        if (!m_pProgress)
            return;
        // An empty list would give a range ending at 0, so the end is at least 1.
        m_pProgress->SetRange(1, std::max(lines, 1));
        m_pProgress->Start("Find and Replace Progress", "Press the cancel button to cancel this operation",
                           "Working...", &m_nProgressCounter);
        m_pProgress->SetWindowStyleFlag(m_pProgress->GetWindowStyleFlag() | wxSTAY_ON_TOP);
        m_pProgress->Update();
    } else {
        ++m_nProgressCounter;
        m_pProgress->SetStatus("Press the cancel button to cancel this operation", "Working...", &m_nProgressCounter);
    }
    // For at most 200 ms the progress window alone takes input (its Cancel); the others
    // only paint.
    if (m_pProgress) {
        // Disables the other windows until the end of this block, so the user cannot start a
        // second command in the middle of a run.
        wxWindowDisabler others(m_pProgress);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        // Stops as soon as no event is waiting, so the 200 ms are a ceiling and not a delay.
        // Without an active event loop it is skipped.
        while (loop && loop->Pending() && std::chrono::steady_clock::now() < until)
            loop->Dispatch();
        wxTheApp->ProcessPendingEvents();
    }
    // With 3 files listed, the first call counts 1 and the third reaches 3 and ends here. The
    // cancel state is saved first, because IsCancelled can no longer ask the window once it has
    // been released.
    if (m_pProgress && m_nProgressCounter >= lines) {
        m_bCancelledAtEnd = m_pProgress->Cancelled();
        ReleaseProgressDialog(m_pProgress);
    }
}

bool CDlgFindReplace::IsCancelled() const
{
    return m_pProgress ? m_pProgress->Cancelled() : m_bCancelledAtEnd;
}

// Also resets the counter, since only 0 lets StepProgress request a progress window for the next
// run.
void CDlgFindReplace::EndProgress()
{
    if (m_pProgress)
        ReleaseProgressDialog(m_pProgress);
    m_nProgressCounter = 0;
    m_bCancelledAtEnd = false;
}

CFindDialogHold::~CFindDialogHold()
{
    DestroyWindow();
}

// Only raises a dialog that already exists; it does not create one.
void CFindDialogHold::Show()
{
    if (CDlgFindReplace* dialog = m_dialog.get())
        dialog->Raise();
}

// Reads the text box itself, so the answer includes typing done since the last button press.
std::string CFindDialogHold::FindText()
{
    CDlgFindReplace* dialog = m_dialog.get();
    return dialog ? dialog->FindEdit().GetValue().utf8_string() : std::string();
}

std::string CFindDialogHold::ReplaceText()
{
    CDlgFindReplace* dialog = m_dialog.get();
    return dialog ? dialog->ReplaceEdit().GetValue().utf8_string() : std::string();
}

FindDialogOptions CFindDialogHold::Options()
{
    CDlgFindReplace* dialog = m_dialog.get();
    return dialog ? dialog->Options() : FindDialogOptions();
}

void CFindDialogHold::SetCaption(const std::string& caption)
{
    if (CDlgFindReplace* dialog = m_dialog.get())
        dialog->SetTitle(wxString::FromUTF8(caption));
}

void CFindDialogHold::AddFile(int entryIndex, const std::string& file)
{
    if (CDlgFindReplace* dialog = m_dialog.get())
        dialog->List().AddFile(entryIndex, file);
}

void CFindDialogHold::UpdateFileResult(int entryIndex, const std::string& status, int matchCount)
{
    if (CDlgFindReplace* dialog = m_dialog.get())
        dialog->List().UpdateFileResult(entryIndex, status, matchCount);
}

void CFindDialogHold::StepProgress()
{
    if (CDlgFindReplace* dialog = m_dialog.get())
        dialog->StepProgress();
}

// With no dialog there is nobody to cancel, so the answer is false.
bool CFindDialogHold::IsCancelled()
{
    CDlgFindReplace* dialog = m_dialog.get();
    return dialog && dialog->IsCancelled();
}

void CFindDialogHold::EndProgress()
{
    if (CDlgFindReplace* dialog = m_dialog.get())
        dialog->EndProgress();
}

// Goes through CloseWindow instead of destroying the dialog directly, so the progress window is
// released and the source editor unlocked.
void CFindDialogHold::DestroyWindow()
{
    if (CDlgFindReplace* dialog = m_dialog.get())
        dialog->CloseWindow();
}
