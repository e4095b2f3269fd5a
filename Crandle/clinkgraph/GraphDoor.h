#pragma once

// The named locks of one link graph and the order in which they may nest. Each lock
// ("door") is a debug critical section; the graph's doors share one CGraphLockOrder, which
// checks every first acquisition by a thread against the doors that thread already holds
// (in builds with the check, see CGraphLockOrder::enabled):
// only the outer door ("symbol_table_door") may be held while another is taken, and the
// outer door is never taken while another is held. A breach is reported as an error and
// counted before the thread blocks, so that the order is enforced where a deadlock would
// only be possible.

#include "DebugCriticalSection.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class CGraphDoor;

class CGraphLockOrder {
public:
    // Called on every first acquisition of a door by a thread, before it blocks: the door
    // taken and the doors the thread holds, outermost first. Tests install it while no other
    // thread uses the graph; it is called from every locking thread.
    using Observer = std::function<void(const std::string& taken, const std::vector<std::string>& held)>;

    CGraphLockOrder() = default;
    CGraphLockOrder(const CGraphLockOrder&) = delete;
    CGraphLockOrder& operator=(const CGraphLockOrder&) = delete;

    // Whether this program checks the order: with the build switch VARLO_LOCK_ORDER_CHECK,
    // the test programs and debug builds do.
    static bool enabled();

    void set_observer(Observer observer) { m_observer = std::move(observer); }
    // The number of acquisitions that broke the order.
    std::uint64_t violations() const { return m_nViolations.load(std::memory_order_relaxed); }

private:
    friend class CGraphDoor;
    void enroll(CGraphDoor* door) { m_doors.push_back(door); }
    void check(const CGraphDoor& taking);

    std::vector<CGraphDoor*> m_doors;  // in construction order
    Observer m_observer;
    std::atomic<std::uint64_t> m_nViolations {0};
};

class CGraphDoor {
public:
    // outer marks the one door under which the others may be taken.
    CGraphDoor(const char* name, CGraphLockOrder& order, bool outer = false);
    CGraphDoor(const CGraphDoor&) = delete;
    CGraphDoor& operator=(const CGraphDoor&) = delete;

    // Re-entrant for the holding thread. sourceFile is the caller's file name part.
    void LockAt(const char* sourceFile, int line);
    void UnlockAt(const char* sourceFile, int line);
    void Lock() { LockAt(nullptr, 0); }
    void Unlock() { UnlockAt(nullptr, 0); }

    bool IsHeldByCurrentThread() const
    {
        return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    bool IsOuter() const { return m_bOuter; }
    const std::string& GetName() const { return m_section.GetName(); }

private:
    CDebugCriticalSection m_section;
    CGraphLockOrder& m_order;
    const bool m_bOuter;
    std::atomic<std::thread::id> m_owner {};
    int m_nDepth = 0;  // changed only by the holding thread
};

// Holds a door for one scope; unlock() releases it early.
class CDoorLock {
public:
    CDoorLock(CGraphDoor& door, const char* sourceFile, int line);
    ~CDoorLock();
    CDoorLock(const CDoorLock&) = delete;
    CDoorLock& operator=(const CDoorLock&) = delete;

    void unlock();

private:
    CGraphDoor& m_door;
    const char* m_sourceFile;
    int m_nLine;
    bool m_bHeld = true;
};

// Holds a door across a run of operations: taken when first needed, let go before work that
// must not run under it (reading files, building elements), taken again when needed. Let go
// at the end of its scope.
class CDoorHold {
public:
    CDoorHold(CGraphDoor& door, const char* sourceFile, int line)
        : m_door(door), m_sourceFile(sourceFile), m_nLine(line)
    {
    }
    ~CDoorHold() { release(); }
    CDoorHold(const CDoorHold&) = delete;
    CDoorHold& operator=(const CDoorHold&) = delete;

    void take()
    {
        if (!m_bHeld) {
            m_door.LockAt(m_sourceFile, m_nLine);
            m_bHeld = true;
        }
    }
    void release()
    {
        if (m_bHeld) {
            m_bHeld = false;
            m_door.UnlockAt(m_sourceFile, m_nLine);
        }
    }
    bool held() const { return m_bHeld; }

private:
    CGraphDoor& m_door;
    const char* m_sourceFile;
    int m_nLine;
    bool m_bHeld = false;
};
