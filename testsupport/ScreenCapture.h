#pragma once

// Pictures of an X screen as the server holds it at the moment of the call, for the
// screenshots of the desktop tests. The area is read from the root window over the caller's
// own X connection (e.g. the window toolkit's): the connection is synchronised first, so
// every drawing request it sent before is on the screen. Reading the screen through a cached
// drawing surface instead gives back the first picture it took, however the screen changed.

#include <string>
#include <vector>

namespace testsupport {

struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // rows of 8-bit red, green, blue, top to bottom
};

// Reads the area (screen coordinates) through display, an open Xlib Display*. The area is
// clipped to the screen; false with the reason when nothing is left of it or the server
// cannot give it.
bool CaptureScreenArea(void* display, int x, int y, int width, int height, ScreenPicture& picture,
                       std::string& why);

}  // namespace testsupport
