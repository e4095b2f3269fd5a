#pragma once

// The length of a scan as clients show it.

#include "DateText.h"

#include <string>

// The time from start to end as "HH:MM:SS": at least two digits of hours and every hour
// counted, so a scan of a day and more reads e.g. "25:03:07". "00:00:00" when either value
// is not valid or the end lies before the start.
std::string FormatScanDuration(const DateTimeValue& start, const DateTimeValue& end);
