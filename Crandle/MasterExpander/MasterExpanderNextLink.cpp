// A worker taking its next link itself: the master's take-back of a link that came back
// without an error and its hand-over of the next one, run on the worker's thread so that the
// link goes from queue to worker without waking the master.

#include "MasterExpander.h"

#include "EventCodes.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "SiteManager.h"
#include "VarloRunTime.h"

CGraphNode* CMasterExpander::take_next_link(int index)
{
    // A control waiting for the master (pause, stop, count, shut-down, start) brings the
    // worker back to it; one the master carries out has cleared m_bWorkersTakeLinks.
    for (const platform::ipc::Event& control : m_controls) {
        if (control.isSignalled())
            return nullptr;
    }
    {
        std::lock_guard lock(m_handOverLock);
        // While the switch is on, the master neither adds nor removes workers.
        if (!m_bWorkersTakeLinks.load())
            return nullptr;
        // The count before the flag, as in a hand-over by the master: a stop after this
        // test counts the link taken below as stopped meanwhile. A link cut short by a stop
        // goes back to the master, which queues it again.
        const int stops = m_nStops.load();
        if (siteManager->m_bStopping.load() != 0 ||
            expanders[static_cast<std::size_t>(index)].stopsAtHandOver != stops)
            return nullptr;
        if (droppedThreads.erase(index) != 0)
            RuntimeTrace(crThreadControl, "Thread %d connection with the server has been reestablished", index);
    }
    // An empty queue sends the worker back to the master, which sees when all are idle.
    bool newLevel = false;
    CGraphNode* node = pick_link(newLevel);
    if (!node)
        return nullptr;
    // The link finished counts as the master's take-back would count it.
    siteManager->check_crash_recovery();
    if (newLevel)
        siteManager->fire_event(EVENT_LEVEL_REACHED, 0, 0);
    // Links left queued while other workers sit idle wake the master, which hands them out;
    // setting a set event costs nothing, so it wakes once however many workers ask.
    if (!siteManager->link_graph().unknown_links_empty()) {
        bool othersIdle = false;
        {
            std::lock_guard lock(m_handOverLock);
            othersIdle = !freeThreads.empty();
        }
        if (othersIdle)
            m_kLinksWaiting.set();
    }
    return node;
}
