#pragma once

// The tab containers of the main frame: the view container (eight views, the frame's client
// area) and, in workspace mode, the workspace bar's container (File View, Web Services
// View). The two are coupled: the Web Services View and the Web Methods tab come forward
// together. Tabs sit at the bottom.

#include "TessarinePch.h"

class CMainFrame;

class CTSTabViewContainer : public wxNotebook {
public:
    CTSTabViewContainer(wxWindow* parent, wxWindowID id, CMainFrame* frame);

    void SetWorkspaceMode() { m_bWorkspaceMode = true; }
    bool IsWorkspaceMode() const { return m_bWorkspaceMode; }
    void SetIntegratedBrowser(bool on) { m_bIntegratedBrowser = on; }
    int GetRememberedTab() const { return m_nRememberedTab; }
    int GetSavedTab() const { return m_nSavedTab; }

    // Makes a page current (its window shown and focused); false when the index is outside
    // the container or the Source View may not be left.
    bool ActivatePage(int index);
    // What a click on tab s does, with the coupling of the two containers.
    void OnSelChange(int s);

private:
    void OnPageChanging(wxBookCtrlEvent& event);

    CMainFrame* m_frame;
    bool m_bWorkspaceMode = false;
    bool m_bIntegratedBrowser = true;
    int m_nSavedTab = 0;
    int m_nRememberedTab = 3;
};
