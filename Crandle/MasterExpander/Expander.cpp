// The crawl worker's thread, its life and its hand-over with the crawl master.

#include "Expander.h"

#include "ExpanderSupport.h"
#include "GraphNode.h"
#include "Parse.h"
#include "RuntimeScope.h"
#include "SiteManager.h"
#include "Uri.h"
#include "VFile.h"
#include "VFileParseSource.h"
#include "VarloRunTime.h"

#include <cstdio>
#include <exception>
#include <system_error>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Process-wide, so it is atomic: counted up at the start of each constructor and down at the end
// of each destructor.
std::atomic<int> g_liveExpanders{0};

std::uint32_t currentThreadId()
{
    return static_cast<std::uint32_t>(::syscall(SYS_gettid));
}

}  // namespace

// The order matters: makeParser dereferences m_pReader, and the thread uses both, so the reader
// comes first and the thread last.
CExpander::CExpander(CSiteManager* siteManager, int index, platform::ipc::Event* doneEvent, int stopTimeout)
    : m_nStopTimeout(stopTimeout), m_nIndex(index), m_pSiteManager(siteManager), m_pDoneEvent(doneEvent)
{
    ++g_liveExpanders;
    try {
        m_pReader = std::make_unique<CVFile>();
        m_pParser = makeParser();
        // Started here and not in the initializer list: m_thread is declared before the events and
        // the state fields, which the new thread touches at once and which would not exist yet.
        m_thread = std::thread([this] { ExpanderThread(); });
    } catch (const std::system_error& e) {
        RuntimeFatal("Failed to start expander thread %d: %s.", index, e.what());
    } catch (...) {
        RuntimeFatal("Exception caught in CExpander::CExpander()");
    }
}

// The thread is joined before anything is freed. The parser then goes before the reader, because
// its source was built on a reference to that reader.
CExpander::~CExpander()
{
    CRuntimeScope scope(crDestruction, "CExpander::~CExpander()");
    endThread(m_nStopTimeout);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pParser.reset();
        m_pReader.reset();
    }
    const int left = --g_liveExpanders;
    RuntimeTrace(crDestruction, "Number of expanders left: %d", left);
}

void CExpander::endThread(int waitMs)
{
    if (!m_thread.joinable())
        return;
    m_kShutdown.set();
    // std::thread has no timed join, so the timed wait is on the event that ExpanderThread sets as
    // its last step. The join below has no limit of its own; interrupting the link is what brings
    // a slow thread to it.
    if (!m_threadEnded.wait(waitMs)) {
        RuntimeWarning(crThreadControl, "Expander timed out in ~CExpander()!\nWaited for %d seconds.", waitMs / 1000);
        interruptLink(true);
    }
    m_thread.join();
}

// With final the flag is set before the readers are stopped, so a worker whose wait ends finds it
// in takeNextLink and takes no further link. Without final only the wait in hand ends.
void CExpander::interruptLink(bool final)
{
    // Only the readers' stop states are touched here: they may be set from another thread.
    if (final)
        m_bInterrupted.store(true);
    CError ignored;
    if (m_pReader)
        m_pReader->set_stop_state(1, ignored);
    // The check reader is a local of redirect_finds_same_document, which clears the pointer under
    // this lock before the reader goes out of scope; holding it keeps the reader alive during the
    // call.
    std::lock_guard<std::mutex> guard(m_checkLock);
    if (m_pCheckReader)
        m_pCheckReader->set_stop_state(1, ignored);
}

// After the join the thread is no longer joinable, so the destructor's endThread returns at once.
void CExpander::killThread()
{
    if (!m_thread.joinable())
        return;
    RuntimeWarning(crThreadControl, "Killing thread %d", thread_id());
    interruptLink(true);
    m_kShutdown.set();
    m_thread.join();
}

void CExpander::begin_shutdown()
{
    if (m_thread.joinable())
        m_kShutdown.set();
}

void CExpander::request_stop()
{
    interruptLink(false);
}

bool CExpander::is_running() const
{
    return m_thread.joinable();
}

void CExpander::set_current_link(CGraphNode* node)
{
    m_pCurrentLink.store(node);
}

CGraphNode* CExpander::current_link() const
{
    return m_pCurrentLink.load();
}

// The event resets itself, so one signal releases one wait. The node must be set before it, since
// the thread reads current_link() as soon as it wakes.
void CExpander::process_link()
{
    m_kProcessLink.set();
}

int CExpander::liveCount()
{
    return g_liveExpanders.load();
}

// State, node and thread id are read one after another without a lock, so a dump taken while the
// worker moves on can mix two moments.
std::string CExpander::status_text() const
{
    const char* state = "waiting.";
    const char* label = "Last link processed: ";
    std::string link;
    CGraphNode* node = current_link();
    switch (workerState()) {
    case kClosed:
        state = "closed.";
        link = "None";
        break;
    case kProcessing:
        state = "processing.";
        label = "Link being processed: ";
        link = expander::url_of(node) + "\r\n" +
               std::to_string(reinterpret_cast<std::uintptr_t>(node ? node->element.uri() : nullptr));
        break;
    default:
        link = node ? expander::url_of(node) : "??";
        break;
    }
    const std::uint32_t id = m_nThreadId.load();
    char head[64];
    // The id appears in decimal and hex: 255 gives "Thread 255(ff) is ".
    std::snprintf(head, sizeof head, "Thread %u(%x) is ", id, id);
    return std::string(head) + state + "\n" + label + " " + link + "\n";
}

void CExpander::signalDone()
{
    if (m_pDoneEvent)
        m_pDoneEvent->set();
}

void CExpander::ExpanderThread()
{
    CFetchContext::Binding fetch(m_pSiteManager ? m_pSiteManager->fetch_context() : nullptr);
    RuntimeTrace(crThreadControl, "CExpander::ExpanderThread");
    m_nThreadId.store(currentThreadId());
    RuntimeTrace(crThreadControl, "Start Expander %d ThreadId = %lx\n", m_nIndex,
                 static_cast<unsigned long>(m_nThreadId.load()));
    // The order is the meaning of waitForAny's result: 0 is a link to process, anything else ends
    // the loop.
    platform::ipc::Event* events[] = {&m_kProcessLink, &m_kShutdown};
    for (;;) {
        m_nWorkerState.store(kWaiting);
        const int which = platform::ipc::waitForAny(events);
        m_nWorkerState.store(kProcessing);
        if (which != 0)
            break;
        CGraphNode* node = current_link();
        do {
            // The try is inside the loop, so an exception costs only its own link; one leaving the
            // thread function would end the process.
            try {
                processCurrentLink();
            } catch (const std::exception& e) {
                RuntimeError("Unknown exception caught in CExpander::ExpanderThread() processing:\n%s",
                             expander::url_of(node).c_str());
                RuntimeTrace(crThreadControl, "CExpander::ExpanderThread: %s", e.what());
                recoverFromException(node);
            } catch (...) {
                RuntimeError("Unknown exception caught in CExpander::ExpanderThread() processing:\n%s",
                             expander::url_of(node).c_str());
                recoverFromException(node);
            }
            node = takeNextLink();
        } while (node != nullptr);
        // Reached only when takeNextLink gave null. The events are not looked at before that, so a
        // shut-down signal stays pending while the source still hands out links.
        signalDone();
    }
    m_nWorkerState.store(kClosed);
    RuntimeTrace(crThreadControl, "Expander %d terminated expander thread %lx \n", m_nIndex,
                 static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(this)));
    m_threadEnded.set();
}

// An error stays in m_error and ends the run of links, so that the master can read it after the
// done event.
CGraphNode* CExpander::takeNextLink()
{
    if (!m_nextLink || m_error.is_error() || m_bInterrupted.load() || current_link() == nullptr)
        return nullptr;
    CGraphNode* node = m_nextLink();
    if (node != nullptr) {
        set_current_link(node);
        m_error.clear();
    }
    return node;
}

// With the record cleared, takeNextLink can go straight on to another link after an exception. A
// null node only gets the gathered messages sent.
void CExpander::recoverFromException(CGraphNode* node)
{
    m_error.clear();
    // What the link gathered before it threw still reaches the subscribers, before the next
    // link's messages.
    sendGathered();
    if (node != nullptr) {
        node->element.set_link_state(2);
        node->status = CGraphNode::kDone;
    }
}
