#pragma once

// Test pieces of a scan: an engine that records the end of the process and what its
// advised sink hears, and crawl workers whose outcome each test decides, with a gate that
// holds a worker inside its link to play a slow or stuck fetch.

#include "../../csitemanager/tests/CaptureSink.h"

#include "CrawlWorker.h"
#include "Element.h"
#include "Error.h"
#include "EventCodes.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "SiteEngine.h"
#include "SiteManager.h"
#include "SubscriberConnections.h"
#include "framework/Archive.h"

#include "ipc/Event.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace crawltest {

inline constexpr std::uint32_t kWindow = 7;

// An engine whose end of the process is recorded instead; the site map body it writes is
// a fixed marker.
class TestEngine : public ISiteEngine {
public:
    TestEngine() { connections.Advise(sink); }

    CSubscriberConnections* subscriber_connections() override { return &connections; }
    platform::ipc::MessageTargetRegistry* message_targets() override { return nullptr; }
    std::uint8_t uri_options() const override { return 0; }
    FetchProxySettings proxy_settings() const override { return {}; }
    void SerializeSiteMap(CArchive& ar) override { ar << std::string("site map body"); }
    void add_web_service_file(const std::string& url) override { webServiceFiles.push_back(url); }
    void end_process(int exitCode) override { exitCodes.push_back(exitCode); }

    // Subscribes the test window to every event code.
    void subscribe(CSiteManager& manager)
    {
        std::vector<int> codes;
        for (int code = 0; code < kEventCodeCount; ++code)
            codes.push_back(code);
        manager.subscriptions().SetSubscribeList(kWindow, codes);
    }

    // The event codes delivered so far, in order.
    std::vector<int> events()
    {
        connections.WaitForDelivery(kPatience);
        std::vector<int> codes;
        for (const Delivery& d : sink->deliveries()) {
            if (!d.progress)
                codes.push_back(static_cast<int>(d.message - MessageOfEvent(0)));
        }
        return codes;
    }
    int count(int code)
    {
        const std::vector<int> codes = events();
        return static_cast<int>(std::count(codes.begin(), codes.end(), code));
    }
    // Waits until the event has been delivered at least times times.
    bool waitForEvent(int code, int times = 1)
    {
        return sink->waitUntil([&](const std::vector<Delivery>& deliveries) {
            return std::count_if(deliveries.begin(), deliveries.end(), [&](const Delivery& d) {
                       return !d.progress && d.message == MessageOfEvent(code);
                   }) >= times;
        });
    }

    CSubscriberConnections connections;
    std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
    std::vector<int> exitCodes;
    std::vector<std::string> webServiceFiles;
};

// What a fake worker does with a link: by default the node becomes valid and done.
using LinkAction = std::function<void(int index, CGraphNode& node, CError& error)>;

// Holds workers inside their links until opened.
class Gate {
public:
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Waits until open or stopped; true when stopped.
    bool pass(const std::atomic<bool>& stop)
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait_for(lock, kPatience, [&] { return m_open || stop.load(); });
        --m_waiting;
        return stop.load();
    }
    void wake()
    {
        std::lock_guard lock(m_mutex);
        m_changed.notify_all();
    }
    bool waitForWaiting(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [&] { return m_waiting >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = true;
    int m_waiting = 0;
};

// The record the fake workers share with a test: which worker got which link.
struct WorkLog {
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> handed;  // (worker index, node key)
    LinkAction action;
    Gate gate;
    // Workers take their next link from the master's next-link source after a link without
    // an error, as the engine's workers do; otherwise the master hands out every link.
    bool takeLinksThemselves = false;
    std::atomic<int> doneSignals {0};
    // Workers asked to end (begin_shutdown), and for each worker destroyed, in order, how
    // many had been asked when its destruction began; worker threads ended.
    std::atomic<int> shutdownsAsked {0};
    std::vector<int> askedAtDestruction;
    std::atomic<int> threadsEnded {0};

    void record(int index, const std::string& key)
    {
        std::lock_guard lock(mutex);
        handed.emplace_back(index, key);
    }
    std::vector<std::pair<int, std::string>> taken()
    {
        std::lock_guard lock(mutex);
        return handed;
    }
};

class FakeWorker : public ICrawlWorker {
public:
    FakeWorker(int index, CLinkGraph& graph, platform::ipc::Event& done, std::shared_ptr<WorkLog> log)
        : m_index(index), m_graph(graph), m_done(done), m_log(std::move(log)), m_thread([this] { run(); })
    {
    }
    // Stops the link in hand at once (a stop time-out of 0) and joins the thread.
    ~FakeWorker() override
    {
        {
            std::lock_guard lock(m_log->mutex);
            m_log->askedAtDestruction.push_back(m_log->shutdownsAsked.load());
        }
        m_shutdown.store(true);
        m_stop.store(true);
        m_log->gate.wake();
        m_process.set();
        m_thread.join();
        ++m_log->threadsEnded;
    }
    // The link in hand goes on; the thread ends after it.
    void begin_shutdown() override
    {
        ++m_log->shutdownsAsked;
        m_shutdown.store(true);
        m_process.set();
    }

    void set_current_link(CGraphNode* node) override { m_link = node; }
    CGraphNode* current_link() const override { return m_link; }
    CError& error() override { return m_error; }
    void process_link() override { m_process.set(); }
    // A fetch held at the gate goes on when stopped.
    void request_stop() override
    {
        m_stop.store(true);
        m_log->gate.wake();
    }
    bool is_running() const override { return !m_ended.load(); }
    void set_next_link_source(NextLinkSource source) override { m_next = std::move(source); }
    int thread_id() const override { return 1000 + m_index; }
    std::string status_text() const override { return "worker " + std::to_string(m_index) + "\n"; }

private:
    void run()
    {
        while (true) {
            m_process.wait();
            if (m_shutdown.load())
                break;
            m_stop.store(false);
            CGraphNode* node = m_link;
            while (node) {
                m_log->record(m_index, node->key_text());
                m_log->gate.pass(m_stop);
                if (m_log->action) {
                    m_log->action(m_index, *node, m_error);
                } else {
                    // Under the graph's lock, as a real worker sets them.
                    m_graph.set_link_state(node, kLinkValid);
                    m_graph.set_node_status(node, CGraphNode::kDone);
                }
                node = nullptr;
                if (m_log->takeLinksThemselves && m_next && !m_error.is_error() && !m_shutdown.load()) {
                    node = m_next();
                    if (node) {
                        m_link = node;
                        m_error.clear();
                    }
                }
            }
            ++m_log->doneSignals;
            m_done.set();
        }
        m_ended.store(true);
    }

    const int m_index;
    CLinkGraph& m_graph;
    platform::ipc::Event& m_done;
    std::shared_ptr<WorkLog> m_log;
    CGraphNode* m_link = nullptr;
    CError m_error;
    NextLinkSource m_next;
    platform::ipc::Event m_process {platform::ipc::EventReset::Auto};
    std::atomic<bool> m_shutdown {false};
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_ended {false};
    std::thread m_thread;
};

inline CrawlWorkerFactory FakeWorkers(std::shared_ptr<WorkLog> log)
{
    return [log](CSiteManager& manager, int index, platform::ipc::Event& done, unsigned) {
        return std::make_unique<FakeWorker>(index, manager.link_graph(), done, log);
    };
}

}  // namespace crawltest
