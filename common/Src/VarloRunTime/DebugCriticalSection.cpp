#include "DebugCriticalSection.h"

#include <cstring>
#include <thread>

#include "RegistryKey.h"
#include "RuntimeModule.h"
#include "VarloRunTime.h"

namespace {

constexpr const char* kSwitchKey = "Software\\Varlo Software Inc.\\Debug Keys\\CriticalSection";

// Rounds a waiting thread spins before it sleeps in the kernel. Sections are held for a
// few microseconds at most, so a short spin usually finds them free and saves the sleep
// and the wake-up (two system calls and a context switch on each side).
constexpr int kSpinRounds = 200;

inline void cpu_relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

std::uint32_t CDebugCriticalSection::ReadDebugSwitch(const std::string& name)
{
    CRegistryKey key(kSwitchKey, platform::registry::Access::Read, platform::registry::Root::LocalMachine);
    if (!key.Create() || !key.key())
        return 0;
    platform::registry::Value value;
    if (key.key()->queryValue(name, value) != platform::registry::Status::Ok || value.data.size() != 4)
        return 0;
    std::uint32_t word = 0;
    std::memcpy(&word, value.data.data(), 4);
    return word;
}

CDebugCriticalSection::CDebugCriticalSection(const char* name) : m_sName(name ? name : "")
{
    m_nDebug = ReadDebugSwitch(m_sName);
    RuntimeTrace(crG16, "Section \"%s\" created by thread %d", m_sName.c_str(), varlo_runtime_detail::currentThreadId());
}

CDebugCriticalSection::~CDebugCriticalSection() = default;

void CDebugCriticalSection::Lock()
{
    lock(nullptr, 0);
}

void CDebugCriticalSection::LockAt(const char* sourceFile, int line)
{
    lock(sourceFile ? sourceFile : "", line);
}

void CDebugCriticalSection::Unlock()
{
    unlock(nullptr, 0);
}

void CDebugCriticalSection::UnlockAt(const char* sourceFile, int line)
{
    unlock(sourceFile ? sourceFile : "", line);
}

void CDebugCriticalSection::lock(const char* sourceFile, int line)
{
    const bool debugging = m_nDebug != 0 && !m_sName.empty();
    const int self = varlo_runtime_detail::currentThreadId();
    if (debugging) {
        const int owner = GetOwner();
        if (owner != 0 && sourceFile)
            RuntimeTrace(crG16, "Lock called at File: %s - Line: %d - By %s\r\nSection currently owned by: %d", sourceFile,
                         line, m_sName.c_str(), owner);
        else if (owner != 0)
            RuntimeTrace(crG16, "Section %s owned by: %d", m_sName.c_str(), owner);
    }
    acquire();
    ++m_nRefCount;
    if (m_nDebug != 0 && GetOwner() == self)
        RuntimeWarning(crG16, "%s Section being locked again without release by thread \"%d\" Refcount = %d",
                       m_sName.c_str(), self, m_nRefCount);
    m_nOwner.store(self, std::memory_order_relaxed);
    if (debugging) {
        const int count = ++m_lockCounts[self];
        if (sourceFile)
            RuntimeTrace(crG16, "File: %s - Line: %d\r\n%s Locked section (%d - %d)", sourceFile, line, m_sName.c_str(),
                         self, count);
        else
            RuntimeTrace(crG16, "%s Locked section (%d - %d)", m_sName.c_str(), self, count);
    }
}

void CDebugCriticalSection::acquire()
{
    if (m_section.try_lock())
        return;
    // The owner field is cleared before every release: spinning on it reads one shared
    // cache line without writing it, and the lock is tried only once it looks free.
    for (int round = 0; round < kSpinRounds; ++round) {
        cpu_relax();
        if (m_nOwner.load(std::memory_order_relaxed) == 0 && m_section.try_lock())
            return;
    }
    m_section.lock();
}

void CDebugCriticalSection::unlock(const char* sourceFile, int line)
{
    --m_nRefCount;
    if (m_nDebug != 0 && !m_sName.empty()) {
        const int owner = GetOwner();
        const int count = ++m_releaseCounts[owner];
        if (sourceFile)
            RuntimeTrace(crG16, "Unlock called at File: %s - Line: %d\r\n%s Released section (%d - %d) Refcount = %d",
                         sourceFile, line, m_sName.c_str(), owner, count, m_nRefCount);
        else
            RuntimeTrace(crG16, "%s Released section (%d - %d) refcount = %d", m_sName.c_str(), owner, count,
                         m_nRefCount);
    }
    m_nOwner.store(0, std::memory_order_relaxed);
    m_section.unlock();
}
