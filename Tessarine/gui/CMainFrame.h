#pragma once

// The main frame of the desktop program: menus, tool bar, status bar, the workspace bar
// docked at a side (wxAUI) and the view container with the document's eight views as its
// client area. It keeps its placement and the workspace bar's width in the profile, refuses
// to close while the engine is busy, and handles the engine's messages that the document
// posts to the UI thread.

#include "DesktopIds.h"
#include "TessarinePch.h"

#include <cstdint>
#include <memory>
#include <string>

class CEngineEventHandler;
class CTSLDoc;
class CTSTabViewContainer;
class CWxDocumentUi;
class CGridView;
class CPageView;
class CTSTreeView;
class CWorkspaceBar;

// Depth-first search of a menu and its submenus for the item of a command: its position in
// the menu that holds it (given back in owner), or -1 with a null owner.
int FindMenuItem(wxMenu* menu, int commandId, wxMenu*& owner);

class CMainFrame : public wxDocParentFrame {
public:
    explicit CMainFrame(wxDocManager* manager);
    ~CMainFrame() override;

    // The window of view index 0 to 7 (the tabs) or 8 (the file tree); null otherwise.
    wxWindow* GetView(int index) const;
    // The current tab; -1 without a view container.
    int GetCurrentViewIndex() const;
    // Switches to a tab; the Browser View while the integrated browser is off opens the
    // selected page with the desktop's browser instead.
    void ShowInBrowser(int index);
    void NavigateBrowser(const std::string& url);
    // The state of the asynchronous operation the frame waits for (0 none, 2 a site map is
    // being loaded).
    void SetGUIState(int state);
    int GetGUIState() const;
    // The text of status-bar pane 0, shown at once.
    void SetStatusText(const wxString& text, int number = 0) override;
    // Applies the saved placement and shows the window with the show command; kShowHide
    // keeps the whole run hidden.
    void RestoreAndShow(int showCommand);
    bool IsHiddenRun() const { return m_nShowCommand == kShowHide; }
    // The profile's "Settings" / "UseIntegratedBrowser"; a change reaches the tab clicks of
    // the view container at once.
    bool UsesIntegratedBrowser() const { return m_bIntegratedBrowser; }
    void SetUsesIntegratedBrowser(bool use);

    // File > Print: the List View's report (its selected rows when it has any), while the
    // List View is shown.
    bool CanPrintList() const;
    void PrintList();

    // An engine event's message (or the engine-exit notice), on the UI thread.
    void OnEngineMessage(std::uint32_t message, std::uint32_t param1, std::uint32_t param2);

    // The title names the document's site map (its file name, "Untitled" for a map not yet
    // named), with "*" while the scan plan has unsaved changes.
    void UpdateFrameTitle();

    // The site document of the active wx document, or null.
    CTSLDoc* GetActiveSiteDocument() const;
    // The views follow the document (the file tree and the list view by the hint).
    void OnDocumentUpdate(int hint);
    void UpdateAllViews(int hint) { OnDocumentUpdate(hint); }
    // The selected page opened with the desktop's browser (nothing while none is selected).
    void OpenSelectedPageInShell();

    CTSTabViewContainer* GetViewContainer() const { return m_viewContainer; }
    CWorkspaceBar* GetWorkspaceBar() const { return m_workspaceBar; }
    CTSTreeView* GetFileTree() const;
    // The File View is the active view: of the frame's windows it took the keyboard focus
    // last (the main Edit menu then acts on its items).
    bool IsFileViewActive() const { return m_fileViewActive; }
    CGridView* GetListView() const { return m_listView; }
    CPageView* GetPageView() const { return m_pageView; }
    // Runs the menu command whose shortcut the key press is, as the menus' own shortcuts do,
    // for a view whose key handling would keep the key from them; false when no entry has
    // that shortcut.
    bool RunMenuShortcut(const wxKeyEvent& event);
    // The File View filled from the active document's root ("No site map" without one).
    void FillFileTree();
    // The URLs the user selected: the list view's paths while it is in front, else the file
    // tree's selected items.
    std::vector<std::string> GetSelectedUrls() const;
    // Marks or unmarks a URL (a folder: everything below it) for deployment in the tree.
    void SetDeploymentMark(const std::string& url, bool mark);
    wxAuiManager& GetDockManager() { return m_dock; }
    // The site document's port to this frame (one for the frame's life).
    CWxDocumentUi& GetDocumentUi() { return *m_ui; }
    // What the frame does with the engine's events (the follow-up after a scan among them).
    CEngineEventHandler& GetEventHandler() { return *m_events; }

protected:
    // Undo is the Source View's and the site document's: the document manager, which sees
    // the frame's commands first, does not take it for the framework's command processor.
    bool TryBefore(wxEvent& event) override;

private:
    void CreateMenus();
    void CreateTools();
    void CreateStatusPanes();
    void SaveWindowPlacement();
    // The width and height the window manager's frame adds to the window.
    wxSize FrameDecorSize() const;

    void OnClose(wxCloseEvent& event);
    void OnNextView(wxCommandEvent& event);
    void OnPrevView(wxCommandEvent& event);
    void OnToggleWorkspace(wxCommandEvent& event);
    void OnUpdateToggleWorkspace(wxUpdateUIEvent& event);
    void OnHelpContents(wxCommandEvent& event);
    void OnHelpWebPage(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnMoveOrSize(wxEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);
    void OnChildFocus(wxChildFocusEvent& event);

    wxAuiManager m_dock;
    std::unique_ptr<CWxDocumentUi> m_ui;
    // The engine events as far as they need no window, with the frame's operation state.
    std::unique_ptr<CEngineEventHandler> m_events;
    CTSTabViewContainer* m_viewContainer = nullptr;
    CWorkspaceBar* m_workspaceBar = nullptr;
    CGridView* m_listView = nullptr;
    CPageView* m_pageView = nullptr;
    int m_nShowCommand = kShow;
    int m_nGUISubStep = 0;
    bool m_bIntegratedBrowser = true;
    bool m_fileViewActive = false;
    wxRect m_normalRect;  // the last position and size while neither maximised nor minimised
    // The rectangle the start placed the window at, with the window manager's frame as known
    // then, until the frame's size is known (empty after).
    wxRect m_placedRect;
    wxSize m_placedDecor;
    wxRect m_reapplyRect;  // the placed rectangle to apply again, with the frame now known
    std::string m_lockTexts;
};
