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
// While a thread reads a site map inside a SiteMapVersionScope, the getter gives that
// thread the version of the map it reads, so that two maps of different versions can be
// read at once (a comparison of an old and a new scan); elsewhere it gives the
// process-wide value. The setter changes the process-wide value, and inside a scope the
// scope's value too.
void SetSiteMapFileVersion(int version);
int GetSiteMapFileVersion();
inline constexpr int kCurrentSiteMapVersion = 8;

// The site-map version of one read on the calling thread, for the scope's lifetime. Scopes
// nest; the end of one gives back the version that was in force before it.
class SiteMapVersionScope {
public:
    explicit SiteMapVersionScope(int version);
    ~SiteMapVersionScope();
    SiteMapVersionScope(const SiteMapVersionScope&) = delete;
    SiteMapVersionScope& operator=(const SiteMapVersionScope&) = delete;

    void set(int version);

private:
    int m_nPrevious;
};

// The NT flag of the original platform; every Linux system takes the NT branches, so
// DetectWindowsNT sets 1.
void DetectWindowsNT();
int IsWindowsNT();
