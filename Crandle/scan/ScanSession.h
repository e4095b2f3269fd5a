#pragma once

// One scan of the command-line program: the engine, the scan parameters and the site
// manager that crawls with them. start() prepares and starts the crawl; wait() follows it
// until it completes, is stopped or loses its connection, reporting progress on the way
// and stopping it cooperatively when asked to.

#include "ScanEngine.h"
#include "StartupParameters.h"
#include "StartupParms.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class CSiteManager;

class CScanSession {
public:
    enum class Outcome { Completed, Stopped, ConnectionLost, TimedOut };

    // siteKind: 1 internet site, 2 local files (see MakeScanParameters).
    CScanSession(const TStartupParameters& params, int siteKind);
    // Ends the crawl threads before the engine that hears them.
    ~CScanSession();
    CScanSession(const CScanSession&) = delete;
    CScanSession& operator=(const CScanSession&) = delete;

    // Makes the site manager and starts the scan; false with a message when it cannot start.
    // With stopRequested, polled while the scan prepares (the walk of a local site's
    // folders), true cancels the start.
    bool start(std::string& message, const std::function<bool()>& stopRequested = {});

    // Where the scan stands: files fetched or checked (each link once, retries not
    // counted), links still to do, broken links found so far.
    struct Progress {
        int filesDone = 0;
        int linksLeft = 0;
        int broken = 0;
    };
    Progress progress();

    struct WaitOptions {
        // Polled while waiting; true makes the scan stop (and the wait end with Stopped).
        std::function<bool()> stopRequested;
        // Called every progressInterval, and once more at the end.
        std::function<void(const Progress&)> progress;
        std::chrono::milliseconds progressInterval {250};
        // The wait gives up after this long (TimedOut); the scan goes on.
        std::chrono::milliseconds limit = std::chrono::hours(24 * 365);
    };
    Outcome wait(const WaitOptions& options);

    // Stops the crawl and waits for its threads (event 10).
    void stop();

    CSiteManager& manager() { return *m_manager; }
    CScanEngine& engine() { return m_engine; }
    const TStartupParameters& parameters() const { return m_params; }

private:
    CScanEngine m_engine;
    TStartupParameters m_params;
    CStartupParms m_legacy;
    int m_siteKind;
    std::unique_ptr<CSiteManager> m_manager;
};

const char* OutcomeText(CScanSession::Outcome outcome);

// Follows a scan, a refresh or a smart rescan whose events log hears until it completes
// (event 9, or event 14 from a rescan that found nothing to fetch), is stopped or loses its
// connection; progress() tells where it stands and stop() stops it when asked.
CScanSession::Outcome WaitForScanEnd(CScanEventLog& log, const CScanSession::WaitOptions& options,
                                     const std::function<CScanSession::Progress()>& progress,
                                     const std::function<void()>& stop);
