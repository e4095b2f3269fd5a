#pragma once

// The main window's placement as the profile keeps it ("Settings" / "WindowPos"): ten
// numbers, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d": flags, show command, minimised position x and y,
// maximised position x and y, normal rectangle left, top, right, bottom. No window code here.

#include <string>

// Flag of a window that was maximised when its placement was saved.
inline constexpr unsigned kPlacementRestoreToMaximized = 2;

struct PlacementRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const PlacementRect&) const = default;
};

struct WindowPlacement {
    unsigned flags = 0;
    unsigned showCommand = 0;
    int minX = 0;
    int minY = 0;
    int maxX = 0;
    int maxY = 0;
    PlacementRect normal;
    bool operator==(const WindowPlacement&) const = default;
};

std::string FormatWindowPlacement(const WindowPlacement& placement);
// True when the text holds exactly ten numbers (blanks around them allowed); placement is
// changed only then.
bool ParseWindowPlacement(const std::string& text, WindowPlacement& placement);
// The rectangle of a first start: the desktop's work area, its width and height each cut to
// the screen's.
PlacementRect FirstStartRect(const PlacementRect& workArea, int screenWidth, int screenHeight);
// The rectangle moved, and cut where it is larger, so that it lies inside the work area.
PlacementRect FitIntoWorkArea(const PlacementRect& rect, const PlacementRect& workArea);
