#include "CTSTabViewContainer.h"

#include "CMainFrame.h"
#include "CWorkspaceBar.h"
#include "ContentViews.h"
#include "DesktopIds.h"

CTSTabViewContainer::CTSTabViewContainer(wxWindow* parent, wxWindowID id, CMainFrame* frame)
    : wxNotebook(parent, id, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM | wxNB_MULTILINE), m_frame(frame)
{
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &CTSTabViewContainer::OnPageChanging, this);
}

bool CTSTabViewContainer::ActivatePage(int index)
{
    m_nRememberedTab = kViewSource;
    const int current = GetSelection();
    if (index == current)
        return true;
    // The Source View is left only with a document; its pending edits are its own to save
    // once it exists.
    if (!m_bWorkspaceMode && current == kViewSource && m_frame && !m_frame->GetActiveSiteDocument())
        return false;
    if (index < 0 || index >= static_cast<int>(GetPageCount()))
        return false;
    // Changing the page moves the keyboard focus into it, and the toolkit raises the frame to
    // give it. A window of ours over the frame (the scan status window, open while a scan is
    // paused) keeps the focus and stays on top.
    wxWindow* const focused = wxWindow::FindFocus();
    wxWindow* const over = focused ? wxGetTopLevelParent(focused) : nullptr;
    const bool keepFocus = over && over != wxGetTopLevelParent(this) && over->IsShown();
    // The view being left learns it first, while it is still in front: the Source View asks
    // about its edits over its own text.
    if (current >= 0)
        ActivateContentView(GetPage(static_cast<size_t>(current)), false);
    ChangeSelection(index);
    ActivateContentView(GetPage(static_cast<size_t>(index)), true);
    if (wxWindow* page = GetPage(index)) {
        page->Show();
        if (!keepFocus)
            page->SetFocus();
        page->Refresh();
    }
    if (keepFocus) {
        over->Raise();
        focused->SetFocus();
    }
    return true;
}

void CTSTabViewContainer::OnSelChange(int s)
{
    if (s < 0 || !m_frame)
        return;
    CTSTabViewContainer* views = m_frame->GetViewContainer();
    CWorkspaceBar* bar = m_frame->GetWorkspaceBar();
    if (m_bWorkspaceMode) {
        if (s == 1 && bar && bar->GetWebServicesTree()) {
            if (views && views->GetSelection() != kViewWebMethods)
                m_nSavedTab = views->GetSelection();
            m_frame->ShowInBrowser(kViewWebMethods);
            ActivatePage(1);
        } else {
            m_frame->ShowInBrowser(m_nSavedTab);
            ActivatePage(0);
        }
        return;
    }
    m_nSavedTab = GetSelection();
    if (s == kViewWebMethods) {
        if (bar)
            bar->ShowTab(1);
        ActivatePage(kViewWebMethods);
        m_frame->UpdateAllViews(1);
        return;
    }
    if (bar)
        bar->ShowTab(0);
    if (s == kViewBrowser && !m_bIntegratedBrowser) {
        m_frame->OpenSelectedPageInShell();
        s = GetSelection();
    }
    ActivatePage(s);
}

// A click on a tab goes through OnSelChange, which decides which page comes forward.
void CTSTabViewContainer::OnPageChanging(wxBookCtrlEvent& event)
{
    const int s = event.GetSelection();
    event.Veto();
    CallAfter([this, s] { OnSelChange(s); });
}
