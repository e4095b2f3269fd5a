#pragma once

// The Page View's grid: the page view model's levels drawn in a wxGrid over a virtual table
// (rows are computed, never made per node), with a renderer of its own for the expanders,
// node cells, brackets, arrows and the centre page's picture. Mouse clicks select, expand,
// collapse and re-centre; a right click opens the page's menu; resting on a node shows the
// tracking window after a second.

#include "TessarinePch.h"

#include "PageViewModel.h"

#include <wx/grid.h>
#include <wx/print.h>

#include <map>
#include <memory>
#include <set>
#include <string>

class CMainFrame;
class CPageView;
class CPageViewCaptionWnd;
class CTSLDoc;

class CPageViewGrid : public wxGrid {
public:
    static constexpr int kGridId = 1234;
    static constexpr int kTrackingDelayMs = 1000;

    CPageViewGrid(wxWindow* parent, CTSLDoc& doc, CPageView* view, CMainFrame* frame);
    ~CPageViewGrid() override;

    // Builds the view for the document's selected page (nothing without one).
    void InitialDrawFromPageView();
    // Builds it again from the document's selected page.
    void RefreshFromDocument();
    void ToggleViewFilter(PageViewFilter filter);
    void ZoomStep(bool in);
    // Fits the columns to the window's width; false when nothing changed.
    bool FitToWidth();

    CPageViewModel& Model() { return m_model; }
    const CPageViewModel& Model() const { return m_model; }
    CPageViewCaptionWnd* GetTrackingWindow() const { return m_tracking; }
    bool IsTrackingShown() const { return m_bTrackingShown; }
    bool IsTrackingTimerRunning() const { return m_timer.IsRunning(); }
    // The cell the tracking rectangle frames (-1, -1 for none).
    wxGridCellCoords TrackedCell() const { return m_tracked; }
    // Counts the grid's full paints of the cells (a test sees when it redraws).
    unsigned PaintCount() const { return m_paints; }

    // The menu of a node cell, as prepared for a right click (the caller owns it).
    std::unique_ptr<wxMenu> MakeContextMenu(int row, int column);
    // Runs a command of the context menu.
    void RunMenuCommand(int command);
    // The wx id of a menu command (PageViewCommand) and back.
    static int MenuId(int command);
    static int CommandOfMenuId(int id);

    // The grid on printed pages: every column and row, in bands of columns that fit the page
    // and pages of rows.
    std::unique_ptr<wxPrintout> MakePrintout();

    // Draws one cell (used by the renderer and by printing).
    void DrawCell(wxDC& dc, const wxRect& rect, int row, int column);
    // Draws a node picture of the file image list at the size (at most the list's); a picture
    // the list does not have is traced once and left out.
    void DrawNodePicture(wxDC& dc, int index, int x, int y, int size);
    // The pictures found missing so far.
    std::size_t MissingPictureCount() const { return m_missingPictures.size(); }

    // The text a node cell shows in `room` pixels with the device context's font.
    static wxString ShownNodeText(wxDC& dc, const PageViewNode& node, int room);
    // The text the node cell at the row and column shows, as drawn.
    wxString ShownCellText(int row, int col);

private:
    class Table;
    class Renderer;
    class Source;
    class Printout;

    // Passes the model's layout to the grid.
    void Sync();
    void OnLeftClick(wxGridEvent& event);
    void OnDoubleClick(wxGridEvent& event);
    void OnRightClick(wxGridEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMenu(wxCommandEvent& event);
    void StopTracking();
    void DrawNodeCell(wxDC& dc, const wxRect& rect, const PageViewNode& node, bool bold);
    void DrawCentrePage(wxDC& dc, const wxRect& rect, const PageViewNode& node);
    const wxFont& CurrentFont() const;

    CTSLDoc& m_doc;
    CPageView* m_view;
    CMainFrame* m_frame;
    std::unique_ptr<Source> m_source;
    CPageViewModel m_model;
    Table* m_table = nullptr;  // owned by the grid
    std::unique_ptr<wxImageList> m_images;
    std::set<int> m_missingPictures;  // picture indexes traced as missing (once each)
    std::map<std::pair<int, int>, wxBitmap> m_smallPictures;  // by index and size
    wxFont m_fonts[6];
    CPageViewCaptionWnd* m_tracking = nullptr;
    bool m_bTrackingShown = false;
    wxTimer m_timer;
    wxGridCellCoords m_lastCell{-1, -1};
    wxGridCellCoords m_tracked{-1, -1};
    int m_knownHeight = -1;
    unsigned m_paints = 0;
};
