#pragma once

// The File View of the workspace bar: the site map's folder tree. The window shows a tree
// control and turns its mouse, key and label events into the calls of CFileTreeLogic, which
// holds the behaviour; the document fills folders through the control's IFileTreeControl
// face the first time they are opened.

#include "FileTreeLogic.h"
#include "TessarinePch.h"

#include <memory>
#include <optional>

class CHTMLEditCtl;
class CMainFrame;
class CTSLDoc;

class CTSTreeView : public wxTreeCtrl {
public:
    CTSTreeView(wxWindow* parent, wxWindowID id);
    ~CTSTreeView() override;

    // The document whose site the tree shows (null: none) and the frame it tells.
    void SetDocument(CTSLDoc* doc, CMainFrame* frame);
    CTSLDoc* GetDocument() const { return m_doc; }
    // The document changed: the tree follows the hint (6 rebuilds, 2 selects the
    // document's selected URLs, 8 nothing, others fill an empty tree and select the page).
    void OnDocumentUpdate(int hint);
    // Empties the tree.
    void Clear();

    CFileTreeLogic& Logic() { return *m_logic; }
    // The engine's path of an item ("" for none).
    std::string ItemPath(const wxTreeItemId& item) const;
    static wxTreeItemId Id(TreeItem item) { return wxTreeItemId(item); }
    static TreeItem Item(const wxTreeItemId& id) { return id.GetID(); }

    // Commands of the view.
    void OnExpandAll();
    void OnCollapseAll();
    void CopyUrls();
    // The properties of the caret item (a folder's or a file's).
    void OnProperties();
    // The engine reads the selected items again.
    void OnRefreshState();

    // The tree as the document and the logic fill and walk it.
    IFileTreeControl& Control();

    // The Edit commands of the view, offered by its context menu and, while the view is the
    // active one, by the main window's Edit menu: whether they may run (not during a label
    // edit), their texts naming the item or the number of items, and running them.
    enum EditCommand : int { kEditCut, kEditCopy, kEditPaste, kEditDelete };
    bool CanRunEditCommand(EditCommand command) const;
    wxString EditCommandText(EditCommand command) const;
    void RunEditCommand(EditCommand command);
    // Undo of the document's last file operation, after its question.
    void OnUndo();

    // The item's text, held by the view; the control is given it once the item's row is drawn.
    wxString GetItemText(const wxTreeItemId& item) const override;
    void SetItemText(const wxTreeItemId& item, const wxString& text) override;
    wxTextCtrl* EditLabel(const wxTreeItemId& item, wxClassInfo* textCtrlClass = wxCLASSINFO(wxTextCtrl)) override;

protected:
    int OnCompareItems(const wxTreeItemId& first, const wxTreeItemId& second) override;

private:
    class ItemData;
    class ControlSide;
    class DocumentSide;
    // Site maintenance: the file operations through the document, Delete and Undo.
    class FileSide;
    void OnDeleteFiles();
    // Clipboard and drag and drop (the document moves or copies the files).
    void OnPaste();
    void OnDragMotion(wxMouseEvent& event);
    void OnDragRelease(wxMouseEvent& event);
    void OnHoverTimer(wxTimerEvent& event);
    void EndDrag();
    // The Source View's editor when it is shown at the screen point, else null.
    CHTMLEditCtl* SourceEditorAt(const wxPoint& screen) const;
    void DropOnSourceEditor(const wxPoint& screen, const std::vector<std::string>& urls);
    static constexpr int kHoverOpenMs = 500;
    TreeItem m_pressItem = nullptr;
    wxPoint m_pressPoint;
    bool m_dragging = false;
    // A file's press while the Source View is in front, taken at the release.
    struct DeferredClick {
        TreeItem item;
        bool shift;
        bool control;
    };
    std::optional<DeferredClick> m_deferredClick;
    TreeItem m_dropTarget = nullptr;
    wxTimer m_hoverTimer;

    // Gives the control the texts of the items whose rows the window shows; the second form
    // walks parent's open subtree for the rows from top to bottom (client coordinates).
    void ShowRowTexts();
    void ShowRowTexts(TreeItem parent, int top, int bottom);
    void ShowText(const wxTreeItemId& item);

    void OnLeftDown(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnExpanding(wxTreeEvent& event);
    void OnBeginLabelEdit(wxTreeEvent& event);
    void OnEndLabelEdit(wxTreeEvent& event);
    void OnMenuCommand(wxCommandEvent& event);
    void ShowContextMenu(const wxTreeItemId& item, const wxPoint& point);
    void StartLabelEdit(TreeItem item);
    // Ends an open label edit as abandoned.
    void DiscardLabelEdit();

    std::unique_ptr<wxImageList> m_imageList;
    std::unique_ptr<ControlSide> m_control;
    std::unique_ptr<DocumentSide> m_side;
    std::unique_ptr<CFileTreeLogic> m_logic;
    std::unique_ptr<FileSide> m_files;
    CTSLDoc* m_doc = nullptr;
    CMainFrame* m_frame = nullptr;
    bool m_editing = false;
    bool m_editDiscarded = false;  // the open edit was abandoned (Escape, a rebuild, a right click)
};
