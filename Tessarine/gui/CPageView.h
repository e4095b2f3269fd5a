#pragma once

// The Page View tab: a tool bar (the four filters, zoom in and out, fit to the width,
// printing) over the page view grid. The grid is built lazily: a document update while the
// tab is hidden only notes that a rebuild is needed, and the next time the tab shows with a
// site map in the document a new grid is built for the selected page.

#include "TessarinePch.h"

#include <wx/print.h>

#include <memory>

class CMainFrame;
class CPageViewGrid;
class CTSLDoc;

// The tool bar's commands.
enum PageViewTool : int {
    ID_PAGEVIEW_HIDE_TYPE0 = wxID_HIGHEST + 4800,  // 49162
    ID_PAGEVIEW_ZOOM_IN,                           // 49163
    ID_PAGEVIEW_ZOOM_OUT,                          // 49164
    ID_PAGEVIEW_HIDE_IMAGES,                       // 49165
    ID_PAGEVIEW_HIDE_OUTSIDE,                      // 49167
    ID_PAGEVIEW_EACH_PAGE_ONCE,                    // 49168
    ID_PAGEVIEW_FIT_WIDTH,                         // 40134
    ID_PAGEVIEW_PRINT,                             // 57607
    ID_PAGEVIEW_PRINT_DIRECT,                      // 57608
    ID_PAGEVIEW_PRINT_PREVIEW,                     // 57609
};

class CPageView : public wxPanel {
public:
    CPageView(wxWindow* parent, CMainFrame* frame);
    ~CPageView() override;

    void SetDocument(CTSLDoc* doc);
    // A document update: hint 4 (the view's own selection) is ignored; while the tab is
    // hidden a rebuild is noted; while it shows, hints 8 and 9 refresh the grid at once.
    void OnDocumentUpdate(int hint);
    // The tab comes forward: builds a new grid when a rebuild is due and the document has
    // a site map.
    void OnActivateView();

    CPageViewGrid* GetGrid() const { return m_grid; }
    wxToolBar* GetToolBar() const { return m_tools; }
    bool IsRebuildNeeded() const { return m_bRebuildNeeded; }
    // How many grids the view has built.
    int GetBuildCount() const { return m_nBuilds; }
    // The tool bar's check marks follow the grid's filters.
    void UpdateToolStates();
    // Whether there is a grid to print.
    bool CanPrint() const { return m_grid != nullptr; }
    // Prints the grid: with the print dialog when prompt is set, else directly on the
    // printer chosen last. False when nothing printed.
    bool Print(bool prompt);
    // Opens the print preview of the grid; null when there is nothing to preview.
    wxPreviewFrame* Preview();
    std::unique_ptr<wxPrintout> MakePrintout();

private:
    void OnTool(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnShow(wxShowEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnIdle(wxIdleEvent& event);
    void PlaceGrid();

    CMainFrame* m_frame;
    CTSLDoc* m_doc = nullptr;
    wxToolBar* m_tools = nullptr;
    CPageViewGrid* m_grid = nullptr;
    bool m_bRebuildNeeded = false;
    int m_nBuilds = 0;
};
