/*
 * Lists the children of the root window and keeps those that are viewable and have a title.
 * Windows may vanish between the requests, so X errors are ignored for the duration. Xlib's error
 * handler is global to the process, so other connections are affected meanwhile.
 */
#include "TopWindows.h"

#include <X11/Xlib.h>

namespace testsupport {

namespace {

int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

}  // namespace

std::vector<TopWindow> ViewableTopWindows(void* connection)
{
    auto* display = static_cast<Display*>(connection);
    std::vector<TopWindow> windows;
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Errors of requests sent before are not this call's to hide.
    XSync(display, False);
    const auto previous = XSetErrorHandler(IgnoreError);
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            char* title = nullptr;
            XWindowAttributes attributes {};
            if (XFetchName(display, children[i], &title) && title &&
                XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                windows.push_back({children[i], title});
            if (title)
                XFree(title);
        }
    }
    if (children)
        XFree(children);
    // Errors still on their way must arrive while IgnoreError is installed; only then is the
    // previous handler put back.
    XSync(display, False);
    XSetErrorHandler(previous);
    return windows;
}

}  // namespace testsupport
