#pragma once

// The format version of the site map being read or written, one value for the process: 8
// for the current layout, 7 and 6 for older site maps, 0 until the engine sets it. The
// archive forms of the site model compare it with thresholds of their own to decide which
// fields a stored object holds. It is set before a site map is read or a scan's threads
// start and only read while they run.

int GetSiteMapFileVersion();
void SetSiteMapFileVersion(int version);
