#pragma once

// The top-level windows of an X display, for tests and tools that look for a program's
// window by its title.

#include <string>
#include <vector>

namespace testsupport {

struct TopWindow {
    unsigned long window = 0;  // the X window
    std::string title;
};

// The viewable top-level windows of display (an open Xlib Display*) that have a title,
// bottommost first. A window that goes away while it is read is left out: its reads fail
// with BadWindow, which Xlib's default error handler would turn into the program's exit.
std::vector<TopWindow> ViewableTopWindows(void* display);

}  // namespace testsupport
