/*
 * Draws four small pictures in code and collects them in an image list. Drawn gives each shape a
 * fresh bitmap cleared to green and afterwards masks the green out, so the drawing functions must
 * not use pure green themselves. The order of the Add calls fixes the image numbers the tree uses.
 */
#include "FtpFolderImages.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>

#include <functional>

namespace {

constexpr int kSize = 16;

// A bitmap drawn on a transparent background.
wxBitmap Drawn(const std::function<void(wxDC&)>& draw)
{
    wxBitmap bitmap(kSize, kSize, 24);
    {
        // The inner block ends the drawing context before the mask is made, as the bitmap must no
        // longer be selected into it by then.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxGREEN_BRUSH);
        dc.Clear();
        draw(dc);
    }
    // The bitmap takes ownership of the mask.
    bitmap.SetMask(new wxMask(bitmap, *wxGREEN));
    return bitmap;
}

void DrawFolder(wxDC& dc, bool open)
{
    const wxColour edge(150, 110, 20);
    dc.SetPen(wxPen(edge));
    dc.SetBrush(wxBrush(wxColour(240, 200, 80)));
    dc.DrawRectangle(1, 3, 6, 3);  // the tab
    // Drawn over the tab's rows 4 and 5, so just its top row 3 stands out.
    dc.DrawRectangle(1, 4, 14, 10);
    if (open) {
        // The open flap leans forward over the lower part.
        dc.SetBrush(wxBrush(wxColour(255, 225, 130)));
        const wxPoint flap[] = {{3, 7}, {15, 7}, {13, 13}, {1, 13}};
        dc.DrawPolygon(4, flap);
    }
}

void DrawFile(wxDC& dc)
{
    dc.SetPen(wxPen(wxColour(90, 90, 90)));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(3, 1, 10, 14);
    dc.SetPen(wxPen(wxColour(150, 150, 170)));
    // Five text lines, at y = 4, 6, 8, 10 and 12, inside the sheet.
    for (int y = 4; y <= 12; y += 2)
        dc.DrawLine(5, y, 11, y);
}

void DrawPlaceholder(wxDC& dc)
{
    dc.SetPen(wxPen(wxColour(160, 160, 160), 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(3, 3, 10, 10);
}

}  // namespace

void MakeFtpFolderImages(wxImageList& images)
{
    images.Create(kSize, kSize, true, 4);
    images.Add(Drawn(DrawPlaceholder));
    images.Add(Drawn([](wxDC& dc) { DrawFolder(dc, false); }));
    images.Add(Drawn([](wxDC& dc) { DrawFolder(dc, true); }));
    images.Add(Drawn(DrawFile));
}
