/*
 * Counts module locks in one function-local atomic, so threads can lock and unlock at the same
 * time without losing a count.
 */
#include "FtpInfoModule.h"

#include <atomic>

namespace {

std::atomic<long>& Locks()
{
    static std::atomic<long> locks{0};
    return locks;
}

}  // namespace

void CFtpInfoModule::Lock()
{
    ++Locks();
}

void CFtpInfoModule::Unlock()
{
    --Locks();
}

long CFtpInfoModule::LockCount()
{
    return Locks().load();
}
