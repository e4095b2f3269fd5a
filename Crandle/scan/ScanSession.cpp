/*
 * Runs a crawl inside this process and turns the events in the engine's log into one outcome.
 * start() builds a site manager over the session's own engine and parameters, and it must come
 * before wait() and progress(), because the counts are read through that manager. The waiting loop
 * is a free function that knows just an event log and a few callbacks, so a scan carried out
 * elsewhere can be followed by the same rules.
 */
#include "ScanSession.h"

#include "Error.h"
#include "EventCodes.h"
#include "MasterExpander.h"
#include "PageRuleTexts.h"
#include "SiteManager.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr int kMaxWorkers = 9;
// How often the wait looks at the stop request between progress reports.
constexpr std::chrono::milliseconds kPollStep {50};

}  // namespace

CScanSession::CScanSession(const TStartupParameters& params, int siteKind) : m_params(params), m_siteKind(siteKind)
{
    // The clamp comes before the import, so the legacy parameters are made from the corrected
    // count: 0 becomes 1 and 20 becomes 9.
    m_params.num_scanning_threads = std::clamp(m_params.num_scanning_threads, 1, kMaxWorkers);
    m_legacy.ImportFromStartupParameters(m_params);
}

CScanSession::~CScanSession()
{
    // The manager holds pointers to the engine and both parameter sets, so it must go while they
    // are alive. The explicit reset keeps that order even if the members are rearranged.
    m_manager.reset();
}

bool CScanSession::start(std::string& message, const std::function<bool()>& stopRequested)
{
    m_manager = std::make_unique<CSiteManager>(&m_engine, &m_legacy, &m_params);
    m_engine.subscribe(*m_manager);
    m_manager->apply_thread_count();
    m_manager->SetCrashRecovery(m_params.num_links_save_map, m_params.crash_file);
    // The page and web-service rules of the parameters are filed before the crawl starts.
    m_manager->prepare_page_rules(ParsePageRuleTexts(m_params.page_rules, m_params.compound_page_rules));
    m_manager->prepare_web_service_rules(m_params.DotNetWebServices);
    CError error;
    {
        // Leaving this block requests the watch to stop and joins it, so neither the manager nor
        // the caller's function is used by that thread once the start is over. Until then
        // stopRequested runs on the watch's thread, not the caller's.
        std::jthread watch;
        if (stopRequested) {
            // The wait between looks ends as soon as the start is over, so that the start is
            // not held up by the watch's poll step.
            watch = std::jthread([this, &stopRequested](std::stop_token done) {
                std::mutex mutex;
                std::condition_variable_any wake;
                std::unique_lock lock(mutex);
                while (!done.stop_requested()) {
                    if (stopRequested()) {
                        m_manager->cancel_scan();
                        return;
                    }
                    // The predicate is always false, so just the poll step or the stop token ends
                    // this wait. The mutex guards no data; the condition variable needs a lock to
                    // wait on.
                    wake.wait_for(lock, done, kPollStep, [] { return false; });
                }
            });
        }
        m_manager->initialize(&m_engine, m_siteKind, m_engine.proxy_settings(), error);
    }
    if (error.is_error()) {
        message = "the scan of " + m_params.start_URI + " could not start: " + error.message_of();
        return false;
    }
    // A limit of zero looks at what the log already holds and does not wait for a failure still to
    // come.
    if (m_engine.log().waitForAny({EVENT_START_FAILED}, std::chrono::milliseconds(0))) {
        message = "the scan of " + m_params.start_URI + " could not start";
        return false;
    }
    return true;
}

CScanSession::Progress CScanSession::progress()
{
    Progress now;
    // Retries are taken off so that a link counts once: 12 done with 3 retries gives 9. The two
    // numbers are read one after the other, hence the floor at zero.
    now.filesDone = std::max(0, m_manager->files_done_in_scan() - m_manager->fetch_failures().retries());
    now.linksLeft = m_manager->links_left_of();
    now.broken = m_engine.log().brokenCount();
    return now;
}

CScanSession::Outcome CScanSession::wait(const WaitOptions& options)
{
    return WaitForScanEnd(m_engine.log(), options, [this] { return progress(); }, [this] { stop(); });
}

CScanSession::Outcome WaitForScanEnd(CScanEventLog& log, const CScanSession::WaitOptions& options,
                                     const std::function<CScanSession::Progress()>& progress,
                                     const std::function<void()>& stop)
{
    using Clock = std::chrono::steady_clock;
    using Outcome = CScanSession::Outcome;
    const auto deadline = Clock::now() + options.limit;
    // Starting at the present makes the first report due on the first pass that finds no end
    // event. Later ones come on the first look after the interval has passed.
    auto nextProgress = Clock::now();
    while (true) {
        // A rescan that found nothing to fetch ends with event 14 instead of a crawl.
        if (const auto code = log.waitForAny(
                {EVENT_SCAN_COMPLETE, EVENT_CONNECTION_LOST, EVENT_SCAN_STOPPED, EVENT_RESCAN_ENDED}, kPollStep)) {
            if (options.progress)
                options.progress(progress());
            switch (*code) {
            case EVENT_SCAN_COMPLETE:
            case EVENT_RESCAN_ENDED: return Outcome::Completed;
            case EVENT_CONNECTION_LOST: return Outcome::ConnectionLost;
            default: return Outcome::Stopped;
            }
        }
        if (options.stopRequested && options.stopRequested()) {
            stop();
            return Outcome::Stopped;
        }
        const auto now = Clock::now();
        if (options.progress && now >= nextProgress) {
            options.progress(progress());
            nextProgress = now + options.progressInterval;
        }
        // Checked last, so even a limit of zero gets one look at the log. The scan is not stopped
        // here.
        if (now >= deadline)
            return Outcome::TimedOut;
    }
}

void CScanSession::stop()
{
    if (m_manager)
        m_manager->stop_scan();
}

const char* OutcomeText(CScanSession::Outcome outcome)
{
    switch (outcome) {
    case CScanSession::Outcome::Completed: return "completed";
    case CScanSession::Outcome::Stopped: return "stopped";
    case CScanSession::Outcome::ConnectionLost: return "stopped: the connection to the site was lost";
    case CScanSession::Outcome::TimedOut: return "still running";
    }
    return "unknown";
}
