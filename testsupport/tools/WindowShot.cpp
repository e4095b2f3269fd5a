// varlo-window-shot: keeps a picture of a window of another program, for the end-to-end
// scripts. Waits until a shown top-level window of $DISPLAY has a title containing the
// given text (and, when given, another shown window's title contains AFTER-TEXT: a window
// the program opens once it is up) and its picture has settled (two reads a moment apart
// are the same), then writes the window's area, with what lies on it, as a PNG file and
// prints the window's title.
//
//   varlo-window-shot TITLE-TEXT OUT.png [SECONDS [AFTER-TEXT]]   exit 0, or 1 with the reason
//
// With --screen it writes the whole screen at once and prints the titles of the shown
// top-level windows, one a line (none for an empty screen):
//
//   varlo-window-shot --screen OUT.png

#include "ScreenCapture.h"
#include "TopWindows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Found {
    Window window = 0;
    std::string title;
};

Found WindowTitled(Display* display, const std::string& text)
{
    const auto windows = testsupport::ViewableTopWindows(display);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {  // the topmost first
        if (it->title.find(text) != std::string::npos)
            return {it->window, it->title};
    }
    return {};
}

void PutChunk(std::string& png, const char* type, const std::string& data)
{
    auto putWord = [&](std::uint32_t word) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png += static_cast<char>((word >> shift) & 0xFF);
    };
    putWord(static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    putWord(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// An 8-bit RGB PNG of the picture.
bool WritePng(const testsupport::ScreenPicture& picture, const std::string& path)
{
    std::string rows;
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y) {
        rows += '\0';  // no filter
        rows.append(reinterpret_cast<const char*>(picture.rgb.data()) + y * stride, stride);
    }
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
                  static_cast<uLong>(rows.size()), 6) != Z_OK)
        return false;
    packed.resize(size);
    std::string header;
    for (const std::uint32_t value : {static_cast<std::uint32_t>(picture.width), static_cast<std::uint32_t>(picture.height)})
        for (int shift = 24; shift >= 0; shift -= 8)
            header += static_cast<char>((value >> shift) & 0xFF);
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", "");
    std::ofstream out(path, std::ios::binary);
    out << png;
    return static_cast<bool>(out.flush());
}

}  // namespace

static int ShootScreen(const char* file)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::cerr << "varlo-window-shot: cannot open the display\n";
        return 1;
    }
    testsupport::ScreenPicture picture;
    std::string why;
    const int screen = DefaultScreen(display);
    const bool taken = testsupport::CaptureScreenArea(display, 0, 0, DisplayWidth(display, screen),
                                                      DisplayHeight(display, screen), picture, why);
    const std::vector<testsupport::TopWindow> windows = testsupport::ViewableTopWindows(display);
    XCloseDisplay(display);
    if (!taken || !WritePng(picture, file)) {
        std::cerr << "varlo-window-shot: cannot take the screen into " << file << (why.empty() ? "" : ": " + why)
                  << "\n";
        return 1;
    }
    for (const testsupport::TopWindow& window : windows)
        std::cout << window.title << "\n";
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--screen")
        return ShootScreen(argv[2]);
    if (argc < 3) {
        std::cerr << "usage: varlo-window-shot TITLE-TEXT OUT.png [SECONDS [AFTER-TEXT]]\n"
                     "       varlo-window-shot --screen OUT.png\n";
        return 1;
    }
    const std::string text = argv[1];
    const std::string after = argc > 4 ? argv[4] : "";
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(argc > 3 ? std::atoi(argv[3]) : 60);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::cerr << "varlo-window-shot: cannot open the display\n";
        return 1;
    }
    testsupport::ScreenPicture last;
    std::string why = "no shown window's title contains \"" + text + "\"";
    while (std::chrono::steady_clock::now() < limit) {
        const Found found = WindowTitled(display, text);
        XWindowAttributes attributes{};
        int x = 0;
        int y = 0;
        Window child = 0;
        testsupport::ScreenPicture picture;
        if (!after.empty() && !WindowTitled(display, after).window) {
            why = "no shown window's title contains \"" + after + "\"";
        } else if (found.window && XGetWindowAttributes(display, found.window, &attributes) &&
            XTranslateCoordinates(display, found.window, DefaultRootWindow(display), 0, 0, &x, &y, &child) &&
            testsupport::CaptureScreenArea(display, x, y, attributes.width, attributes.height, picture, why)) {
            if (picture.width == last.width && picture.height == last.height && picture.rgb == last.rgb) {
                XCloseDisplay(display);
                if (!WritePng(picture, argv[2])) {
                    std::cerr << "varlo-window-shot: cannot write " << argv[2] << "\n";
                    return 1;
                }
                std::cout << found.title << "\n";
                return 0;
            }
            last = std::move(picture);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    XCloseDisplay(display);
    std::cerr << "varlo-window-shot: " << why << "\n";
    return 1;
}
