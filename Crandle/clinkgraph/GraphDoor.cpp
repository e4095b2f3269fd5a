/*
 * Takes and releases named locks, counting nested takes and checking the nesting order before a
 * thread can block. LockAt has CGraphLockOrder::check look at the doors already held, then locks
 * the section and records the owner; UnlockAt undoes this in reverse. Doors enroll in a shared
 * list read without a lock, so construct them before threads use it.
 */
#include "GraphDoor.h"

#include "VarloRunTime.h"

// Defined by the test programs' main (testsupport): they check the order of the locks;
// other programs leave the check out unless built for debugging.
extern "C" bool varlo_check_lock_order() __attribute__((weak));

namespace {

bool ChecksLockOrder()
{
#if !defined(VARLO_LOCK_ORDER_CHECK)
    return false;
#elif !defined(NDEBUG)
    return true;
#else
    // The weak symbol's address is null when no program defines it, so it is tested before the
    // call; the answer is kept for later calls.
    static const bool checks = varlo_check_lock_order != nullptr && varlo_check_lock_order();
    return checks;
#endif
}

}  // namespace

bool CGraphLockOrder::enabled()
{
    return ChecksLockOrder();
}

void CGraphLockOrder::check(const CGraphDoor& taking)
{
    std::vector<std::string> held;
    for (const CGraphDoor* door : m_doors) {
        if (door == &taking || !door->IsHeldByCurrentThread())
            continue;
        if (m_observer)
            held.push_back(door->GetName());
        // Holding symbol_table_door while taking md5door passes; holding md5door while taking
        // either symbol_table_door or m_vhdoor is a breach.
        if (taking.IsOuter() || !door->IsOuter()) {
            m_nViolations.fetch_add(1, std::memory_order_relaxed);
            RuntimeError("Lock order: \"%s\" taken while \"%s\" is held", taking.GetName().c_str(),
                         door->GetName().c_str());
        }
    }
    if (m_observer)
        m_observer(taking.GetName(), held);
}

CGraphDoor::CGraphDoor(const char* name, CGraphLockOrder& order, bool outer)
    : m_section(name), m_order(order), m_bOuter(outer)
{
    m_order.enroll(this);
}

void CGraphDoor::LockAt(const char* sourceFile, int line)
{
    const bool held = IsHeldByCurrentThread();
    // A nested take by the holder only counts: the section is locked once per hold (unless
    // its takes are traced).
    if (held && !m_section.IsDebugging()) {
        ++m_nDepth;
        return;
    }
    if (!held && ChecksLockOrder())
        m_order.check(*this);
    if (sourceFile)
        m_section.LockAt(sourceFile, line);
    else
        m_section.Lock();
    // Depth and owner change only once the section is locked, so no other thread writes them
    // meanwhile.
    if (m_nDepth++ == 0)
        m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void CGraphDoor::UnlockAt(const char* sourceFile, int line)
{
    if (m_nDepth > 1 && !m_section.IsDebugging()) {
        --m_nDepth;
        return;
    }
    // The owner is cleared before the section is let go; afterwards it could wipe out the next
    // holder's id.
    if (--m_nDepth == 0)
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
    if (sourceFile)
        m_section.UnlockAt(sourceFile, line);
    else
        m_section.Unlock();
}

CDoorLock::CDoorLock(CGraphDoor& door, const char* sourceFile, int line)
    : m_door(door), m_sourceFile(sourceFile), m_nLine(line)
{
    m_door.LockAt(m_sourceFile, m_nLine);
}

CDoorLock::~CDoorLock()
{
    unlock();
}

void CDoorLock::unlock()
{
    if (m_bHeld) {
        // Cleared first, so the destructor does nothing after an early unlock.
        m_bHeld = false;
        m_door.UnlockAt(m_sourceFile, m_nLine);
    }
}
