/*
 * Draws the pictures with one routine, Disc, which varies size, colour, dot and corner mark.
 * MakeRowImages, TrayPicture and ProgramIcon choose its arguments, so a change to Disc shows in
 * all of them. A row image is known by its place in the list, so the order of the Add calls
 * matters.
 */
#include "MonitorPictures.h"

#include "MonitorTimers.h"

#include <wx/dcmemory.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

const wxColour kFailure(200, 30, 30);
const wxColour kSuccess(30, 150, 50);
const wxColour kWarning(230, 170, 0);
const wxColour kNone(150, 150, 150);
const wxColour kRunning(40, 90, 200);

// A disc on a transparent square, with an optional small dot at the angle (in eighths of a
// turn, -1 for none) and an optional red corner mark.
wxBitmap Disc(int size, const wxColour& colour, int dotAt, bool failureMark)
{
    wxImage image(size, size);
    image.InitAlpha();
    // InitAlpha makes the square opaque, so the alpha is cleared before drawing.
    std::fill_n(image.GetAlpha(), size * size, 0);
    wxBitmap bitmap(image);
    {
        // The inner block ends the DC, and so releases the bitmap, before it is returned.
        wxMemoryDC dc(bitmap);
        dc.SetPen(wxPen(colour.ChangeLightness(70)));
        dc.SetBrush(wxBrush(colour));
        const int r = size / 2 - 1;
        dc.DrawCircle(size / 2, size / 2, r);
        if (dotAt >= 0) {
            // Angles run counter-clockwise from the right; y grows downwards, so the sine is
            // subtracted. With size 16, r is 7 and dotAt 2 puts the dot at (8, 4).
            const double angle = dotAt * M_PI / 4;
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.SetPen(*wxWHITE_PEN);
            dc.DrawCircle(size / 2 + static_cast<int>(std::lround(std::cos(angle) * r / 2)),
                          size / 2 - static_cast<int>(std::lround(std::sin(angle) * r / 2)), std::max(1, size / 8));
        }
        if (failureMark) {
            dc.SetBrush(wxBrush(kFailure));
            dc.SetPen(*wxWHITE_PEN);
            dc.DrawCircle(size - size / 4, size - size / 4, size / 4);
        }
    }
    return bitmap;
}

} // namespace

std::unique_ptr<wxImageList> MakeRowImages()
{
    auto images = std::make_unique<wxImageList>(16, 16, false, 10);
    images->Add(Disc(16, kNone, -1, false));
    images->Add(Disc(16, kFailure, -1, false));
    images->Add(Disc(16, kSuccess, -1, false));
    images->Add(Disc(16, kWarning, -1, false));
    // The dot stands at 0, 2, 4, 6 and 8 eighths, so the fifth frame looks like the first.
    for (int frame = 0; frame < 5; ++frame)
        images->Add(Disc(16, kRunning, frame * 2, false));
    images->Add(Disc(16, kNone, -1, false));
    return images;
}

wxBitmap TrayPicture(int picture, int size)
{
    if (picture == kTrayIdle)
        return Disc(size, kRunning, -1, false);
    if (picture == kTrayIdleFailure)
        return Disc(size, kRunning, -1, true);
    // The running frames: four distinct pictures, the dot at a quarter turn each.
    static constexpr int kPlain[] = {5027, 5023, 5029, 5030};
    static constexpr int kFailed[] = {5057, 5061, 5059, 5064};
    for (int i = 0; i < 4; ++i) {
        if (picture == kPlain[i])
            return Disc(size, kRunning, i * 2, false);
        if (picture == kFailed[i])
            return Disc(size, kRunning, i * 2, true);
    }
    // A number not listed above gives the plain grey disc.
    return Disc(size, kNone, -1, false);
}

wxIcon ProgramIcon(int size)
{
    wxIcon icon;
    icon.CopyFromBitmap(Disc(size, kSuccess, 1, false));
    return icon;
}
