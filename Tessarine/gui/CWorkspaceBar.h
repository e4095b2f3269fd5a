#pragma once

// The workspace bar, docked at a side of the main frame: a small tab container with the
// File View (the site's folder tree) and the Web Services View.

#include "TessarinePch.h"

class CMainFrame;
class CTSTabViewContainer;
class CTSTreeView;
class WebServicesTree;

class CWorkspaceBar : public wxPanel {
public:
    CWorkspaceBar() = default;
    // Builds the bar, its container and both trees; false (reported as fatal) on failure.
    bool Create(CMainFrame* parent, const wxString& title, wxWindowID id);

    // 0 File View, 1 Web Services View; other values do nothing.
    void ShowTab(int index);
    void ClearFileTree();
    void ClearWebServicesTree();

    CTSTabViewContainer* GetContainer() const { return m_container; }
    CTSTreeView* GetFileTree() const { return m_fileTree; }
    WebServicesTree* GetWebServicesTree() const { return m_webServices; }

private:
    CTSTabViewContainer* m_container = nullptr;
    CTSTreeView* m_fileTree = nullptr;
    WebServicesTree* m_webServices = nullptr;
};
