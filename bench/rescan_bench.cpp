// Smart rescan against a full scan of the same generated site, in one run: the site
// (10,000 pages by default, the crawl benchmark's generator) is served by a private nginx
// on loopback, scanned in full, its site map stored and loaded again, and then rescanned
// with nothing changed. Prints each one's wall time and the requests the server saw (by
// method, from its access log), and the rescan's share of the full scan's time.
//
//   varlo_rescan_bench [--pages N] [--workers N] [--rounds N]
//
// --workers sets the full scan's crawl threads (8); the rescan uses its own 4 workers.
// --rounds repeats both and keeps the fastest of each (1).

#include "FixtureSite.h"
#include "LinkGraph.h"
#include "NginxPeer.h"
#include "RescanSession.h"
#include "ScanSession.h"
#include "ScanTarget.h"
#include "SiteManager.h"
#include "SiteMapFile.h"
#include "TestEnvironment.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <thread>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Measures a full scan and then a rescan of the map it produced, both against one local server,
// and compares their times. Each round scans, stores the map in memory, loads it into a rescan
// session and rescans. The server's access log is the shared record of requests: logAt marks how
// far it has been counted, and the log must settle before each count, or late lines would fall to
// the next phase. The fastest run of each kind is kept with its own requests and outcome, and
// printed at the end.
struct Run {
    double seconds = 0;
    std::map<std::string, std::size_t> requests;  // method to count
    int outcome = -1;
};

// Counts the log lines from index from onwards and sets end to the size of the log just read,
// which is where the next count starts.
std::map<std::string, std::size_t> requestsSince(const loopback::NginxPeer& peer, std::size_t from,
                                                 std::size_t& end)
{
    const std::vector<std::string> lines = peer.accessLog();
    std::map<std::string, std::size_t> methods;
    for (std::size_t i = from; i < lines.size(); ++i) {
        // "<status> <method> <uri> <connection>"
        const auto first = lines[i].find(' ');
        // When no first space was found, first + 1 wraps to 0 and this search fails as well, so
        // the check below skips the line.
        const auto second = lines[i].find(' ', first + 1);
        // The key is the method followed by the status, so "200 GET /a.html 7" adds one to "GET
        // 200".
        if (first != std::string::npos && second != std::string::npos)
            ++methods[lines[i].substr(first + 1, second - first - 1) + " " + lines[i].substr(0, first)];
    }
    end = lines.size();
    return methods;
}

// The access log grows once nginx wrote the lines of the last answers: wait for it to settle.
std::size_t settledLogSize(const loopback::NginxPeer& peer)
{
    // Two equal readings 20 ms apart count as settled. After 50 tries, about a second, the latest
    // size is returned even if the log is still growing.
    std::size_t size = peer.accessLog().size();
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::size_t now = peer.accessLog().size();
        if (now == size)
            break;
        size = now;
    }
    return size;
}

// Five requests may read "5 (3 GET 200, 2 HEAD 200)", in the map's alphabetical order; with no
// requests it gives "0 ()".
std::string describe(const std::map<std::string, std::size_t>& requests)
{
    std::string text;
    std::size_t total = 0;
    for (const auto& [what, count] : requests) {
        text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + what;
        total += count;
    }
    return std::to_string(total) + " (" + text + ")";
}

// Exit code 2 marks a bad command line; a run that fails returns 1.
int usage()
{
    std::fprintf(stderr, "usage: varlo_rescan_bench [--pages N] [--workers N] [--rounds N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::size_t pages = 10000;
    int workers = 8;
    int rounds = 1;
    for (int i = 1; i < argc; ++i) {
        // Options come as name and value pairs, so a last name without a value ends in the usage
        // text.
        if (i + 1 >= argc)
            return usage();
        // Text that is not a number parses as 0 and is refused along with zero and negative
        // values.
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (value <= 0)
            return usage();
        // The worker count is capped, so --workers 20 scans with 9, and 9 is what the result line
        // shows.
        if (std::strcmp(argv[i], "--pages") == 0)
            pages = static_cast<std::size_t>(value);
        else if (std::strcmp(argv[i], "--workers") == 0)
            workers = static_cast<int>(std::min(value, 9L));
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = static_cast<int>(value);
        else
            return usage();
        // Steps over the value; the loop's own increment steps over the name.
        ++i;
    }
    try {
        testsupport::IsolatedEnvironment environment;
        // Declared before the peer, so the folder being served is removed only after the peer is
        // destroyed.
        testsupport::TempDir dir;
        testsupport::FixtureSiteOptions siteOptions;
        siteOptions.pages = pages;
        const testsupport::FixtureSite site(siteOptions);
        site.write(dir.path() / "www");
        loopback::NginxPeer::Options peerOptions;
        peerOptions.root = dir.path() / "www";
        peerOptions.workerProcesses = 4;
        loopback::NginxPeer peer(peerOptions);

        ScanArguments arguments;
        arguments.target = peer.url(site.facts().startPage);
        arguments.workers = workers;
        arguments.quiet = true;
        TStartupParameters params;
        int siteKind = 0;
        std::string message;
        if (!MakeScanParameters(arguments, params, siteKind, message)) {
            std::fprintf(stderr, "varlo_rescan_bench: %s\n", message.c_str());
            return 1;
        }
        CScanSession::WaitOptions wait;
        // Both waits share this limit. The outcome of a wait is not tested, only printed beside
        // its time, so read it before trusting the figures.
        wait.limit = std::chrono::minutes(30);

        Run bestScan;
        Run bestRescan;
        std::size_t nodes = 0;
        std::size_t mapBytes = 0;
        double loadSeconds = 0;
        for (int round = 0; round < rounds; ++round) {
            // Lines already in the log, such as those of an earlier round, are left out of this
            // round's counts.
            std::size_t logAt = settledLogSize(peer);
            Run scan;
            std::vector<std::uint8_t> map;
            {
                // The inner scope ends the scan session before the rescan begins; only the stored
                // bytes in map pass from one to the other.
                CScanSession session(params, siteKind);
                // The clock starts after the session is constructed and is read before the map is
                // stored, so neither counts as scan time.
                const auto start = Clock::now();
                if (!session.start(message)) {
                    std::fprintf(stderr, "varlo_rescan_bench: %s\n", message.c_str());
                    return 1;
                }
                scan.outcome = static_cast<int>(session.wait(wait));
                scan.seconds = std::chrono::duration<double>(Clock::now() - start).count();
                nodes = session.manager().link_graph().m_SymbolTable.size();
                if (FAILED(StoreSiteMapBytes(session.manager(), map, message))) {
                    std::fprintf(stderr, "varlo_rescan_bench: the map could not be stored: %s\n", message.c_str());
                    return 1;
                }
                mapBytes = map.size();
            }
            // Called for the wait alone; requestsSince reads the log again itself.
            settledLogSize(peer);
            // Passing logAt twice works because from is a copy: counting starts at the old mark,
            // and the reference then moves it to the end for the rescan's count.
            scan.requests = requestsSince(peer, logAt, logAt);

            Run rescan;
            CRescanSession session;
            const auto loadStart = Clock::now();
            if (!session.load(map, message)) {
                std::fprintf(stderr, "varlo_rescan_bench: %s\n", message.c_str());
                return 1;
            }
            // Overwritten in each round, like nodes and mapBytes, so the printed values are the
            // last round's and not those of the fastest run.
            loadSeconds = std::chrono::duration<double>(Clock::now() - loadStart).count();
            const auto start = Clock::now();
            if (!session.start(message)) {
                std::fprintf(stderr, "varlo_rescan_bench: %s\n", message.c_str());
                return 1;
            }
            rescan.outcome = static_cast<int>(session.wait(wait));
            rescan.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            settledLogSize(peer);
            rescan.requests = requestsSince(peer, logAt, logAt);

            // Round 0 is taken unconditionally because a new Run holds 0 seconds, which no
            // measured time would beat.
            if (round == 0 || scan.seconds < bestScan.seconds)
                bestScan = scan;
            if (round == 0 || rescan.seconds < bestRescan.seconds)
                bestRescan = rescan;
        }

        std::printf("site: %zu pages (%zu nodes in the map, %zu bytes stored), nginx on loopback\n",
                    site.facts().pageCount(), nodes, mapBytes);
        // The outcome is kept as an int so that a Run can start at -1, and is cast back here for
        // its text.
        std::printf("full scan (%d workers):         %8.3f s  requests %s  %s\n", workers, bestScan.seconds,
                    describe(bestScan.requests).c_str(),
                    OutcomeText(static_cast<CScanSession::Outcome>(bestScan.outcome)));
        std::printf("rescan, nothing changed:        %8.3f s  requests %s  %s\n", bestRescan.seconds,
                    describe(bestRescan.requests).c_str(),
                    OutcomeText(static_cast<CScanSession::Outcome>(bestRescan.outcome)));
        std::printf("site-map load before the rescan: %6.3f s (not in the rescan's time)\n", loadSeconds);
        // The two best times may come from different rounds: scans of 4.0 and 3.0 s with rescans
        // of 0.5 and 0.6 s give 0.5 / 3.0, printed as 0.167.
        std::printf("rescan / full scan:             %8.3f\n", bestRescan.seconds / bestScan.seconds);
        return 0;
    } catch (const std::exception& e) {
        // Exceptions thrown while the site, the server or a session is in use end here with exit
        // code 1, after the objects in the try block have been destroyed.
        std::fprintf(stderr, "varlo_rescan_bench: %s\n", e.what());
        return 1;
    }
}
