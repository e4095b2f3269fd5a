/*
 * Paints the item pictures in code and collects them in an image list. For each index PictureOf
 * chooses a shape, a colour and whether it is marked, and Draw turns that into a masked bitmap.
 * MakePageViewImages adds the bitmaps in index order, because a picture's place in the list is the
 * number by which items refer to it.
 */
#include "PageViewImages.h"

namespace {

constexpr int kSize = 16;

enum class Shape { Folder, OpenFolder, Page, Picture, Link, Box };

struct Picture {
    Shape shape;
    wxColour colour;
    bool marked;
};

Picture PictureOf(int index)
{
    switch (index) {
    case 1: return {Shape::Folder, wxColour(230, 190, 60), false};
    case 2: return {Shape::OpenFolder, wxColour(240, 205, 90), false};
    case 3: return {Shape::Page, wxColour(255, 255, 255), false};
    case 7: return {Shape::Page, wxColour(170, 200, 255), false};
    case 8: return {Shape::Page, wxColour(255, 170, 150), false};
    case 14: return {Shape::Folder, wxColour(230, 190, 60), true};
    case 15: return {Shape::OpenFolder, wxColour(240, 205, 90), true};
    case 16: return {Shape::Page, wxColour(255, 255, 255), true};
    default: break;
    }
    // The kinds' pictures: images in green, links in blue, broken links in red, the rest
    // as boxes of a colour of their own.
    if (index == 0 || index == 11 || index == 4)
        return {Shape::Page, wxColour(235, 235, 235), false};
    if (index == 17 || index == 13 || index == 35)
        return {Shape::Link, wxColour(60, 110, 220), false};
    if (index == 20 || index == 25)
        return {Shape::Link, wxColour(210, 50, 40), false};
    if (index == 19 || index == 26)
        return {Shape::Link, wxColour(150, 150, 150), false};
    if (index == 9 || index == 12 || index == 27)
        return {Shape::Picture, wxColour(80, 170, 90), false};
    // Spreads the colours by index while keeping each channel between 40 and 239, so a box can
    // never have the transparent green. Index 5, for example, gives 65 + 40, 85 + 40 and 145 + 40,
    // which is (105, 125, 185).
    return {Shape::Box, wxColour((index * 53) % 200 + 40, (index * 97) % 200 + 40, (index * 29) % 200 + 40), false};
}

wxBitmap Draw(int index)
{
    wxBitmap bitmap(kSize, kSize, 24);
    wxMemoryDC dc(bitmap);
    // Pure green is the transparent colour of the strip.
    const wxColour transparent(0, 255, 0);
    dc.SetBackground(wxBrush(transparent));
    dc.Clear();
    const Picture picture = PictureOf(index);
    dc.SetPen(wxPen(wxColour(60, 60, 60)));
    dc.SetBrush(wxBrush(picture.colour));
    switch (picture.shape) {
    case Shape::Folder:
        dc.DrawRectangle(1, 5, 14, 9);
        dc.DrawRectangle(1, 3, 6, 3);
        break;
    case Shape::OpenFolder: {
        dc.DrawRectangle(1, 4, 12, 10);
        const wxPoint lid[] = {{3, 7}, {15, 7}, {13, 14}, {1, 14}};
        dc.DrawPolygon(4, lid);
        break;
    }
    case Shape::Page:
        dc.DrawRectangle(3, 1, 10, 14);
        dc.DrawLine(5, 5, 11, 5);
        dc.DrawLine(5, 8, 11, 8);
        dc.DrawLine(5, 11, 9, 11);
        break;
    case Shape::Picture:
        dc.DrawRectangle(1, 2, 14, 12);
        dc.SetBrush(wxBrush(wxColour(255, 230, 80)));
        dc.DrawCircle(5, 6, 2);
        break;
    case Shape::Link:
        // Links are drawn as outlines in their own colour: two unfilled rings that overlap in the
        // middle, like a chain.
        dc.SetPen(wxPen(picture.colour, 2));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawEllipse(1, 5, 8, 6);
        dc.DrawEllipse(7, 5, 8, 6);
        break;
    case Shape::Box:
        dc.DrawRoundedRectangle(2, 2, 12, 12, 2);
        break;
    }
    // Drawn last so that the tick lies over the shape.
    if (picture.marked) {
        // The deployment mark: a green tick at the lower right.
        dc.SetPen(wxPen(wxColour(0, 140, 0), 2));
        dc.DrawLine(8, 12, 10, 14);
        dc.DrawLine(10, 14, 15, 8);
    }
    // The bitmap must be released from the context before a mask is made from it and set on it.
    dc.SelectObject(wxNullBitmap);
    bitmap.SetMask(new wxMask(bitmap, transparent));
    return bitmap;
}

}  // namespace

wxImageList* MakePageViewImages()
{
    // The list is created with masks, which it needs to keep the transparency set by Draw.
    auto* images = new wxImageList(kSize, kSize, true, kPageViewImageCount);
    // Leaving an index out would shift all later pictures by one.
    for (int index = 0; index < kPageViewImageCount; ++index)
        images->Add(Draw(index));
    return images;
}
