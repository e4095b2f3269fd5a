#pragma once

// Process-wide values of the common helpers, zero at start. They are written when a scan
// is prepared (or a site map opened), before threads that read them start.

// URL case sensitivity: 0 compares and normalises URLs without regard to case.
void SetUrlCaseSensitive(int value);
int IsUrlCaseSensitive();

// URL slash sensitivity (0 or 1); kept for the site manager, no helper reads it.
void SetUrlSlashSensitive(int value);
int IsUrlSlashSensitive();

// The site-map format being read or written: 8 the current layout, 7 and 6 older ones.
void SetSiteMapFileVersion(int version);
int GetSiteMapFileVersion();

// The NT flag of the original platform; every Linux system takes the NT branches, so
// DetectWindowsNT sets 1.
void DetectWindowsNT();
int IsWindowsNT();
