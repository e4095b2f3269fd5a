#pragma once

// Pieces of the end-to-end scan tests: scan parameters for a loopback site, a scan run to
// its end with a generous limit (a hang fails the test with a message instead of blocking
// the run), and site paths of the found URLs for comparing with a fixture's facts.

#include "Patience.h"
#include "ScanFindings.h"
#include "ScanSession.h"
#include "ScanTarget.h"
#include "SiteManager.h"
#include "StartupParameters.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scantest {

// Long enough never to end a working scan; only a hung one waits this long.
inline constexpr std::chrono::seconds kScanPatience {60 * testsupport::kPatienceFactor};

// The parameters of a scan and the site kind to start it with.
struct ScanPlan {
    TStartupParameters params;
    int siteKind = 0;
};

// A scan from startUrl as the command line makes it.
inline ScanPlan planFor(const std::string& startUrl, int workers, bool robots = true, int level = -1)
{
    ScanArguments arguments;
    arguments.target = startUrl;
    arguments.workers = workers;
    arguments.level = level;
    arguments.noRobots = !robots;
    ScanPlan plan;
    std::string message;
    EXPECT_TRUE(MakeScanParameters(arguments, plan.params, plan.siteKind, message)) << message;
    return plan;
}

// A started scan that has run to its end (or hit the limit, which fails the test).
struct FinishedScan {
    std::unique_ptr<CScanSession> session;
    CScanSession::Outcome outcome = CScanSession::Outcome::TimedOut;
    ScanFindings findings;
    std::vector<int> events;
};

inline FinishedScan runScan(const ScanPlan& plan, std::chrono::seconds patience = kScanPatience)
{
    const TStartupParameters& params = plan.params;
    FinishedScan scan;
    scan.session = std::make_unique<CScanSession>(params, plan.siteKind);
    std::string message;
    if (!scan.session->start(message)) {
        ADD_FAILURE() << message;
        return scan;
    }
    CScanSession::WaitOptions options;
    options.limit = patience;
    scan.outcome = scan.session->wait(options);
    if (scan.outcome == CScanSession::Outcome::TimedOut) {
        ADD_FAILURE() << "the scan of " << params.start_URI << " did not end within " << patience.count()
                      << " s (files done " << scan.session->manager().files_done_of() << ", links left "
                      << scan.session->manager().links_left_of() << ")";
        scan.session->stop();
    }
    scan.findings = CollectScanFindings(scan.session->manager());
    scan.session->engine().flushEvents();
    scan.events = scan.session->engine().log().events();
    return scan;
}

// The site path of url below base ("http://127.0.0.1:8080/a.html" → "/a.html"); the URL
// itself when it is not below base.
inline std::string pathOf(std::string_view url, const std::string& base)
{
    return std::string(url.starts_with(base) ? url.substr(base.size()) : url);
}

template <class Text>
std::vector<std::string> pathsOf(const std::vector<Text>& urls, const std::string& base)
{
    std::vector<std::string> paths;
    for (const Text& url : urls)
        paths.push_back(pathOf(url, base));
    std::sort(paths.begin(), paths.end());
    return paths;
}

template <class Text>
bool contains(const std::vector<Text>& list, std::string_view item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The texts of a list of addresses, to compare with expected texts.
template <class Text>
std::vector<std::string> textsOf(const std::vector<Text>& list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

}  // namespace scantest
