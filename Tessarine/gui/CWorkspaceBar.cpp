/*
 * Builds the workspace bar as a tab container holding two trees and passes tab switches and
 * clearing on to them, doing nothing while the parts do not exist yet.
 */
#include "CWorkspaceBar.h"

#include "CMainFrame.h"
#include "CTSTabViewContainer.h"
#include "CTSTreeView.h"
#include "VarloRunTime.h"
#include "WebServicesTree.h"

#include <exception>

bool CWorkspaceBar::Create(CMainFrame* parent, const wxString& title, wxWindowID id)
{
    try {
        // The default constructor makes no window; this second step does, and it must succeed
        // first because the container needs the bar as its parent.
        if (!wxPanel::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, title))
            return false;
        m_container = new CTSTabViewContainer(this, wxID_ANY, parent);
        m_container->SetWorkspaceMode();
        m_fileTree = new CTSTreeView(m_container, 2);
        m_webServices = new WebServicesTree(m_container, 3);
        m_webServices->SetFrame(parent);
        if (!m_container->AddPage(m_fileTree, "File View") ||
            !m_container->AddPage(m_webServices, "Web Services View"))
            return false;
        m_container->ChangeSelection(0);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_container, 1, wxEXPAND);
        SetSizer(sizer);
        return true;
    } catch (const std::exception&) {
        RuntimeFatal("A Critical Failure has occured trying to create the File View");
        return false;
    }
}

void CWorkspaceBar::ShowTab(int index)
{
    // Page 0 and page 1 follow from the order of the AddPage calls in Create, so reordering those
    // would change what callers open.
    if (m_container && (index == 0 || index == 1))
        m_container->ActivatePage(index);
}

void CWorkspaceBar::ClearFileTree()
{
    if (m_fileTree)
        m_fileTree->Clear();
}

void CWorkspaceBar::ClearWebServicesTree()
{
    if (m_webServices)
        m_webServices->DeleteAllItems();
}
