/*
 * Copies the visible part of a screen area from the X root window into packed RGB bytes, three a
 * pixel, row by row from the top. Each failure returns false with its reason in `why` and leaves
 * the picture as it was.
 */
#include "ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>

namespace testsupport {

namespace {

// The 8-bit value of the channel that mask selects in pixel.
unsigned char Channel(unsigned long pixel, unsigned long mask)
{
    // Without this the loop below would never find a set bit.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0)
        ++shift;
    const unsigned long top = mask >> shift;
    // Scales the channel's own range to 0..255. Mask 0xF800 gives shift 11 and top 31, so a
    // channel value of 31 becomes 255 and 16 becomes 131.
    return static_cast<unsigned char>(((pixel & mask) >> shift) * 255UL / top);
}

// XDestroyImage frees the pixel data along with the structure.
struct ImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

}  // namespace

bool CaptureScreenArea(void* display, int x, int y, int width, int height, ScreenPicture& picture, std::string& why)
{
    auto* connection = static_cast<Display*>(display);
    if (!connection) {
        why = "no X connection";
        return false;
    }
    // Everything the connection drew so far reaches the server before the area is read.
    XSync(connection, False);
    const Window root = DefaultRootWindow(connection);
    XWindowAttributes screen{};
    if (!XGetWindowAttributes(connection, root, &screen)) {
        why = "the root window's size is unknown";
        return false;
    }
    // A request outside the root window would fail: only the part on the screen is read.
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    // With x = -10 and width 50, left is 0 and right 40: the picture is 40 wide and starts at the
    // screen's edge, not at x.
    const int right = std::min(x + width, screen.width);
    const int bottom = std::min(y + height, screen.height);
    if (right <= left || bottom <= top) {
        why = "the area is not on the screen";
        return false;
    }
    const std::unique_ptr<XImage, ImageDeleter> image(XGetImage(connection, root, left, top,
                                                                static_cast<unsigned>(right - left),
                                                                static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap));
    if (!image) {
        why = "the X server gave no image of the area";
        return false;
    }
    picture.width = right - left;
    picture.height = bottom - top;
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3);
    unsigned char* out = picture.rgb.data();
    for (int row = 0; row < picture.height; ++row)
        for (int column = 0; column < picture.width; ++column) {
            // XGetPixel deals with the image's depth, byte order and row padding.
            const unsigned long pixel = XGetPixel(image.get(), column, row);
            *out++ = Channel(pixel, image->red_mask);
            *out++ = Channel(pixel, image->green_mask);
            *out++ = Channel(pixel, image->blue_mask);
        }
    return true;
}

}  // namespace testsupport
