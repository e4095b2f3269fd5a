#pragma once

// The main window's place as "MonitorWindowPos" keeps it: ten numbers (placement flags, show
// command, minimised x and y, maximised x and y, and the normal rectangle's left, top, right
// and bottom).

#include <optional>
#include <string>
#include <string_view>

struct WindowPlacement {
    static constexpr int kShowNormal = 1;
    static constexpr int kShowMinimized = 2;
    static constexpr int kShowMaximized = 3;
    static constexpr int kRestoreToMaximized = 2;

    int flags = 0;
    int showCommand = kShowNormal;
    int minX = -1, minY = -1, maxX = -1, maxY = -1;
    int left = 0, top = 0, right = 0, bottom = 0;

    // Empty for a text of fewer than ten numbers, or a rectangle without area.
    static std::optional<WindowPlacement> Parse(std::string_view text);
    std::string Format() const;
    // The placement of a window with this normal rectangle; flags 2 when it is maximised.
    static WindowPlacement Of(int x, int y, int width, int height, bool maximized, bool minimized);
};
