/*
 * Keeps one atomic count, starting at zero, that several threads can raise and lower together.
 */
#include "ReporterModule.h"

#include <atomic>

namespace {

std::atomic<long>& Locks()
{
    static std::atomic<long> locks{0};
    return locks;
}

}  // namespace

void CReporterModule::Lock()
{
    ++Locks();
}

void CReporterModule::Unlock()
{
    --Locks();
}

long CReporterModule::LockCount()
{
    return Locks().load();
}
