#pragma once

// A named, recursive critical section. When the machine value named like the section under
// "Software\Varlo Software Inc.\Debug Keys\CriticalSection" is non-zero, every lock and
// release is traced (stamped traces, category crG16) with the owning thread and per-thread
// counts; the traces still pass the runtime's own filters.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class CDebugCriticalSection {
public:
    explicit CDebugCriticalSection(const char* name);
    ~CDebugCriticalSection();
    CDebugCriticalSection(const CDebugCriticalSection&) = delete;
    CDebugCriticalSection& operator=(const CDebugCriticalSection&) = delete;

    void Lock();
    // Callers pass the file name part of their source file and their line.
    void LockAt(const char* sourceFile, int line);
    void Unlock();
    void UnlockAt(const char* sourceFile, int line);

    // The thread that locked last; 0 after any unlock.
    int GetOwner() const { return m_nOwner.load(std::memory_order_relaxed); }
    const std::string& GetName() const { return m_sName; }
    bool IsDebugging() const { return m_nDebug != 0; }
    // The reference count: locks minus releases. Read it only while holding the section.
    int GetRefCount() const { return m_nRefCount; }

    // The debug switch of a section name as stored (0 when missing).
    static std::uint32_t ReadDebugSwitch(const std::string& name);

private:
    void lock(const char* sourceFile, int line);
    void unlock(const char* sourceFile, int line);
    // Takes m_section, spinning briefly before blocking.
    void acquire();

    std::recursive_mutex m_section;
    std::atomic<int> m_nOwner {0};
    std::string m_sName;
    std::uint32_t m_nDebug = 0;
    std::map<int, int> m_lockCounts;
    std::map<int, int> m_releaseCounts;
    int m_nRefCount = 0;
};
