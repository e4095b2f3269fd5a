/*
 * Draws the program's icon from shapes laid out on a grid of 64 units. Each size in the bundle is
 * drawn on its own instead of being shrunk from one picture.
 */
#include "ProgramIcon.h"

#include <memory>

wxBitmap MakeProgramBitmap(int size)
{
    wxImage image(size, size);
    image.InitAlpha();
    // Starts fully transparent, so the area outside the tile's rounded corners stays clear.
    std::fill_n(image.GetAlpha(), size * size, 0);
    wxBitmap bitmap(image);
    wxMemoryDC dc(bitmap);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    // Without a graphics context the result is the blank, transparent bitmap.
    if (!gc)
        return bitmap;
    // At size 16 this is 0.25; a pen of 3 units would then truncate to 0, hence the minimum width
    // of 1.
    const double s = size / 64.0;
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(wxColour(31, 92, 168)));
    gc->DrawRoundedRectangle(2 * s, 2 * s, 60 * s, 60 * s, 10 * s);
    // Links from the top page to the two below.
    gc->SetPen(wxPen(wxColour(255, 255, 255), std::max(1, static_cast<int>(3 * s))));
    gc->StrokeLine(32 * s, 22 * s, 18 * s, 40 * s);
    gc->StrokeLine(32 * s, 22 * s, 46 * s, 40 * s);
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(*wxWHITE_BRUSH);
    gc->DrawRectangle(24 * s, 10 * s, 16 * s, 14 * s);
    gc->DrawRectangle(10 * s, 38 * s, 16 * s, 14 * s);
    gc->DrawRectangle(38 * s, 38 * s, 16 * s, 14 * s);
    // The check mark: every link answered.
    gc->SetPen(wxPen(wxColour(46, 170, 70), std::max(1, static_cast<int>(5 * s))));
    wxGraphicsPath check = gc->CreatePath();
    check.MoveToPoint(36 * s, 50 * s);
    check.AddLineToPoint(44 * s, 57 * s);
    check.AddLineToPoint(58 * s, 40 * s);
    gc->StrokePath(check);
    // The graphics context goes first, finishing its drawing while the bitmap is still selected.
    gc.reset();
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

wxIconBundle MakeProgramIcons()
{
    wxIconBundle icons;
    for (int size : {16, 32, 48, 64}) {
        wxIcon icon;
        icon.CopyFromBitmap(MakeProgramBitmap(size));
        icons.AddIcon(icon);
    }
    return icons;
}
