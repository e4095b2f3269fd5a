/*
 * A named lock that can report who takes and releases it. A registry value with the section's
 * name, read at construction, switches the reporting on; the four public calls lead into lock()
 * and unlock(), with or without a source position. The reference count, the per-thread counts and
 * the owner are changed only while the section is held, so the counts need no lock of their own.
 * The owner is atomic because waiting threads read it without the lock.
 */
#include "DebugCriticalSection.h"

#include <cstring>

#include "RegistryKey.h"
#include "RuntimeModule.h"
#include "VarloRunTime.h"
#include "ipc/SpinningLock.h"

namespace {

constexpr const char* kSwitchKey = "Software\\Varlo Software Inc.\\Debug Keys\\CriticalSection";

}  // namespace

// Returns the switch stored for this section, or 0, meaning no debugging, when the key cannot be
// opened, the value is missing or its data is not exactly 4 bytes long.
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
    // A null file name becomes "", because a null pointer is how lock() recognises a call without
    // a position.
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
        // Read before the section is taken, so it is only a snapshot: the owner named in the trace
        // may have let go by the time the line is written.
        const int owner = GetOwner();
        if (owner != 0 && sourceFile)
            RuntimeTrace(crG16, "Lock called at File: %s - Line: %d - By %s\r\nSection currently owned by: %d", sourceFile,
                         line, m_sName.c_str(), owner);
        else if (owner != 0)
            RuntimeTrace(crG16, "Section %s owned by: %d", m_sName.c_str(), owner);
    }
    acquire();
    ++m_nRefCount;
    // The comparison has to come before the store below, which would make the owner equal to this
    // thread each time.
    if (m_nDebug != 0 && GetOwner() == self)
        RuntimeWarning(crG16, "%s Section being locked again without release by thread \"%d\" Refcount = %d",
                       m_sName.c_str(), self, m_nRefCount);
    m_nOwner.store(self, std::memory_order_relaxed);
    if (debugging) {
        // Counts all locks this thread has made, not the current depth: unlock() adds to
        // m_releaseCounts instead of lowering this, so the two numbers in the trace can be
        // compared to spot a missing release.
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
    // The owner field is cleared before every release: spinning threads read it and try the
    // lock only once it looks free.
    platform::ipc::LockSpinning(m_section, [this] { return m_nOwner.load(std::memory_order_relaxed) == 0; });
}

void CDebugCriticalSection::unlock(const char* sourceFile, int line)
{
    --m_nRefCount;
    if (m_nDebug != 0 && !m_sName.empty()) {
        // Taken while the owner is still set; the release is booked under the recorded owner, not
        // under the calling thread.
        const int owner = GetOwner();
        const int count = ++m_releaseCounts[owner];
        if (sourceFile)
            RuntimeTrace(crG16, "Unlock called at File: %s - Line: %d\r\n%s Released section (%d - %d) Refcount = %d",
                         sourceFile, line, m_sName.c_str(), owner, count, m_nRefCount);
        else
            RuntimeTrace(crG16, "%s Released section (%d - %d) refcount = %d", m_sName.c_str(), owner, count,
                         m_nRefCount);
    }
    // Must stay before the unlock: afterwards another thread may already have stored its id, and
    // this would wipe it. Relaxed order is enough, since the section itself orders the guarded
    // data.
    m_nOwner.store(0, std::memory_order_relaxed);
    m_section.unlock();
}
