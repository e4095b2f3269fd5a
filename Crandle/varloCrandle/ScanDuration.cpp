/*
 * Rounds the day difference to whole seconds before splitting it, so 59.7 seconds reads "00:01:00"
 * and never shows 60 seconds.
 */
#include "ScanDuration.h"

#include <cmath>
#include <cstdio>

std::string FormatScanDuration(const DateTimeValue& start, const DateTimeValue& end)
{
    long long seconds = 0;
    if (start.valid && end.valid && end.days > start.days)
        seconds = std::llround((end.days - start.days) * 86400.0);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}
