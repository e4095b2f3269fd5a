/*
 * Writes a window placement as ten comma-separated numbers, reads it back, and fits rectangles to
 * a screen or work area. Parsing moves one cursor through the text with ReadNumber and fills the
 * caller's placement only after the tenth number has passed. Nothing is kept between calls.
 */
#include "WindowPlacement.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <climits>

std::string FormatWindowPlacement(const WindowPlacement& p)
{
    // Ten numbers of up to 11 characters, nine commas and the closing zero need 120, so nothing is
    // cut.
    char text[160];
    std::snprintf(text, sizeof text, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", p.flags, p.showCommand, p.minX, p.minY, p.maxX,
                  p.maxY, p.normal.left, p.normal.top, p.normal.right, p.normal.bottom);
    return text;
}

namespace {

// One number of the list at pos, then a comma unless it is the last; false on anything else.
bool ReadNumber(const char*& pos, long long& value, bool last)
{
    while (*pos == ' ' || *pos == '\t')
        ++pos;
    char* end = nullptr;
    // strtoll leaves errno alone on success, so an older ERANGE would refuse a good number.
    errno = 0;
    value = std::strtoll(pos, &end, 10);
    // No digits leave end at pos; the range spans int and unsigned because both kinds of field are
    // read here.
    if (end == pos || errno == ERANGE || value < INT_MIN || value > UINT_MAX)
        return false;
    pos = end;
    while (*pos == ' ' || *pos == '\t')
        ++pos;
    // Text after the tenth number, even a comma, is refused.
    if (last)
        return *pos == '\0';
    if (*pos != ',')
        return false;
    ++pos;
    return true;
}

}  // namespace

bool ParseWindowPlacement(const std::string& text, WindowPlacement& placement)
{
    long long numbers[10];
    const char* pos = text.c_str();
    for (int i = 0; i < 10; ++i)
        if (!ReadNumber(pos, numbers[i], i == 9))
            return false;
    placement.flags = static_cast<unsigned>(numbers[0]);
    placement.showCommand = static_cast<unsigned>(numbers[1]);
    placement.minX = static_cast<int>(numbers[2]);
    placement.minY = static_cast<int>(numbers[3]);
    placement.maxX = static_cast<int>(numbers[4]);
    placement.maxY = static_cast<int>(numbers[5]);
    placement.normal = {static_cast<int>(numbers[6]), static_cast<int>(numbers[7]), static_cast<int>(numbers[8]),
                        static_cast<int>(numbers[9])};
    return true;
}

PlacementRect FirstStartRect(const PlacementRect& workArea, int screenWidth, int screenHeight)
{
    PlacementRect rect = workArea;
    if (rect.right - rect.left > screenWidth)
        rect.right = rect.left + screenWidth;
    if (rect.bottom - rect.top > screenHeight)
        rect.bottom = rect.top + screenHeight;
    return rect;
}

PlacementRect FitIntoWorkArea(const PlacementRect& rect, const PlacementRect& workArea)
{
    const int width = std::min(rect.right - rect.left, workArea.right - workArea.left);
    const int height = std::min(rect.bottom - rect.top, workArea.bottom - workArea.top);
    // The width is already cut to the work area, so the upper bound cannot fall below the lower,
    // as std::clamp requires: 900 to 1300 in 0 to 1000 becomes 600 to 1000.
    const int left = std::clamp(rect.left, workArea.left, workArea.right - width);
    const int top = std::clamp(rect.top, workArea.top, workArea.bottom - height);
    return {left, top, left + width, top + height};
}
