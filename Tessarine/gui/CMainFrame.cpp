/*
 * Builds the main window, with its menus, tools, docked file tree and tabbed views, and ties it to
 * the active site document. After construction, work arrives as events: engine messages pass
 * through OnEngineMessage to the event handler, document changes spread from OnDocumentUpdate to
 * the views, and idle time refreshes the title, the enabled state and the lock-key panes. The
 * active document is looked up anew for each use, because it can be replaced or absent. The
 * window's normal rectangle is tracked while it moves and written on closing, for RestoreAndShow
 * to read at the next start.
 */
#include "CMainFrame.h"

#include "CAboutDialog.h"
#include "CGridView.h"
#include "CPageView.h"
#include "CTSLApp.h"
#include "CTSLWxDocument.h"
#include "CWebViews.h"
#include "ContentViews.h"
#include "CTSTabViewContainer.h"
#include "CTSTreeView.h"
#include "CWorkspaceBar.h"
#include "CWxDocumentUi.h"
#include "DesktopIds.h"
#include "DesktopStrings.h"
#include "EngineEventHandler.h"
#include "ReportCommands.h"
#include "ScanCommands.h"
#include "ToolCommands.h"
#include "ViewCommands.h"
#include "FtpCommands.h"
#include "FindCommands.h"
#include "MaintenanceCommands.h"
#include "EventCodes.h"
#include "HelpPages.h"
#include "ProfileSection.h"
#include "ProgramIcon.h"
#include "TSLDoc.h"
#include "TabStepping.h"
#include "WindowPlacement.h"

#include "PathHelpers.h"
#include "ShellCommands.h"
#include "VarloRunTime.h"
#include "framework/MessageBoxRouter.h"

#include <wx/artprov.h>
#include <wx/filename.h>

#include <optional>

#include <unistd.h>

namespace {

constexpr const char* kSettings = "Settings";

// The eight views of the container, in tab order.
const char* const kViewTitles[kViewTabCount] = {"Scan Parameters", "Browser View", "List View",   "Source View",
                                                "Page View",       "Site Properties", "Quintor View", "Web Methods"};

}  // namespace

// Searches depth first and returns the position within owner, which may be a submenu and not the
// menu passed in. The third entry of a submenu gives 2, with owner set to that submenu. When
// nothing matches the result is -1 and owner is null, so callers must use the two together.
int FindMenuItem(wxMenu* menu, int commandId, wxMenu*& owner)
{
    owner = nullptr;
    if (!menu)
        return -1;
    const int count = static_cast<int>(menu->GetMenuItemCount());
    for (int position = 0; position < count; ++position) {
        wxMenuItem* item = menu->FindItemByPosition(static_cast<std::size_t>(position));
        if (!item)
            return -1;
        // An entry that opens a submenu is not a match itself, even with the right id; the search
        // goes on inside it.
        if (item->GetId() == commandId && !item->IsSubMenu()) {
            owner = menu;
            return position;
        }
        if (item->IsSubMenu()) {
            const int found = FindMenuItem(item->GetSubMenu(), commandId, owner);
            if (found >= 0)
                return found;
        }
    }
    return -1;
}

namespace {

// The entry of the menu or its submenus whose shortcut the key press is (the key with the
// same Ctrl, Alt and Shift).
wxMenuItem* FindShortcutItem(wxMenu& menu, const wxKeyEvent& event)
{
    // The modifiers are compared as a whole, so an extra one spoils the match: Ctrl+Shift+N gives
    // CTRL and SHIFT together and does not run an entry with Ctrl+N.
    const int flags = (event.ControlDown() ? wxACCEL_CTRL : 0) | (event.AltDown() ? wxACCEL_ALT : 0) |
                      (event.ShiftDown() ? wxACCEL_SHIFT : 0);
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (wxMenu* sub = item->GetSubMenu()) {
            if (wxMenuItem* found = FindShortcutItem(*sub, event))
                return found;
            continue;
        }
        // GetAccel hands over a new object that the caller must delete, or null for an entry
        // without a shortcut.
        const std::unique_ptr<wxAcceleratorEntry> shortcut(item->GetAccel());
        if (shortcut && shortcut->GetKeyCode() == event.GetKeyCode() && shortcut->GetFlags() == flags)
            return item;
    }
    return nullptr;
}

}  // namespace

CMainFrame::CMainFrame(wxDocManager* manager)
    : wxDocParentFrame(manager, nullptr, wxID_ANY, kProductName, wxDefaultPosition, wxSize(1000, 700)),
      m_ui(std::make_unique<CWxDocumentUi>(*this)),
      m_events(std::make_unique<CEngineEventHandler>(*m_ui))
{
    // Without a stored setting the integrated browser is used. The value is read before the view
    // container is made, which receives it below.
    m_bIntegratedBrowser = ProfileSection::ForReading(kSettings).GetInt("UseIntegratedBrowser", 1) != 0;
    SetIcons(MakeProgramIcons());
    // The menu bar has to stand before the command groups are added, as some of them extend its
    // menus.
    CreateMenus();
    AddScanCommands(*this);
    AddToolCommands(*this);
    // Smart rescan, opening files and deployment.
    AddFtpCommands(*this);
    // Site maintenance: orphans, compound page rules, mail, list export.
    AddMaintenanceCommands(*this);
    AddReportCommands(*this);
    AddViewCommands(*this);  // the views' Edit menu, properties, tester, tip of the day
    AddFindCommands(*this);  // find and replace in the Edit menu
    CreateTools();
    CreateStatusPanes();

    // The dock manager must know its window before panes are added to it.
    m_dock.SetManagedWindow(this);
    m_workspaceBar = new CWorkspaceBar;
    if (!m_workspaceBar->Create(this, "File View", ID_VIEW_WORKSPACE))
        throw std::runtime_error("the workspace bar could not be created");
    m_viewContainer = new CTSTabViewContainer(this, wxID_ANY, this);
    m_viewContainer->SetIntegratedBrowser(m_bIntegratedBrowser);
    for (const char* title : kViewTitles) {
        // The content views (scan parameters, browser, source, site properties).
        const int index = static_cast<int>(m_viewContainer->GetPageCount());
        if (wxWindow* content = CreateContentView(m_viewContainer, *this, index)) {
            m_viewContainer->AddPage(content, title);
        } else if (title == kViewTitles[kViewList]) {
            // The test above compares pointers, not text. That works because title is taken from
            // the same array; a copy of the string would not match.
            m_listView = new CGridView(m_viewContainer, this);
            m_viewContainer->AddPage(m_listView, title);
        } else {
            // The Page View: the selected page with its links in and out.
            m_pageView = new CPageView(m_viewContainer, this);
            m_viewContainer->AddPage(m_pageView, title);
        }
    }
    // ChangeSelection, unlike SetSelection, sends no page-change events, so no view reacts while
    // the frame is still being built.
    m_viewContainer->ChangeSelection(kViewScanParameters);

    // The width SaveWindowPlacement stored at the last close, or 200 at a first start.
    const int width = ProfileSection::ForReading(kSettings).GetInt("FileViewWidth", 200);
    m_dock.AddPane(m_workspaceBar, wxAuiPaneInfo()
                                       .Name("workspace")
                                       .Caption("File View")
                                       .Left()
                                       .LeftDockable()
                                       .RightDockable()
                                       .TopDockable(false)
                                       .BottomDockable(false)
                                       .BestSize(width, 400)
                                       .MinSize(80, 80)
                                       .CloseButton(true));
    m_dock.AddPane(m_viewContainer, wxAuiPaneInfo().Name("views").CenterPane());
    // Panes added to the manager take their places only with this call.
    m_dock.Update();

    DragAcceptFiles(true);
    // The handlers are bound after the parts exist: OnIdle, for one, uses the view container and
    // the workspace bar without testing for null.
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_MENU, &CMainFrame::OnNextView, this, ID_NEXT_VIEW);
    Bind(wxEVT_MENU, &CMainFrame::OnPrevView, this, ID_PREV_VIEW);
    Bind(wxEVT_MENU, &CMainFrame::OnToggleWorkspace, this, ID_VIEW_WORKSPACE);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateToggleWorkspace, this, ID_VIEW_WORKSPACE);
    Bind(wxEVT_MENU, &CMainFrame::OnHelpContents, this, wxID_HELP_CONTENTS);
    Bind(wxEVT_MENU, &CMainFrame::OnHelpWebPage, this, ID_HELP_WEBPAGE);
    Bind(wxEVT_MENU, &CMainFrame::OnAbout, this, wxID_ABOUT);
    Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
    Bind(wxEVT_MOVE, &CMainFrame::OnMoveOrSize, this);
    Bind(wxEVT_SIZE, &CMainFrame::OnMoveOrSize, this);
    Bind(wxEVT_DROP_FILES, &CMainFrame::OnDropFiles, this);
    Bind(wxEVT_CHILD_FOCUS, &CMainFrame::OnChildFocus, this);
    // Gives SaveWindowPlacement a valid rectangle even if the window is never moved or sized.
    m_normalRect = GetRect();
}

CMainFrame::~CMainFrame()
{
    wxGetApp().MainFrameDestroyed(this);
    // The dock manager has to let go of the frame before the frame is destroyed, as it has hooked
    // itself into the frame's event handling.
    m_dock.UnInit();
}

void CMainFrame::CreateMenus()
{
    auto* file = new wxMenu;
    file->Append(wxID_NEW, "&New\tCtrl+N", "Start a new site document");
    file->Append(wxID_OPEN, "&Open...\tCtrl+O", "Open a scan plan or a site map");
    file->AppendSeparator();
    file->Append(wxID_PRINT, "&Print...\tCtrl+P", "Print the view in front: the List View (its selected rows), the Source View or the Page View");
    file->Append(wxID_PREVIEW, "Print Pre&view", "Show the printed pages of the view in front");
    file->Append(wxID_PRINT_SETUP, "Print Set&up...", "Choose the printer and its options");
    file->AppendSeparator();
    file->Append(wxID_EXIT, "E&xit", "End the program");
    // The document manager lists the recently used files at the end of this menu.
    GetDocumentManager()->FileHistoryUseMenu(file);

    auto* view = new wxMenu;
    // The check mark is not set here; OnUpdateToggleWorkspace sets it from the state of the pane.
    view->AppendCheckItem(ID_VIEW_WORKSPACE, "&Workspace Bar", "Show or hide the File View");
    view->AppendSeparator();
    view->Append(ID_NEXT_VIEW, "&Next View\tCtrl+PgDn", "Show the next view");
    view->Append(ID_PREV_VIEW, "&Previous View\tCtrl+PgUp", "Show the previous view");

    auto* help = new wxMenu;
    help->Append(wxID_HELP_CONTENTS, "&Help Topics\tF1", "Open the program's help pages");
    help->Append(ID_HELP_WEBPAGE, "VARLO on the &Web", "Open the maker's web site");
    help->AppendSeparator();
    help->Append(wxID_ABOUT, "&About VARLO Tessarine...", "Program information and version");

    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(view, "&View");
    bar->Append(help, "&Help");
    SetMenuBar(bar);
}

void CMainFrame::CreateTools()
{
    // The tools carry the ids of the matching menu entries, so one handler serves both and no tool
    // needs a binding of its own.
    wxToolBar* tools = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL);
    const wxSize size(22, 22);
    tools->AddTool(wxID_NEW, "New", wxArtProvider::GetBitmap(wxART_NEW, wxART_TOOLBAR, size), "New site document");
    tools->AddTool(wxID_OPEN, "Open", wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_TOOLBAR, size),
                   "Open a scan plan or a site map");
    tools->AddSeparator();
    tools->AddTool(ID_PREV_VIEW, "Previous", wxArtProvider::GetBitmap(wxART_GO_BACK, wxART_TOOLBAR, size),
                   "Previous view");
    tools->AddTool(ID_NEXT_VIEW, "Next", wxArtProvider::GetBitmap(wxART_GO_FORWARD, wxART_TOOLBAR, size), "Next view");
    tools->AddSeparator();
    tools->AddTool(wxID_HELP_CONTENTS, "Help", wxArtProvider::GetBitmap(wxART_HELP, wxART_TOOLBAR, size),
                   "Help topics");
    // Tools added to the bar are laid out and shown only after Realize.
    tools->Realize();
}

void CMainFrame::CreateStatusPanes()
{
    // Pane 0 the status text; then caps lock, num lock and scroll lock.
    CreateStatusBar(4);
    // The negative width makes pane 0 take what the three fixed panes of 50 leave over.
    const int widths[] = {-1, 50, 50, 50};
    GetStatusBar()->SetStatusWidths(4, widths);
    wxFrame::SetStatusText(wxString::FromUTF8(DesktopText(IDS_IDLE_STATUS)), 0);
}

wxWindow* CMainFrame::GetView(int index) const
{
    // The file tree is not a tab, so its index is answered before the range test for the tabs.
    if (index == kViewFileTree)
        return m_workspaceBar ? static_cast<wxWindow*>(m_workspaceBar->GetFileTree()) : nullptr;
    // The page count is tested as well as the fixed number of tabs, because pages are added one at
    // a time: with three of them in place, index 3 still gives null.
    if (index < 0 || index >= kViewTabCount || !m_viewContainer ||
        static_cast<int>(m_viewContainer->GetPageCount()) <= index)
        return nullptr;
    return m_viewContainer->GetPage(index);
}

CTSTreeView* CMainFrame::GetFileTree() const
{
    return m_workspaceBar ? m_workspaceBar->GetFileTree() : nullptr;
}

int CMainFrame::GetCurrentViewIndex() const
{
    return m_viewContainer ? m_viewContainer->GetSelection() : -1;
}

void CMainFrame::ShowInBrowser(int index)
{
    // With the integrated browser turned off, the request for the browser tab opens the selected
    // page in the desktop's browser and leaves the current tab in front.
    if (index == kViewBrowser && !m_bIntegratedBrowser) {
        OpenSelectedPageInShell();
        return;
    }
    if (m_viewContainer)
        m_viewContainer->ActivatePage(index);
}

void CMainFrame::SetUsesIntegratedBrowser(bool use)
{
    // The choice is passed on to the container, which keeps its own copy for its tabs; nothing is
    // written to the settings here.
    m_bIntegratedBrowser = use;
    if (m_viewContainer)
        m_viewContainer->SetIntegratedBrowser(use);
}

void CMainFrame::NavigateBrowser(const std::string& url)
{
    if (m_viewContainer)
        m_viewContainer->ActivatePage(kViewBrowser);
    // The cast gives null when the tab is missing or holds another kind of window, and the address
    // is then dropped.
    if (auto* browser = dynamic_cast<CWebView*>(GetView(kViewBrowser)))
        browser->Navigate(url);
}

void CMainFrame::OpenSelectedPageInShell()
{
    // With none selected there is nothing to open.
    if (CTSLDoc* doc = GetActiveSiteDocument(); doc && !doc->GetCurrentNodeUrl().empty())
        OpenAddressWithDesktop(doc->GetCurrentNodeUrl());
}

void CMainFrame::SetStatusText(const wxString& text, int number)
{
    wxDocParentFrame::SetStatusText(text, number);
    // Repaints the bar at once, so the text is seen even when the caller goes on working and no
    // paint event is handled for a while.
    if (GetStatusBar())
        GetStatusBar()->Update();
}

void CMainFrame::RestoreAndShow(int showCommand)
{
    m_nShowCommand = showCommand;
    const std::string saved = ProfileSection::ForReading(kSettings).GetString("WindowPos");
    const int display = wxDisplay::GetFromWindow(this);
    // A window that lies on no known display is placed by the first one.
    const wxDisplay screen(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display));
    const wxRect work = screen.GetClientArea();
    // GetRight is the last pixel inside the rectangle, while PlacementRect keeps the edge just
    // past it. A work area 1920 wide starting at 0 ends at pixel 1919 and is passed on with right
    // 1920.
    const PlacementRect workArea {work.GetLeft(), work.GetTop(), work.GetRight() + 1, work.GetBottom() + 1};
    WindowPlacement placement;
    // Stays empty when the stored text can't be read or its rectangle has no area; the window then
    // keeps the size the constructor gave it.
    std::optional<PlacementRect> rect;
    if (saved.empty()) {
        const wxRect whole = screen.GetGeometry();
        rect = FirstStartRect(workArea, whole.GetWidth(), whole.GetHeight());
    } else if (ParseWindowPlacement(saved, placement)) {
        const PlacementRect& r = placement.normal;
        if (r.right > r.left && r.bottom > r.top)
            rect = r;
    }
    if (rect) {
        // The stored rectangle is the window's with its frame; the whole of it stays on the
        // screen, so the status bar and the view tabs are never out of reach.
        const PlacementRect fitted = FitIntoWorkArea(*rect, workArea);
        m_placedRect = wxRect(fitted.left, fitted.top, fitted.right - fitted.left, fitted.bottom - fitted.top);
        SetSize(m_placedRect);
        // Records the frame size that was known when the rectangle was applied. If it is zero,
        // m_placedRect stays set and OnMoveOrSize waits for the real one.
        m_placedDecor = FrameDecorSize();
        if (m_placedDecor != wxSize())
            m_placedRect = wxRect();  // the frame is known: the size is final
    }
    m_normalRect = GetRect();
    // A hidden start ends here, before Show and Raise, and the document is told that no window is
    // visible.
    if (showCommand == kShowHide) {
        Hide();
        if (CTSLDoc* doc = GetActiveSiteDocument())
            doc->SetMainWindowHidden(true);
        return;
    }
    if (showCommand == kShowMaximized)
        Maximize();
    else if (showCommand == kShowMinimized)
        Iconize();
    Show();
    Raise();
}

void CMainFrame::SaveWindowPlacement()
{
    WindowPlacement placement;
    placement.flags = IsMaximized() ? kPlacementRestoreToMaximized : 0;
    // Iconized is tested first, so a window that is both is stored as minimized, and the flag
    // above keeps the fact that it was maximized.
    placement.showCommand = IsIconized() ? kShowMinimized : (IsMaximized() ? kShowMaximized : kShowNormal);
    // The last normal rectangle is stored, not the present one, which would be the whole screen
    // for a maximized window. The edges are exclusive again: left 100 and width 1000 give right
    // 1099, stored as 1100.
    placement.normal = {m_normalRect.GetLeft(), m_normalRect.GetTop(), m_normalRect.GetRight() + 1,
                        m_normalRect.GetBottom() + 1};
    ProfileSection settings = ProfileSection::ForWriting(kSettings);
    settings.WriteString("WindowPos", FormatWindowPlacement(placement));
    if (m_workspaceBar)
        settings.WriteInt("FileViewWidth", m_workspaceBar->GetSize().GetWidth());
}

wxSize CMainFrame::FrameDecorSize() const
{
#ifdef __WXGTK__
    // The window manager's frame as the toolkit knows it: nothing until the manager has
    // told the frame's extents of a window of this program.
    return wxSize(m_decorSize.left + m_decorSize.right, m_decorSize.top + m_decorSize.bottom);
#else
    return wxSize(GetSize() - GetClientSize());
#endif
}

void CMainFrame::OnMoveOrSize(wxEvent& event)
{
    // A maximized, iconized or full-screen size must not replace the rectangle to return to.
    const bool normal = !IsMaximized() && !IsIconized() && !IsFullScreen();
    // The frame of a window shown before the manager told its size grows the window by
    // that frame; the placed rectangle is applied again, now with the frame counted, so a
    // start shows the size the last one stored.
    if (!m_placedRect.IsEmpty() && normal && event.GetEventType() == wxEVT_SIZE && FrameDecorSize() != m_placedDecor) {
        // Runs once per start: the rectangle moves from m_placedRect to m_reapplyRect, and OnIdle
        // applies it. Setting the size right here would do so in the middle of a size event.
        m_placedDecor = FrameDecorSize();
        m_reapplyRect = m_placedRect;
        m_placedRect = wxRect();
    }
    if (normal)
        m_normalRect = GetRect();
    event.Skip();
}

bool CMainFrame::CanPrintList() const
{
    return m_listView && GetCurrentViewIndex() == kViewList;
}

void CMainFrame::PrintList()
{
    if (CanPrintList())
        m_listView->Print(m_listView->GetSelectedRowCount() > 0, true);
}

CTSLDoc* CMainFrame::GetActiveSiteDocument() const
{
    // Null both when no document is open and when the current one is of another class.
    auto* document = dynamic_cast<CTSLWxDocument*>(GetDocumentManager()->GetCurrentDocument());
    return document ? &document->Doc() : nullptr;
}

void CMainFrame::UpdateFrameTitle()
{
    wxDocument* document = GetDocumentManager()->GetCurrentDocument();
    if (!document)
        return;
    wxString name = document->GetUserReadableName();
    // A site document shows the file name of its map without the folder, or Untitled. A changed
    // map named site.vts gives "site.vts*", a dash and the product name.
    if (CTSLDoc* doc = GetActiveSiteDocument())
        name = doc->IsUntitledSiteMap() ? wxString("Untitled")
                                        : wxFileName(wxString::FromUTF8(doc->GetSiteMapPath())).GetFullName();
    const wxString title = name + (document->IsModified() ? "*" : "") + " - " + kProductName;
    // This runs in idle time, so the title is set only when it differs.
    if (GetTitle() != title)
        SetTitle(title);
}

void CMainFrame::OnClose(wxCloseEvent& event)
{
    if (CTSLDoc* doc = GetActiveSiteDocument()) {
        const int status = doc->GetScanStatus();
        RuntimeTrace(crG29, "CMainFrame::OnClose() - m_currentGUIState = %xH, EScanStatus = %xH", GetGUIState(),
                     status);
        // The scan states in which closing is allowed; any other value counts as work in progress.
        const bool idle = status == 0 || status == 3 || status == 5 || status == 7 || status == 11;
        // A close that can't be vetoed goes through even while the engine is busy, since refusing
        // it would have no effect.
        if (event.CanVeto() && (GetGUIState() != 0 || !idle)) {
            platform::framework::ShowMessageBox(DesktopText(IDS_BUSY_REFUSE_CLOSE), kProductName,
                                                platform::framework::MB_OK | platform::framework::MB_ICONERROR);
            event.Veto();
            return;
        }
    }
    // Written while the workspace bar still exists, as its width is stored too. It is stored even
    // if the user then cancels at the question about saving.
    SaveWindowPlacement();
    // The document manager closes the document (asking to save a changed one), then the
    // frame goes.
    event.Skip();
}

void CMainFrame::OnNextView(wxCommandEvent&)
{
    // The step is worked out from the current tab, the number of tabs and the browser setting. It
    // may ask for the selected page to be opened outside the program, and even then names a tab to
    // activate.
    const TabStep step =
        NextViewTab(GetCurrentViewIndex(), static_cast<int>(m_viewContainer->GetPageCount()), m_bIntegratedBrowser);
    if (step.openInShell)
        OpenSelectedPageInShell();
    m_viewContainer->ActivatePage(step.tab);
}

void CMainFrame::OnPrevView(wxCommandEvent&)
{
    const TabStep step = PreviousViewTab(GetCurrentViewIndex(), static_cast<int>(m_viewContainer->GetPageCount()),
                                         m_bIntegratedBrowser);
    if (step.openInShell)
        OpenSelectedPageInShell();
    m_viewContainer->ActivatePage(step.tab);
}

void CMainFrame::OnToggleWorkspace(wxCommandEvent&)
{
    // The name must be the one the constructor gave the pane.
    wxAuiPaneInfo& pane = m_dock.GetPane("workspace");
    pane.Show(!pane.IsShown());
    // The changed state shows only after the manager lays out its panes again.
    m_dock.Update();
}

void CMainFrame::OnUpdateToggleWorkspace(wxUpdateUIEvent& event)
{
    event.Check(m_dock.GetPane("workspace").IsShown());
}

void CMainFrame::OnHelpContents(wxCommandEvent&)
{
    // The section of the view that is current.
    OpenHelpPages(HelpSectionOfView(GetCurrentViewIndex()), kProductName);
}

void CMainFrame::OnHelpWebPage(wxCommandEvent&)
{
    // A web address in the settings takes precedence over the built-in one.
    ShellOpenFile(ProfileSection::ForReading(kSettings).GetString("WebPage", kMakerWebAddress), {});
}

void CMainFrame::OnAbout(wxCommandEvent&)
{
    wxGetApp().ShowAboutBox(false);
}

void CMainFrame::OnIdle(wxIdleEvent& event)
{
    // Once the window manager's frame is known and its notices are handled.
    if (!m_reapplyRect.IsEmpty()) {
        // The rectangle is copied and cleared before SetSize, because sizing raises events of its
        // own and the next idle round must not apply it again. If the window was maximized or
        // iconized meanwhile, it is dropped.
        const wxRect placed = m_reapplyRect;
        m_reapplyRect = wxRect();
        if (GetRect() != placed && !IsMaximized() && !IsIconized())
            SetSize(placed);
    }
    // The map's name follows a Save As, a comparison or an open.
    UpdateFrameTitle();
    // The view containers are usable while the document has a site map.
    if (CTSLDoc* doc = GetActiveSiteDocument()) {
        const int status = doc->GetScanStatus();
        // The idle states of OnClose without 0: closing is allowed in state 0, but there is no map
        // to show.
        const bool hasMap = status == 3 || status == 5 || status == 7 || status == 11;
        // Enable is called only on a change, because this handler runs again and again.
        if (m_viewContainer->IsEnabled() != hasMap)
            m_viewContainer->Enable(hasMap);
        CTSTabViewContainer* bar = m_workspaceBar->GetContainer();
        if (bar->IsEnabled() != hasMap)
            bar->Enable(hasMap);
    }
    // The lock-key panes of the status bar.
    std::string texts;
    // One letter or dash for each key in a fixed order, so Caps Lock alone gives "C--". Comparing
    // the whole string with the last one avoids rewriting the panes in every idle round.
    texts += wxGetKeyState(WXK_CAPITAL) ? 'C' : '-';
    texts += wxGetKeyState(WXK_NUMLOCK) ? 'N' : '-';
    texts += wxGetKeyState(WXK_SCROLL) ? 'S' : '-';
    if (texts != m_lockTexts && GetStatusBar()) {
        m_lockTexts = texts;
        // The base class is called directly, which leaves out the immediate repaint of this
        // class's SetStatusText.
        wxDocParentFrame::SetStatusText(texts[0] == 'C' ? "CAP" : "", 1);
        wxDocParentFrame::SetStatusText(texts[1] == 'N' ? "NUM" : "", 2);
        wxDocParentFrame::SetStatusText(texts[2] == 'S' ? "SCRL" : "", 3);
    }
    event.Skip();
}

void CMainFrame::OnDropFiles(wxDropFilesEvent& event)
{
    // Only while the Scan Parameters tab is current; the first file only.
    if (GetCurrentViewIndex() != kViewScanParameters || event.GetNumberOfFiles() < 1)
        return;
    Raise();
    const wxString path = event.GetFiles()[0];
    // Lower-cased for the test of the extension only; the document is opened by the path as it was
    // dropped.
    const wxString lower = path.Lower();
    if (lower.Contains(".vts") || lower.Contains(".spln"))
        GetDocumentManager()->CreateDocument(path, wxDOC_SILENT);
}

void CMainFrame::SetGUIState(int state)
{
    m_events->SetGUIState(state);
}

int CMainFrame::GetGUIState() const
{
    return m_events->GetGUIState();
}

void CMainFrame::OnEngineMessage(std::uint32_t message, std::uint32_t param1, std::uint32_t param2)
{
    CTSLDoc* doc = GetActiveSiteDocument();
    if (!doc)
        return;
    // Worked out before the message is handled, since handling it can change the state that is
    // tested here. A load that fails counts as an end as much as one that succeeds.
    const bool loadEnds = GetGUIState() == CEngineEventHandler::kStateLoadingMap &&
                          (message == MessageOfEvent(EVENT_ASYNC_OPERATION_DONE) ||
                           message == MessageOfEvent(EVENT_ASYNC_OPERATION_FAILED));
    const bool engineEnds = message == kScannerExitingMessage || message == MessageOfEvent(EVENT_ENGINE_ENDS);
    // The tree of a site map that is replaced or gone is emptied first; a loaded map fills
    // it again through the document's update of its views.
    if ((loadEnds || engineEnds) && m_workspaceBar)
        m_workspaceBar->ClearFileTree();
    // Handling comes after the tree is emptied, so the update of a newly loaded map finds an empty
    // tree to fill.
    m_events->Handle(*doc, message, param1, param2);
    // The new engine holds no site map unless recovery loaded one: the tree shows what it has.
    if (engineEnds && GetActiveSiteDocument() == doc) {
        // Reached only if the same document is still active, because handling the message may have
        // closed or replaced it. The status is brought up to date before the tree reads from the
        // document.
        doc->UpdateScanStatus();
        FillFileTree();
    }
}

void CMainFrame::OnDocumentUpdate(int hint)
{
    CTSLDoc* doc = GetActiveSiteDocument();
    if (m_listView) {
        // Each view is given the document before the hint, so that it doesn't follow the hint with
        // an earlier one. The document may be null when none is active.
        m_listView->SetDocument(doc);
        m_listView->OnDocumentUpdate(hint);
    }
    if (CTSTreeView* tree = GetFileTree()) {
        tree->SetDocument(doc, this);
        tree->OnDocumentUpdate(hint);
    }
    UpdateContentViews(*this, hint);
    // The Page View rebuilds when its tab next shows, or at once for hints 8 and 9.
    if (m_pageView) {
        m_pageView->SetDocument(doc);
        m_pageView->OnDocumentUpdate(hint);
    }
}

bool CMainFrame::RunMenuShortcut(const wxKeyEvent& event)
{
    wxMenuBar* bar = GetMenuBar();
    // A missing menu bar ends the loop at once, and the key press is reported as not used.
    for (std::size_t i = 0; bar && i < bar->GetMenuCount(); ++i)
        if (wxMenuItem* item = FindShortcutItem(*bar->GetMenu(i), event)) {
            // Enabled as the menu would show the entry now; a grey entry runs nothing.
            item->GetMenu()->UpdateUI(this);
            ProcessCommand(item);
            // True as soon as an entry has this shortcut, even a grey one that ran nothing, so the
            // caller can treat the key as taken. Later entries with the same shortcut are not
            // tried.
            return true;
        }
    return false;
}

void CMainFrame::FillFileTree()
{
    if (CTSTreeView* tree = GetFileTree()) {
        tree->SetDocument(GetActiveSiteDocument(), this);
        // Refreshes the file tree alone; the other views get their hints through OnDocumentUpdate.
        tree->OnDocumentUpdate(6);
    }
}

bool CMainFrame::TryBefore(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    // The document frame offers events to the document manager, which has its own handling of Undo
    // and would answer first. Going straight to wxFrame lets the handlers of this program decide
    // about Undo, both for running it and for enabling its entry; other events keep the usual
    // route.
    if (event.GetId() == wxID_UNDO && (type == wxEVT_MENU || type == wxEVT_UPDATE_UI))
        return wxFrame::TryBefore(event);
    return wxDocParentFrame::TryBefore(event);
}

void CMainFrame::OnChildFocus(wxChildFocusEvent& event)
{
    wxWindow* const focused = wxWindow::FindFocus();
    CTSTreeView* const tree = GetFileTree();
    // The focus may lie in a child of the tree, which counts as the tree too. With no focused
    // window the flag becomes false.
    m_fileViewActive = tree && focused && (focused == tree || tree->IsDescendant(focused));
    event.Skip();
}

std::vector<std::string> CMainFrame::GetSelectedUrls() const
{
    // With the List View in front its rows decide, even if none is selected; the selection in the
    // file tree is used for the other tabs.
    if (m_listView && GetCurrentViewIndex() == kViewList)
        return m_listView->GetSelectedPaths();
    CTSTreeView* tree = GetFileTree();
    return tree ? tree->Logic().GetURLsOfSelectedItems() : std::vector<std::string>();
}

void CMainFrame::SetDeploymentMark(const std::string& url, bool mark)
{
    // The mark is kept by the tree's logic, so without a tree the call has no effect.
    if (CTSTreeView* tree = GetFileTree())
        tree->Logic().SetDeploymentMark(url, mark);
}
