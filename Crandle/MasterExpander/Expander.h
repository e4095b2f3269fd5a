#pragma once

// One crawl worker: a thread with its own reader and page parser that processes one node of
// the link graph at a time. The crawl master sets the current link and clears the error
// record while the worker waits, then signals it (process_link); the worker fetches or opens
// the document, lets the site manager extract and insert its links, records the outcome on
// the node and, after a link without an error, asks the master's next-link source for its
// next link; only when it gets none does it signal the master's done event.
//
// Stopping is cooperative: a thread is never ended from outside. The destructor signals the
// shut-down event and waits; when the link in hand takes longer than the stop time-out the
// worker's readers are told to stop, which ends a pending network wait at once, and the
// thread is joined. killThread does the same without the first wait. The worker never
// holds a graph lock across a network call.

#include "CrawlWorker.h"
#include "Error.h"
#include "EventGroup.h"
#include "ipc/Event.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CGraphNode;
class CParse;
class CSiteManager;
class CVFile;
class CVFileParseSource;

// Thread states of the kind-2 progress message a worker sends.
enum ExpanderProgress : int {
    kProgressLinkTaken = 1,
    kProgressFetching = 2,
    kProgressParsing = 3,
    kProgressVerifyingExternal = 4,
    kProgressComplete = 5,
    kProgressNotModified = 6,
    kProgressConnectionDropped = 7,
};

class CExpander final : public ICrawlWorker {
public:
    enum WorkerState : int { kClosed = 0, kProcessing = 1, kWaiting = 2 };

    // Creates the events, the reader and the parser (bound to the site manager) and starts
    // the worker thread. doneEvent belongs to the master (manual reset) and must outlive
    // the worker.
    CExpander(CSiteManager* siteManager, int index, platform::ipc::Event* doneEvent, int stopTimeout);
    // Ends the thread (waiting at most stopTimeout ms) and frees the reader and the parser.
    ~CExpander() override;
    CExpander(const CExpander&) = delete;
    CExpander& operator=(const CExpander&) = delete;

    // ---- The master's side of the hand-over ----

    // Only while the worker waits: the node to process next.
    void set_current_link(CGraphNode* node) override;
    CGraphNode* current_link() const override;
    // The outcome of the last link; the master reads it after the done event and clears it
    // before the next hand-over.
    CError& error() override { return m_error; }
    const CError& error() const { return m_error; }
    // Signals the process-link event.
    void process_link() override;
    void set_next_link_source(NextLinkSource source) override { m_nextLink = std::move(source); }
    // Ends a pending network wait of the link in hand (the fetch fails with code 35); the
    // worker finishes the link and goes on with the next one.
    void request_stop() override;
    // Signals the shut-down event; the destructor waits for the thread.
    void begin_shutdown() override;

    // Ends the thread without waiting for the link in hand: the worker's readers are told to
    // stop, the shut-down event is signalled and the thread joined.
    void killThread();
    // True while the worker thread exists.
    bool is_running() const override;

    // "Thread %d(%x) is %s\n%s %s\n" for the master's thread dump.
    std::string status_text() const override;
    int thread_id() const override { return static_cast<int>(m_nThreadId.load()); }
    int index() const { return m_nIndex; }
    int workerState() const { return m_nWorkerState.load(); }

    // Process-wide number of live workers.
    static int liveCount();

    // ---- The steps of one link (run on the worker thread; public for the tests) ----

    // Processes the current link as the thread does after a hand-over (without signalling).
    void processCurrentLink();
    void DoLocal();
    void DoRemote();
    // Maps the fetch error in err to the node's link state, status and retry.
    static void check_web_error(CGraphNode* node, CExpander* worker, CError& err);
    // Follows the redirect target of node; the node to go on with, or null. When the target
    // is another worker's (queued, in hand or finished), redirect_target_held() is true after
    // the call and the node given back is that target, which this worker leaves alone.
    CGraphNode* deal_with_redirection(CGraphNode* node, CError& err, bool requeue);
    bool redirect_target_held() const { return m_bRedirectTargetHeld; }

    CSiteManager* siteManager() const { return m_pSiteManager; }
    CParse& parser() { return *m_pParser; }
    CVFileParseSource& parseSource() { return *m_pSource; }
    CVFile& reader() { return *m_pReader; }

private:
    void ExpanderThread();
    // Sends a thread progress state with the URL, after what the worker has gathered.
    void progress(int state, std::string url);
    // Gathers a thread progress state or an event to be sent with the worker's next
    // progress state (or sendGathered): a page's messages at its start and at its end then
    // meet the other workers on the way to the sinks once, not once each.
    void gatherProgress(int state, std::string url);
    void gatherEvent(int code, std::uint32_t wParam, std::uint32_t lParam);
    // Sends what was gathered. Must come before anything the worker fires or sends
    // otherwise, so that the subscribers get the worker's messages in its order.
    void sendGathered();
    void signalDone();
    // The link after the one in hand from the master's next-link source (made current, the
    // error record cleared); null after an error or an interruption, or when it has none.
    CGraphNode* takeNextLink();
    // A link that threw: marked done and not verified, the record cleared.
    void recoverFromException(CGraphNode* node);
    // The parser, reading through this worker's reader and bound to the site manager.
    std::unique_ptr<CParse> makeParser();
    // HEAD, GET or POST by the node's kind and marks.
    int request_kind_of(const CGraphNode* node) const;
    // The redirect check, then the redirection with re-queue; false when the link ends here.
    bool follow_redirect(CGraphNode* node, int requestKind);
    // Fetches the redirect target again with a fresh reader and the same request kind; true
    // when it answers with the document already fetched (same body digest).
    bool redirect_finds_same_document(CGraphNode* node, int requestKind);
    // The outcome of a fetch that did not fail at once: the reader's own error, or a valid
    // link and, inside the site, a finished page. markedValid: the node's parse has already
    // set its link state valid.
    void finish_link(CGraphNode* node, bool markedValid);
    // When the reader failed after the parse: its error becomes the worker's, is handled as a
    // fetch error and the node keeps the request data; true then.
    bool take_reader_error(CGraphNode* node);
    void read_image_data(CGraphNode* node);
    // Files the page, stores its statistics, sums and request data and marks it done.
    void finish_remote_page(CGraphNode* node);

    // Ends the network waits of the link in hand; with final no later fetch starts.
    void interruptLink(bool final);
    // Signals shut-down and joins the thread, interrupting the link after waitMs.
    void endThread(int waitMs);

    std::thread m_thread;
    platform::ipc::Event m_threadEnded{platform::ipc::EventReset::Manual};
    int m_nStopTimeout;
    int m_nIndex;
    std::atomic<CGraphNode*> m_pCurrentLink{nullptr};
    mutable std::mutex m_lock;  // guards the reset and deletion of reader and parser
    std::unique_ptr<CVFile> m_pReader;
    CVFileParseSource* m_pSource = nullptr;  // owned by the parser
    std::unique_ptr<CParse> m_pParser;
    CSiteManager* m_pSiteManager;
    platform::ipc::Event m_kProcessLink{platform::ipc::EventReset::Auto};
    platform::ipc::Event m_kShutdown{platform::ipc::EventReset::Auto};
    platform::ipc::Event* m_pDoneEvent;
    NextLinkSource m_nextLink;  // given before the first link
    std::atomic<std::uint32_t> m_nThreadId{0};
    CEventGroup m_gathered;  // the worker's messages not sent yet
    CError m_error;
    std::atomic<int> m_nWorkerState{kWaiting};
    std::atomic<bool> m_bInterrupted{false};  // set by interruptLink: no further fetches
    std::mutex m_checkLock;             // guards m_pCheckReader
    CVFile* m_pCheckReader = nullptr;   // the reader of a redirect check while it runs
    bool m_bRedirectTargetHeld = false;  // the last redirection's target is another worker's
};
