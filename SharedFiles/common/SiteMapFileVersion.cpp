/*
 * Holds one process-wide number in an atomic; relaxed order is used, so it orders no other data.
 */
#include "SiteMapFileVersion.h"

#include <atomic>

namespace {

std::atomic<int> siteMapFileVersion{0};

}  // namespace

int GetSiteMapFileVersion()
{
    return siteMapFileVersion.load(std::memory_order_relaxed);
}

void SetSiteMapFileVersion(int version)
{
    siteMapFileVersion.store(version, std::memory_order_relaxed);
}
