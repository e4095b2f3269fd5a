/*
 * Each change holds the list's own critical section across both the search and the update, so two
 * threads adding the same node cannot both miss it and append it twice.
 */
#include "LockedGraphNodePtrList.h"


namespace {

// Holds a debug critical section for one scope.
class SectionLock {
public:
    SectionLock(CDebugCriticalSection& section, int line) : m_section(section), m_line(line)
    {
        m_section.LockAt("LockedGraphNodePtrList", m_line);
    }
    ~SectionLock() { m_section.UnlockAt("LockedGraphNodePtrList", m_line); }
    SectionLock(const SectionLock&) = delete;
    SectionLock& operator=(const SectionLock&) = delete;

private:
    CDebugCriticalSection& m_section;
    int m_line;
};

}  // namespace

int CLockedGraphNodePtrList::add_unverified(CGraphNode* node)
{
    SectionLock lock(m_section, __LINE__);
    if (Find(node) != end())
        return 0;
    AddTail(node);
    return 1;
}

bool CLockedGraphNodePtrList::remove_node(const CGraphNode* node)
{
    SectionLock lock(m_section, __LINE__);
    bool removed = false;
    // One call need not clear every occurrence, so the loop runs until Remove finds nothing.
    while (Remove(node))
        removed = true;
    return removed;
}
