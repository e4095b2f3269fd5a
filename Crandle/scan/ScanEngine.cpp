/*
 * Routes a site manager's events into the scan's log; until subscribe has run, SerializeSiteMap
 * writes nothing.
 */
#include "ScanEngine.h"

#include "EventCodes.h"
#include "SiteManager.h"
#include "SiteMapFile.h"

#include <chrono>
#include <vector>

namespace {

// The window the events are addressed to; nothing is posted for it.
constexpr std::uint32_t kScanWindow = 1;

}  // namespace

CScanEngine::CScanEngine()
{
    m_connections.Advise(m_log);
}

void CScanEngine::subscribe(CSiteManager& manager)
{
    std::vector<int> codes;
    // The same range the log searches to turn a message back into its code.
    for (int code = 0; code < kEventCodeCount; ++code)
        codes.push_back(code);
    manager.subscriptions().SetSubscribeList(kScanWindow, codes);
    m_pManager = &manager;
}

void CScanEngine::SerializeSiteMap(CArchive& ar)
{
    if (m_pManager)
        WriteSiteMapBody(ar, *m_pManager);
}

void CScanEngine::flushEvents()
{
    // Callers get no sign whether delivery finished or the ten seconds ran out.
    m_connections.WaitForDelivery(std::chrono::seconds(10));
}
