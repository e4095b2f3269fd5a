#include "CrawlWorker.h"

#include "Expander.h"

// The engine's workers are crawl workers with their own thread, reader and parser.
std::unique_ptr<ICrawlWorker> MakeExpanderWorker(CSiteManager& siteManager, int index, platform::ipc::Event& doneEvent,
                                                 unsigned stopTimeoutMs)
{
    return std::make_unique<CExpander>(&siteManager, index, &doneEvent, static_cast<int>(stopTimeoutMs));
}
