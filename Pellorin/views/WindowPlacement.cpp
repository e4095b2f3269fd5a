/*
 * Converts a window placement to and from its comma-separated text, and builds one from a normal
 * rectangle.
 */
#include "WindowPlacement.h"

#include <cstdio>
#include <string>

std::optional<WindowPlacement> WindowPlacement::Parse(std::string_view text)
{
    WindowPlacement p;
    unsigned flags = 0, show = 0;
    // sscanf needs a terminating NUL, which a string_view does not promise.
    const std::string copy(text);
    if (std::sscanf(copy.c_str(), "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", &flags, &show, &p.minX, &p.minY, &p.maxX, &p.maxY,
                    &p.left, &p.top, &p.right, &p.bottom) != 10)
        return std::nullopt;
    if (p.right <= p.left || p.bottom <= p.top)
        return std::nullopt;
    p.flags = static_cast<int>(flags);
    p.showCommand = static_cast<int>(show);
    return p;
}

std::string WindowPlacement::Format() const
{
    // Ten numbers of at most 11 characters, nine commas and the NUL take 120 bytes.
    char text[160];
    std::snprintf(text, sizeof text, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", static_cast<unsigned>(flags),
                  static_cast<unsigned>(showCommand), minX, minY, maxX, maxY, left, top, right, bottom);
    return text;
}

WindowPlacement WindowPlacement::Of(int x, int y, int width, int height, bool maximized, bool minimized)
{
    WindowPlacement p;
    p.flags = maximized ? kRestoreToMaximized : 0;
    // Minimised wins over maximised here; flags still record that restoring should maximise.
    p.showCommand = minimized ? kShowMinimized : maximized ? kShowMaximized : kShowNormal;
    p.left = x;
    p.top = y;
    p.right = x + width;
    p.bottom = y + height;
    return p;
}
