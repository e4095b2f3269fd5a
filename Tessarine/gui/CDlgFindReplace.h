#pragma once

// The modeless find and replace dialog (template 334) and its file list. The document opens
// it over the Source View's page (the list cut off), over the List View's selected files, or
// for the global run over every HTML page (buttons "Global &Find" and "&Replace All"); its
// buttons drive the document's search. The list (CDlgFindListCtrl) is a virtual list over
// the rows of CFindListRows: it sorts by a column, opens a line's page on a double-click
// and drops a line on Delete. During a global run it steps the shared progress window.

#include "FindListRows.h"
#include "FindReplacePorts.h"
#include "TessarinePch.h"

#include <wx/listctrl.h>
#include <wx/weakref.h>

#include <memory>

class CDlgProgress;
class CMainFrame;
class CTSLDoc;

class CDlgFindListCtrl : public wxListCtrl {
public:
    CDlgFindListCtrl(wxWindow* parent, int id);

    void SetDocument(CTSLDoc* doc) { m_pDoc = doc; }
    void SetOpenOnDoubleClick(bool open) { m_bOpenOnDoubleClick = open; }
    void SetupColumns();
    int AddFile(int entryIndex, const std::string& file);
    void UpdateFileResult(int entryIndex, const std::string& status, int matchCount);
    // Asks the document to open the line's entry.
    void OpenItem(int line);
    // Sorts by the column as a click on its header does.
    void SortColumn(int column);
    // Deletes the first selected line as the Delete key does.
    void DeleteSelectedLine();
    const CFindListRows& Rows() const { return m_rows; }

private:
    wxString OnGetItemText(long item, long column) const override;
    void OnColumnClick(wxListEvent& event);
    void OnKeyDown(wxListEvent& event);
    void OnActivated(wxListEvent& event);

    CFindListRows m_rows;
    bool m_bOpenOnDoubleClick = false;
    CTSLDoc* m_pDoc = nullptr;
};

class CDlgFindReplace : public wxDialog {
public:
    enum : int {
        kTemplateId = 334,
        ID_FIND = 3,
        ID_REPLACE = 4,
        ID_REPLACE_ALL = 5,
        ID_CLOSE = 2,
        ID_IGNORE_CASE = 1431,
        ID_WHOLE_WORD = 1429,
        ID_INSIDE_TAGS = 1430,
        ID_SKIP_TAGS = 1428,
        ID_REGULAR_EXPRESSION = 1434,
        ID_LAYOUT_END = 1435,
        ID_FILES_LABEL = 1460,
        ID_FILE_LIST = 1432,
        ID_FIND_TEXT = 1433,
        ID_REPLACE_TEXT = 1424,
        ID_FIND_HELP = wxID_HELP,  // the help command 49175 lies outside the toolkit's window ids
    };

    // Makes and shows the window over the frame; the Source View's editor is locked while it
    // is open (unless the page is read-only itself).
    CDlgFindReplace(CMainFrame& frame, CTSLDoc& doc, int layout);
    ~CDlgFindReplace() override;

    void ShowSinglePageLayout();
    void ShowGlobalLayout();
    void StepProgress();
    void EndProgress();
    bool IsCancelled() const;
    FindDialogOptions Options() const;
    int LayoutKind() const { return m_nLayout; }

    wxTextCtrl& FindEdit() { return *m_findText; }
    wxTextCtrl& ReplaceEdit() { return *m_replaceText; }
    CDlgFindListCtrl& List() { return *m_list; }
    wxButton& Button(int id) { return *static_cast<wxButton*>(FindWindow(id)); }
    wxCheckBox& Box(int id) { return *static_cast<wxCheckBox*>(FindWindow(id)); }
    CDlgProgress* Progress() const { return m_pProgress; }
    // Unlocks the Source View's editor and destroys the window (Close, the close box, Escape).
    void CloseWindow();
    bool IsClosing() const { return m_bClosing; }

private:
    // Brings the Source View to the front and reads the two texts.
    void SaveData();
    void OnFind(wxCommandEvent& event);
    void OnReplace(wxCommandEvent& event);
    void OnReplaceAll(wxCommandEvent& event);
    void OnClose(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void LockSourceEditor(bool lock);

    CMainFrame& m_frame;
    CTSLDoc& m_doc;
    wxTextCtrl* m_findText = nullptr;
    wxTextCtrl* m_replaceText = nullptr;
    wxStaticText* m_filesLabel = nullptr;
    CDlgFindListCtrl* m_list = nullptr;
    std::string m_sFindText;
    std::string m_sReplaceText;
    std::string m_sLastFindText;
    int m_nProgressCounter = 0;
    CDlgProgress* m_pProgress = nullptr;
    // The user's cancel in the last step, after which the progress window went.
    bool m_bCancelledAtEnd = false;
    bool m_bReplaceArmed = false;
    bool m_bClosing = false;
    int m_nLayout = 0;
};

// The document's hold on a dialog: the window may be closed by the user while the document
// keeps the object; deleting the hold destroys a window still open.
class CFindDialogHold : public IFindDialog {
public:
    explicit CFindDialogHold(CDlgFindReplace* dialog) : m_dialog(dialog) {}
    ~CFindDialogHold() override;
    CDlgFindReplace* Dialog() const { return m_dialog.get(); }

    bool HasWindow() const override { return m_dialog.get() && !m_dialog->IsClosing(); }
    void Show() override;
    std::string FindText() override;
    std::string ReplaceText() override;
    FindDialogOptions Options() override;
    void SetCaption(const std::string& caption) override;
    void AddFile(int entryIndex, const std::string& file) override;
    void UpdateFileResult(int entryIndex, const std::string& status, int matchCount) override;
    void StepProgress() override;
    bool IsCancelled() override;
    void EndProgress() override;
    void DestroyWindow() override;

private:
    wxWeakRef<CDlgFindReplace> m_dialog;
};
