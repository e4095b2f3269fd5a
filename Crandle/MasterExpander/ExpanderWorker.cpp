#include "CrawlWorker.h"

#include "VarloRunTime.h"

// Until the crawl worker is linked in, the master has no worker of its own to make.
std::unique_ptr<ICrawlWorker> MakeExpanderWorker(CSiteManager&, int index, platform::ipc::Event&, unsigned)
{
    RuntimeFatal("Failed to start expander thread %d: %s.", index, "no crawl worker");
    return nullptr;
}
