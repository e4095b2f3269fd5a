#pragma once

// One crawl worker as the crawl master drives it: the master hands it a node while it
// waits, signals it, and learns through the worker's done event (owned by the master) that
// it has finished; then it reads the worker's error record. A worker given a next-link
// source asks it after each link that ended without an error: a node is its next link
// (already counted as handed over, the error record to be cleared), null sends it back to
// the master through the done event. The engine's workers are
// CExpander objects; the factory lets a test drive the master with workers of its own.

#include <functional>
#include <memory>
#include <string>

class CError;
class CGraphNode;
class CSiteManager;

namespace platform::ipc {
class Event;
}

// The worker's next link when it may take one itself, or null.
using NextLinkSource = std::function<CGraphNode*()>;

class ICrawlWorker {
public:
    // Ends the worker's thread: asks it to shut down and waits up to its stop time-out.
    virtual ~ICrawlWorker() = default;

    // The node being processed or processed last; set only while the worker waits.
    virtual void set_current_link(CGraphNode* node) = 0;
    virtual CGraphNode* current_link() const = 0;
    // The outcome of the last link; cleared (code 82) by the master before a hand-over.
    virtual CError& error() = 0;
    // Signals the worker to process its current link.
    virtual void process_link() = 0;
    // Ends a pending network wait of the link in hand at once (a cooperative stop); the
    // worker then finishes its link and signals its done event.
    virtual void request_stop() = 0;
    // Asks the worker's thread to end after the link in hand, without waiting for it; the
    // destructor still waits. Lets the master end all its workers side by side.
    virtual void begin_shutdown() {}
    // True while the worker's thread runs.
    virtual bool is_running() const = 0;
    virtual int thread_id() const = 0;
    // The worker's line of the master's thread dump.
    virtual std::string status_text() const = 0;
    // Lets the worker take its next link itself after a link that ended without an error,
    // without going back to the master in between. Given once, while the worker waits for
    // its first link; a worker that ignores it goes back to the master after every link.
    virtual void set_next_link_source(NextLinkSource source) { (void)source; }
};

// Makes the worker of an index with the done event it signals after every link.
using CrawlWorkerFactory = std::function<std::unique_ptr<ICrawlWorker>(
    CSiteManager& siteManager, int index, platform::ipc::Event& doneEvent, unsigned stopTimeoutMs)>;

// The engine's worker: a CExpander with its own thread, reader and parser.
std::unique_ptr<ICrawlWorker> MakeExpanderWorker(CSiteManager& siteManager, int index, platform::ipc::Event& doneEvent,
                                                 unsigned stopTimeoutMs);
