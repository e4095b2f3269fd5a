/*
 * Shows a document's pages in a grid under a tool bar and decides when that grid is built,
 * replaced or refreshed. SetDocument and OnDocumentUpdate raise m_bRebuildNeeded; OnShow and
 * OnIdle lead to OnActivateView, the one place that creates a grid and clears the flag after it.
 * Tool clicks go through OnTool to the grid, and UpdateToolStates then copies the grid's filters
 * back to the buttons. m_grid is null until the first build and again after a change of document,
 * so its users test it first.
 */
#include "CPageView.h"

#include "CMainFrame.h"
#include "CPageViewGrid.h"
#include "DesktopIds.h"
#include "TSLDoc.h"
#include "ViewPrinting.h"

#include "VarloRunTime.h"

#include <wx/artprov.h>

namespace {

// A tool's picture: its short sign drawn on a 16 by 16 bitmap.
wxBitmap PageViewToolPicture(const wxString& sign, const wxColour& colour)
{
    wxBitmap bitmap(16, 16);
    {
        // The inner block ends the memory DC before the return, which deselects the bitmap; while
        // selected it can't be used reliably elsewhere.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(wxFontInfo(wxSize(0, 11)).Bold());
        dc.SetTextForeground(colour);
        const wxSize size = dc.GetTextExtent(sign);
        // Centres the sign: a text extent of 6 by 12 is drawn at (5, 2).
        dc.DrawText(sign, (16 - size.GetWidth()) / 2, (16 - size.GetHeight()) / 2);
    }
    return bitmap;
}

bool IsSiteMapState(int status)
{
    // The scan states in which OnActivateView may build a grid; in any other state the rebuild
    // stays due.
    return status == 3 || status == 5 || status == 7 || status == 11;
}

}  // namespace

CPageView::CPageView(wxWindow* parent, CMainFrame* frame)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN), m_frame(frame)
{
    SetBackgroundColour(*wxWHITE);
    m_tools = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
    const wxColour blue(40, 80, 170);
    m_tools->AddCheckTool(ID_PAGEVIEW_EACH_PAGE_ONCE, "Once", PageViewToolPicture("1", blue), wxNullBitmap,
                          "Show each page once");
    m_tools->AddCheckTool(ID_PAGEVIEW_HIDE_OUTSIDE, "Outside", PageViewToolPicture("X", blue), wxNullBitmap,
                          "Hide nodes outside the site");
    m_tools->AddCheckTool(ID_PAGEVIEW_HIDE_IMAGES, "Images", PageViewToolPicture("I", blue), wxNullBitmap,
                          "Hide images");
    m_tools->AddCheckTool(ID_PAGEVIEW_HIDE_TYPE0, "Unknown", PageViewToolPicture("?", blue), wxNullBitmap,
                          "Hide nodes of unknown type");
    m_tools->AddSeparator();
    m_tools->AddTool(ID_PAGEVIEW_ZOOM_IN, "Zoom in", PageViewToolPicture("+", *wxBLACK), "Zoom in");
    m_tools->AddTool(ID_PAGEVIEW_ZOOM_OUT, "Zoom out", PageViewToolPicture("-", *wxBLACK), "Zoom out");
    m_tools->AddTool(ID_PAGEVIEW_FIT_WIDTH, "Fit", PageViewToolPicture("<>", *wxBLACK), "Fit to the window's width");
    m_tools->AddSeparator();
    m_tools->AddTool(ID_PAGEVIEW_PRINT, "Print", wxArtProvider::GetBitmap(wxART_PRINT, wxART_TOOLBAR, wxSize(16, 16)),
                     "Print the page view");
    m_tools->AddTool(ID_PAGEVIEW_PRINT_DIRECT, "Print directly", PageViewToolPicture("P", *wxBLACK),
                     "Print the page view on the printer chosen last, without the print dialog");
    wxBitmap previewPicture = wxArtProvider::GetBitmap("document-print-preview", wxART_TOOLBAR, wxSize(16, 16));
    // The art provider gives an invalid bitmap when the theme lacks this name, so a drawn "V"
    // takes its place.
    if (!previewPicture.IsOk())
        previewPicture = PageViewToolPicture("V", *wxBLACK);
    m_tools->AddTool(ID_PAGEVIEW_PRINT_PREVIEW, "Print preview", previewPicture, "Show the printed pages of the page view");
    // Realize lays out the tools added so far, so it follows the last AddTool. A failure is only
    // logged and construction goes on.
    if (!m_tools->Realize()) {
        RuntimeError("File: %s, Line: %d\n", "PageView", 204);
        RuntimeError("CPageView::OnCreate could not create toolbar\n");
    }
    UpdateToolStates();
    // One handler serves the whole id range, so a new tool's id must lie between these two in
    // PageViewTool.
    Bind(wxEVT_TOOL, &CPageView::OnTool, this, ID_PAGEVIEW_HIDE_TYPE0, ID_PAGEVIEW_PRINT_PREVIEW);
    Bind(wxEVT_SIZE, &CPageView::OnSize, this);
    Bind(wxEVT_SHOW, &CPageView::OnShow, this);
    Bind(wxEVT_PAINT, &CPageView::OnPaint, this);
    Bind(wxEVT_IDLE, &CPageView::OnIdle, this);
}

CPageView::~CPageView() = default;

void CPageView::SetDocument(CTSLDoc* doc)
{
    if (doc == m_doc)
        return;
    m_doc = doc;
    // A grid of another document goes; the next activation builds one for this one.
    if (m_grid) {
        // The pointer is cleared along with the window, because paint, size and idle handlers may
        // run before the next build.
        m_grid->Destroy();
        m_grid = nullptr;
    }
    m_bRebuildNeeded = true;
}

void CPageView::OnDocumentUpdate(int hint)
{
    if (hint == 4 || !m_doc)
        return;
    // An update that can't be shown now is only noted, whatever its hint: hint 8 on a hidden tab
    // sets the flag, while hint 2 with the grid on screen does nothing.
    if (!m_frame || m_frame->GetCurrentViewIndex() != kViewPage || !m_grid || !IsShownOnScreen()) {
        m_bRebuildNeeded = true;
        return;
    }
    if (hint == 8 || hint == 9) {
        m_grid->RefreshFromDocument();
        m_bRebuildNeeded = false;
    }
}

void CPageView::OnActivateView()
{
    // Fetches the document late when none was set; SetDocument(nullptr) changes nothing here, and
    // the next test then returns.
    if (!m_doc && m_frame)
        SetDocument(m_frame->GetActiveSiteDocument());
    // Returning here keeps m_bRebuildNeeded as it is. With status 4 nothing is built and the flag
    // stays set; once the status is 5, the next idle event builds the grid.
    if (!m_doc || (!m_bRebuildNeeded && m_grid) || !IsSiteMapState(m_doc->GetScanStatus()))
        return;
    if (m_grid)
        m_grid->Destroy();
    m_grid = new CPageViewGrid(this, *m_doc, this, m_frame);
    ++m_nBuilds;
    // The grid gets its size before its first drawing, which would otherwise start from the size
    // it was created with.
    PlaceGrid();
    m_grid->InitialDrawFromPageView();
    m_grid->Refresh();
    m_bRebuildNeeded = false;
    // The new grid has its own filter settings, so the buttons are matched to them.
    UpdateToolStates();
}

void CPageView::OnShow(wxShowEvent& event)
{
    event.Skip();
    // Deferred until the current event is done, so the grid isn't built in the middle of the show
    // handling.
    if (event.IsShown())
        CallAfter([this] { OnActivateView(); });
}

void CPageView::OnSize(wxSizeEvent& event)
{
    event.Skip();
    PlaceGrid();
}

void CPageView::PlaceGrid()
{
    const wxSize client = GetClientSize();
    const int toolHeight = m_tools->GetBestSize().GetHeight();
    m_tools->SetSize(0, 0, client.GetWidth(), toolHeight);
    // With a client area of 800 by 600 and a bar 26 high, the grid starts at y 26 and is 574 high;
    // a window lower than the bar gives height 0, not a negative one.
    if (m_grid)
        m_grid->SetSize(0, toolHeight, client.GetWidth(), std::max(0, client.GetHeight() - toolHeight));
}

void CPageView::OnPaint(wxPaintEvent&)
{
    // A paint handler must create a wxPaintDC, even with little to draw, or the area stays invalid
    // and is painted again.
    wxPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
}

void CPageView::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    // The container changes its page quietly (no show event reaches the page): the tab in
    // front with a rebuild due builds the grid at the next idle time.
    if (m_frame && m_frame->GetCurrentViewIndex() == kViewPage && (m_bRebuildNeeded || !m_grid))
        OnActivateView();
}

void CPageView::UpdateToolStates()
{
    // Without a grid only the "Once" button shows as checked. ToggleTool sends no command event,
    // so this can't re-enter OnTool.
    const auto filter = [&](PageViewFilter f) { return m_grid ? m_grid->Model().Filter(f) : f == kFilterEachPageOnce; };
    m_tools->ToggleTool(ID_PAGEVIEW_EACH_PAGE_ONCE, filter(kFilterEachPageOnce));
    m_tools->ToggleTool(ID_PAGEVIEW_HIDE_OUTSIDE, filter(kFilterOutsideNodes));
    m_tools->ToggleTool(ID_PAGEVIEW_HIDE_IMAGES, filter(kFilterImages));
    m_tools->ToggleTool(ID_PAGEVIEW_HIDE_TYPE0, filter(kFilterType0));
}

void CPageView::OnTool(wxCommandEvent& event)
{
    // Without a grid the grid's commands do nothing.
    if (m_grid) {
        switch (event.GetId()) {
        case ID_PAGEVIEW_EACH_PAGE_ONCE: m_grid->ToggleViewFilter(kFilterEachPageOnce); break;
        case ID_PAGEVIEW_HIDE_OUTSIDE: m_grid->ToggleViewFilter(kFilterOutsideNodes); break;
        case ID_PAGEVIEW_HIDE_IMAGES: m_grid->ToggleViewFilter(kFilterImages); break;
        case ID_PAGEVIEW_HIDE_TYPE0: m_grid->ToggleViewFilter(kFilterType0); break;
        case ID_PAGEVIEW_ZOOM_IN: m_grid->ZoomStep(true); break;
        case ID_PAGEVIEW_ZOOM_OUT: m_grid->ZoomStep(false); break;
        case ID_PAGEVIEW_FIT_WIDTH: m_grid->FitToWidth(); break;
        case ID_PAGEVIEW_PRINT: Print(true); break;
        case ID_PAGEVIEW_PRINT_DIRECT: Print(false); break;
        case ID_PAGEVIEW_PRINT_PREVIEW: Preview(); break;
        default: break;
        }
    }
    // A click has already flipped a check button by itself. Without a grid, this puts it back to
    // the default state.
    UpdateToolStates();
}

std::unique_ptr<wxPrintout> CPageView::MakePrintout()
{
    return m_grid ? m_grid->MakePrintout() : nullptr;
}

bool CPageView::Print(bool prompt)
{
    // The printout belongs to this function and is deleted on return; without a grid it is null
    // and the result is false.
    const std::unique_ptr<wxPrintout> printout = MakePrintout();
    return printout && PrintWithProgramSetup(this, *printout, prompt);
}

wxPreviewFrame* CPageView::Preview()
{
    std::unique_ptr<wxPrintout> shown = MakePrintout();
    if (!shown)
        return nullptr;
    // The preview gets two separate printouts, the one to show and a second made afresh, and
    // ownership of both passes on.
    return ShowPrintPreview(this, std::move(shown), MakePrintout(), "Page View - Print Preview");
}
