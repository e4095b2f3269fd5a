#include "HelperSwitches.h"

#include <atomic>

namespace {

// Relaxed atomics: written before the readers start, so no ordering is needed, only the
// absence of torn reads.
std::atomic<int> g_urlCaseSensitive{0};
std::atomic<int> g_urlSlashSensitive{0};
std::atomic<int> g_siteMapFileVersion{0};
std::atomic<int> g_windowsNT{0};

// The version of the site map the thread reads inside a SiteMapVersionScope; -1 outside.
thread_local int t_readVersion = -1;

}  // namespace

void SetUrlCaseSensitive(int value) { g_urlCaseSensitive.store(value, std::memory_order_relaxed); }
int IsUrlCaseSensitive() { return g_urlCaseSensitive.load(std::memory_order_relaxed); }

void SetUrlSlashSensitive(int value) { g_urlSlashSensitive.store(value, std::memory_order_relaxed); }
int IsUrlSlashSensitive() { return g_urlSlashSensitive.load(std::memory_order_relaxed); }

void SetSiteMapFileVersion(int version)
{
    g_siteMapFileVersion.store(version, std::memory_order_relaxed);
    if (t_readVersion >= 0)
        t_readVersion = version;
}

int GetSiteMapFileVersion()
{
    return t_readVersion >= 0 ? t_readVersion : g_siteMapFileVersion.load(std::memory_order_relaxed);
}

SiteMapVersionScope::SiteMapVersionScope(int version) : m_nPrevious(t_readVersion)
{
    t_readVersion = version;
}

SiteMapVersionScope::~SiteMapVersionScope()
{
    t_readVersion = m_nPrevious;
}

void SiteMapVersionScope::set(int version)
{
    t_readVersion = version;
}

void DetectWindowsNT() { g_windowsNT.store(1, std::memory_order_relaxed); }
int IsWindowsNT() { return g_windowsNT.load(std::memory_order_relaxed); }
