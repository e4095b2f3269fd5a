// The engine's crawl worker as the master drives it.

#include "CrawlWorker.h"

#include "Expander.h"

namespace {

class ExpanderWorker : public ICrawlWorker {
public:
    ExpanderWorker(CSiteManager& siteManager, int index, platform::ipc::Event& doneEvent, unsigned stopTimeoutMs)
        : m_expander(&siteManager, index, &doneEvent, static_cast<int>(stopTimeoutMs))
    {
    }

    void set_current_link(CGraphNode* node) override { m_expander.setCurrentLink(node); }
    CGraphNode* current_link() const override { return m_expander.currentLink(); }
    CError& error() override { return m_expander.error(); }
    void process_link() override { m_expander.processLink(); }
    bool is_running() const override { return m_expander.hasThread(); }
    int thread_id() const override { return static_cast<int>(m_expander.threadId()); }
    std::string status_text() const override { return m_expander.statusText(); }

private:
    CExpander m_expander;
};

}  // namespace

std::unique_ptr<ICrawlWorker> MakeExpanderWorker(CSiteManager& siteManager, int index, platform::ipc::Event& doneEvent,
                                                 unsigned stopTimeoutMs)
{
    return std::make_unique<ExpanderWorker>(siteManager, index, doneEvent, stopTimeoutMs);
}
