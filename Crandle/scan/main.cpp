// varlo-scan: scans one site from the command line and prints what it found.
//
//   varlo-scan <start URL | local folder or page | parameters.spln>
//              [--workers N] [--level N] [--no-robots] [--externals] [--quiet]
//              [--save-map FILE.vts]
//   varlo-scan --load-map FILE.vts
//
// Progress goes to stderr, the report to stdout. Exit code 0 when the scan completed (broken
// links or not), 1 for bad arguments, a scan that could not start or a site map that could
// not be stored or loaded, 2 when the scan was stopped (Ctrl-C) or lost its connection to
// the site. --load-map prints the report of a stored site map and exits 0.

#include "ScanArguments.h"
#include "ScanFindings.h"
#include "ScanSession.h"
#include "ScanTarget.h"
#include "SiteManager.h"
#include "SiteMapFile.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<bool> g_interrupted {false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt(int)
{
    g_interrupted.store(true);
    // A second Ctrl-C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
}

// The progress line on stderr: rewritten in place on a terminal, otherwise one line every
// few seconds.
class ProgressLine {
public:
    explicit ProgressLine(bool quiet) : m_quiet(quiet), m_terminal(::isatty(STDERR_FILENO) != 0) {}

    void show(int filesDone, int linksLeft)
    {
        if (m_quiet)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (!m_terminal && now < m_next)
            return;
        m_next = now + std::chrono::seconds(5);
        const std::string text =
            "files done " + std::to_string(filesDone) + ", links left " + std::to_string(linksLeft);
        if (m_terminal) {
            std::fprintf(stderr, "\r%-60s", text.c_str());
            m_shown = true;
        } else {
            std::fprintf(stderr, "%s\n", text.c_str());
        }
        std::fflush(stderr);
    }
    void end()
    {
        if (m_shown)
            std::fprintf(stderr, "\n");
        m_shown = false;
    }

private:
    const bool m_quiet;
    const bool m_terminal;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_next {};
};

// Prints the report of a stored site map.
int printStoredMap(const std::string& path)
{
    CScanEngine engine;
    SiteMapContents contents;
    std::string message;
    if (FAILED(LoadSiteMapFile(path, &engine, contents, message))) {
        std::cerr << "varlo-scan: " << path << " could not be loaded: " << message << "\n";
        return 1;
    }
    const ScanFindings findings = CollectScanFindings(*contents.manager);
    const std::string start = contents.manager->home_page_of();
    PrintScanReport(std::cout, findings, start, "site map " + path);
    std::cout.flush();
    return 0;
}

int run(const std::vector<std::string>& args)
{
    ScanArguments arguments;
    std::string message;
    if (!ParseScanArguments(args, arguments, message)) {
        std::cerr << "varlo-scan: " << message << "\n" << ScanUsageText();
        return 1;
    }
    if (!arguments.loadMap.empty())
        return printStoredMap(arguments.loadMap);
    TStartupParameters params;
    int siteKind = 0;
    if (!MakeScanParameters(arguments, params, siteKind, message)) {
        std::cerr << "varlo-scan: " << message << "\n";
        return 1;
    }

    CScanSession session(params, siteKind);
    std::signal(SIGINT, onInterrupt);
    if (!session.start(message)) {
        std::cerr << "varlo-scan: " << message << "\n";
        return 1;
    }
    ProgressLine progress(arguments.quiet);
    CScanSession::WaitOptions options;
    options.stopRequested = [] { return g_interrupted.load(); };
    options.progress = [&progress](int filesDone, int linksLeft) { progress.show(filesDone, linksLeft); };
    const CScanSession::Outcome outcome = session.wait(options);
    progress.end();
    if (outcome == CScanSession::Outcome::Stopped && !arguments.quiet)
        std::cerr << "varlo-scan: scan stopped; reporting what was found so far\n";

    const ScanFindings findings = CollectScanFindings(session.manager());
    // A crawl whose only link was refused ends as complete (one dropped worker does not stop
    // a scan); a site whose start page was never fetched is not a completed scan.
    const bool startUnfetched = outcome == CScanSession::Outcome::Completed && !findings.unfetchedStart.empty();
    PrintScanReport(std::cout, findings, params.start_URI,
                    startUnfetched ? "stopped: the start page could not be fetched" : OutcomeText(outcome));
    std::cout.flush();
    if (!arguments.saveMap.empty()) {
        if (FAILED(StoreSiteMapFile(arguments.saveMap, session.manager(), message))) {
            std::cerr << "varlo-scan: the site map could not be stored in " << arguments.saveMap << ": " << message
                      << "\n";
            return 1;
        }
        if (!arguments.quiet)
            std::cerr << "varlo-scan: site map stored in " << arguments.saveMap << "\n";
    }
    return outcome == CScanSession::Outcome::Completed && !startUnfetched ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "varlo-scan: " << e.what() << "\n";
        return 1;
    }
}
