// varlo-scan: scans one site from the command line and prints what it found.
//
//   varlo-scan <start URL | local folder or page | parameters.spln>
//              [--workers N] [--level N] [--no-robots] [--externals] [--quiet]
//              [--save-map FILE.vts] [--engine=server|in-process]
//   varlo-scan --load-map FILE.vts [--report DIR [--template-dir DIR]]
//   varlo-scan --rescan --load-map FILE.vts [--save-map FILE.vts] [--quiet]
//   varlo-scan --compare BASELINE.vts COMPARED.vts [--report-dir DIR] [--template-dir DIR]
//
// Progress goes to stderr, the report to stdout. Exit code 0 when the scan completed (broken
// links or not), 1 for bad arguments, a scan that could not start or a site map that could
// not be stored or loaded, 2 when the scan was stopped (Ctrl-C) or the site could not be
// reached. --load-map prints the report of a stored site map and exits 0.

#include "CompareMaps.h"
#include "HtmlReportSet.h"
#include "RescanSession.h"
#include "ScanArguments.h"
#include "ScanFindings.h"
#include "ScanSession.h"
#include "ScanTarget.h"
#include "ServerScanSession.h"
#include "SiteManager.h"
#include "SiteMapFile.h"
#include "inet/Session.h"
#include "process/HugePageHeap.h"
#include "registry/Registry.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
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
// few seconds. Nothing is shown before the first file is done or a second has passed.
class ProgressLine {
public:
    explicit ProgressLine(bool quiet)
        : m_quiet(quiet), m_terminal(::isatty(STDERR_FILENO) != 0), m_start(std::chrono::steady_clock::now())
    {
    }

    void show(const CScanSession::Progress& progress)
    {
        if (m_quiet)
            return;
        const auto now = std::chrono::steady_clock::now();
        const bool working = progress.filesDone > 0 || now >= m_start + std::chrono::seconds(1);
        if (!working || (!m_terminal && now < m_next))
            return;
        m_next = now + std::chrono::seconds(5);
        const std::string text = textOf(progress, " broken so far, ");
        if (m_terminal) {
            std::fprintf(stderr, "\r%-72s", text.c_str());
        } else {
            std::fprintf(stderr, "%s\n", text.c_str());
        }
        std::fflush(stderr);
    }
    // The last line: the totals at the scan's end, in place of the last progress shown.
    void end(const CScanSession::Progress& progress, CScanSession::Outcome outcome)
    {
        if (m_quiet)
            return;
        const std::string text = textOf(progress, " broken, ") + ": " + OutcomeText(outcome);
        std::fprintf(stderr, m_terminal ? "\r%-72s\n" : "%s\n", text.c_str());
        std::fflush(stderr);
    }

private:
    std::string textOf(const CScanSession::Progress& progress, const char* broken) const
    {
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_start).count();
        char elapsed[32];
        std::snprintf(elapsed, sizeof elapsed, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
        return std::to_string(progress.filesDone) + " files done, " + std::to_string(progress.linksLeft) +
               " links left, " + std::to_string(progress.broken) + broken + elapsed + " elapsed";
    }

    const bool m_quiet;
    const bool m_terminal;
    const std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_next {};
};

// Writes the HTML report set when --report was given: of the stored map file when one is
// named, else of the manager's map. False with the message shown.
bool writeHtmlReports(const ScanArguments& arguments, const std::string& mapFile, CSiteManager* manager)
{
    if (arguments.htmlReportDir.empty())
        return true;
    HtmlReportSetRequest request {mapFile, arguments.htmlReportDir, arguments.templateDir};
    std::string root;
    std::string message;
    const bool written = manager && mapFile.empty() ? WriteHtmlReportSet(*manager, request, root, message)
                                                    : WriteHtmlReportSet(request, root, message);
    if (!written) {
        std::cerr << "varlo-scan: the HTML reports could not be written: " << message << "\n";
        return false;
    }
    std::cout << "\nHTML reports written; open " << root << "\n";
    std::cout.flush();
    return true;
}

// Prints the report of a stored site map and writes its HTML reports when asked.
int printStoredMap(const ScanArguments& arguments)
{
    const std::string& path = arguments.loadMap;
    CScanEngine engine;
    SiteMapContents contents;
    std::string message;
    if (FAILED(LoadSiteMapFile(path, &engine, contents, message))) {
        std::cerr << "varlo-scan: " << path << " could not be loaded: " << message << "\n";
        return 1;
    }
    // The program ends after the report: the map's graph goes with the process.
    contents.manager->leave_graph_to_process_exit();
    const ScanFindings findings = CollectScanFindings(*contents.manager);
    const std::string start = contents.manager->home_page_of();
    PrintScanReport(std::cout, findings, start, "site map " + path);
    std::cout.flush();
    return writeHtmlReports(arguments, path, nullptr) ? 0 : 1;
}

// Ends the program with code once a scan's outputs are written and flushed: the crawl's
// threads, its connections and its memory go with the process at once instead of being
// ended and freed one by one (the workers, the graph, the transfer library's clean-up).
// What outlasts the process is done first: the temporary work folders, and the settings
// written during the scan moved into their stores' files as closing the stores does. A
// leak-checked build ends and frees everything, so that whatever is left at its end is a
// leak.
int endAfterScan(CSiteManager& manager, int code)
{
#if defined(__SANITIZE_ADDRESS__)
    static_cast<void>(manager);
    return code;
#else
    manager.end_before_process_exit();
    platform::registry::writeBackStores();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
#endif
}

// Stores the site map when a file was named; false (with the message shown) when it failed.
bool storeMap(const ScanArguments& arguments, CSiteManager& manager)
{
    if (arguments.saveMap.empty())
        return true;
    std::string message;
    if (FAILED(StoreSiteMapFile(arguments.saveMap, manager, message))) {
        std::cerr << "varlo-scan: the site map could not be stored in " << arguments.saveMap << ": " << message
                  << "\n";
        return false;
    }
    if (!arguments.quiet)
        std::cerr << "varlo-scan: site map stored in " << arguments.saveMap << "\n";
    return true;
}

// Starts a scan or a rescan and follows it to its end with the progress line; Ctrl-C stops
// it. Nothing when it could not start (the message shown).
template <class Session>
std::optional<CScanSession::Outcome> startAndFollow(Session& session, bool quiet, const char* stoppedText)
{
    std::string message;
    std::signal(SIGINT, onInterrupt);
    bool started = false;
    // A scan of the command line stops on Ctrl-C while it prepares too (the walk of a folder).
    if constexpr (std::is_same_v<Session, CScanSession>)
        started = session.start(message, [] { return g_interrupted.load(); });
    else
        started = session.start(message);
    if (!started) {
        std::cerr << "varlo-scan: " << message << "\n";
        return std::nullopt;
    }
    ProgressLine progress(quiet);
    CScanSession::WaitOptions options;
    options.stopRequested = [] { return g_interrupted.load(); };
    options.progress = [&progress](const CScanSession::Progress& now) { progress.show(now); };
    const CScanSession::Outcome outcome = session.wait(options);
    progress.end(session.progress(), outcome);
    if (outcome == CScanSession::Outcome::Stopped && !quiet)
        std::cerr << "varlo-scan: " << stoppedText << "\n";
    return outcome;
}

// Brings a stored site map up to date, prints its report and stores it when asked.
int rescanStoredMap(const ScanArguments& arguments)
{
    CRescanSession session;
    std::string message;
    if (!session.load(arguments.loadMap, message)) {
        std::cerr << "varlo-scan: " << message << "\n";
        return 1;
    }
    const auto outcome = startAndFollow(session, arguments.quiet, "rescan stopped; reporting the site map as it stands");
    if (!outcome)
        return 1;
    const ScanFindings findings = CollectScanFindings(session.manager());
    PrintScanReport(std::cout, findings, session.manager().home_page_of(),
                    std::string("rescan of ") + arguments.loadMap + " " + OutcomeText(*outcome));
    std::cout.flush();
    if (!storeMap(arguments, session.manager()) ||
        !writeHtmlReports(arguments, arguments.saveMap, &session.manager()))
        return endAfterScan(session.manager(), 1);
    return endAfterScan(session.manager(), *outcome == CScanSession::Outcome::Completed ? 0 : 2);
}

// Lets the engine server scan, prints the report as far as the server's answers give it,
// then what the server tells of the scan itself, and lets the server store the map when
// asked.
int scanThroughServer(const ScanArguments& arguments, const TStartupParameters& params)
{
    CServerScanSession session(params);
    const auto outcome = startAndFollow(session, arguments.quiet, "scan stopped; reporting what the server holds");
    if (!outcome)
        return 1;
    if (session.lost()) {
        std::cerr << "varlo-scan: the engine server went away during the scan\n";
        return 2;
    }
    const CServerScanSession::Summary summary = session.summary();
    const ScanFindings findings = session.findings();
    const bool unreachable = *outcome != CScanSession::Outcome::Stopped && !findings.unreachableStart.empty();
    std::string outcomeText = OutcomeText(*outcome);
    if (unreachable) {
        outcomeText = "could not be reached: " + findings.unreachableReason;
        std::cerr << "varlo-scan: " << ShownText(findings.unreachableStart) << " could not be reached: "
                  << ShownText(findings.unreachableReason) << "\n";
    }
    PrintScanReport(std::cout,
                    findings,
                    params.start_URI + " through the engine server (process " + std::to_string(summary.serverPid) + ")",
                    outcomeText);
    std::cout << "\nEngine server\n"
              << "  state " << summary.status << ", duration " << summary.duration << "\n"
              << "  files done " << summary.filesDone << ", broken links announced " << summary.broken << "\n"
              << "  links still queued " << summary.linksQueued << ", addresses not yet verified "
              << summary.unverified << "\n";
    std::cout.flush();
    if (!arguments.saveMap.empty()) {
        // The server has a working folder of its own: it is given the full path.
        const std::string path = std::filesystem::absolute(arguments.saveMap).string();
        std::string message;
        if (!session.storeMap(path, message)) {
            std::cerr << "varlo-scan: the site map could not be stored in " << arguments.saveMap << ": " << message
                      << "\n";
            return 1;
        }
        if (!arguments.quiet)
            std::cerr << "varlo-scan: site map stored in " << arguments.saveMap << "\n";
    }
    return *outcome == CScanSession::Outcome::Completed && !unreachable ? 0 : 2;
}

int run(const std::vector<std::string>& args, char** argv)
{
    ScanArguments arguments;
    std::string message;
    if (!ParseScanArguments(args, arguments, message)) {
        std::cerr << "varlo-scan: " << message << "\n" << ScanUsageText();
        return 1;
    }
    if (arguments.help) {
        std::cout << ScanUsageText();
        return 0;
    }
    // Loading a stored map fills a whole graph at once and is much faster on huge pages; a
    // crawl, which grows its graph page by page, gains nothing from them.
    if (!arguments.compare.empty() || !arguments.loadMap.empty())
        platform::process::UseHugePageHeap(argv);
    if (!arguments.compare.empty())
        return CompareStoredMaps(arguments, std::cout, std::cerr);
    if (!arguments.loadMap.empty() && !arguments.rescan)
        return printStoredMap(arguments);
    // A scan fetches from the site: the transfer library sets itself up meanwhile.
    const std::jthread preparing = platform::inet::Session::prepareInBackground();
    if (arguments.rescan)
        return rescanStoredMap(arguments);
    TStartupParameters params;
    int siteKind = 0;
    if (!MakeScanParameters(arguments, params, siteKind, message)) {
        std::cerr << "varlo-scan: " << message << "\n";
        return 1;
    }

    if (arguments.serverEngine)
        return scanThroughServer(arguments, params);
    CScanSession session(params, siteKind);
    const auto followed = startAndFollow(session, arguments.quiet, "scan stopped; reporting what was found so far");
    if (!followed)
        return 1;
    const CScanSession::Outcome outcome = *followed;
    const ScanFindings findings = CollectScanFindings(session.manager());
    // A site whose start page could not be fetched was not scanned, however the crawl ended
    // (one refused worker does not stop a crawl; a silent server ends in time-outs).
    const bool unreachable = outcome != CScanSession::Outcome::Stopped && !findings.unreachableStart.empty();
    std::string outcomeText = OutcomeText(outcome);
    if (unreachable) {
        outcomeText = "could not be reached: " + findings.unreachableReason;
        std::cerr << "varlo-scan: " << ShownText(findings.unreachableStart) << " could not be reached: "
                  << ShownText(findings.unreachableReason) << "\n";
    }
    PrintScanReport(std::cout, findings, params.start_URI, outcomeText);
    std::cout.flush();
    if (!storeMap(arguments, session.manager()) ||
        !writeHtmlReports(arguments, arguments.saveMap, &session.manager()))
        return endAfterScan(session.manager(), 1);
    return endAfterScan(session.manager(), outcome == CScanSession::Outcome::Completed && !unreachable ? 0 : 2);
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc), argv);
    } catch (const std::exception& e) {
        std::cerr << "varlo-scan: " << e.what() << "\n";
        return 1;
    }
}
