// The varlo-scan program itself: its report on the sample site (as a folder and served by
// nginx), its exit codes, and Ctrl-C in the middle of a scan.

#include "FixtureSite.h"
#include "ProgramRun.h"
#include "LoopbackPeers.h"
#include "NginxPeer.h"
#include "TestEnvironment.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using scantest::ProgramRun;

// The lines of a report section: those after "title (" up to the next empty line.
std::vector<std::string> sectionOf(const std::string& report, const std::string& title)
{
    // The search text starts with a newline and ends with " (", so a title counts only where it
    // begins a line and is followed by a bracket; the word inside an address or in the totals does
    // not match. A section that is absent and one without lines both give an empty vector, so a
    // test that needs to tell them apart must look at the report itself.
    std::vector<std::string> lines;
    const auto start = report.find("\n" + title + " (");
    if (start == std::string::npos)
        return lines;
    // start is the newline before the title, so the search begins one past it and finds the end of
    // the title line itself; position is then the first character of the section's first line.
    auto position = report.find('\n', start + 1) + 1;
    while (position < report.size() && report[position] != '\n') {
        const auto end = report.find('\n', position);
        lines.push_back(report.substr(position, end - position));
        position = end + 1;
    }
    return lines;
}

// Googletest makes a new fixture object for each test, so no test sees the folders of another. The
// environment is declared before the folder, so it is set up first and is still there when the
// folder is destroyed.
class VarloScanProgram : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir dir;
};

TEST_F(VarloScanProgram, TheSampleSiteFolderIsReportedWithItsFaults)
{
    ProgramRun run(dir, {VARLO_SAMPLE_SITE_DIR, "--quiet"});
    ASSERT_TRUE(run.started());
    ASSERT_EQ(run.exitCode(), 0) << run.err();
    const std::string report = run.out();
    // The expected addresses are built from the canonical path, with symbolic links and ".."
    // resolved, so they match however the build spelled the sample folder.
    const std::string site = "file://" + std::filesystem::canonical(VARLO_SAMPLE_SITE_DIR).string();
    EXPECT_NE(report.find(": completed\n"), std::string::npos) << report;
    EXPECT_EQ(sectionOf(report, "Pages").size(), 9u) << report;  // the orphan is listed as an orphan only
    EXPECT_EQ(sectionOf(report, "Files"),
              (std::vector<std::string> {"  " + site + "/img/logo.gif", "  " + site + "/img/team.gif"}));
    const std::vector<std::string> broken = sectionOf(report, "Broken links");
    // One broken link takes two lines here: its address with the reason, then the page that links
    // to it. The first line is compared by its start alone, which leaves the wording of the reason
    // out of this test.
    ASSERT_EQ(broken.size(), 2u) << report;
    EXPECT_EQ(broken[0].rfind("  " + site + "/missing.html", 0), 0u) << broken[0];
    EXPECT_EQ(broken[1], "      linked from " + site + "/index.html");
    EXPECT_EQ(sectionOf(report, "Broken anchors"),
              (std::vector<std::string> {"  " + site + "/product-a.html#price",
                                         "      linked from " + site + "/product-b.html"}));
    EXPECT_EQ(sectionOf(report, "Orphans"), (std::vector<std::string> {"  " + site + "/orphan.html"}));
    EXPECT_TRUE(run.err().empty()) << run.err();
}

TEST_F(VarloScanProgram, APlansLocalStartWrittenAsAPathStartsAtThatFile)
{
    // The sample plan names its start "site/index.html", relative to the plan's own folder; a
    // copy elsewhere names it by its absolute path, without "file://".
    const std::filesystem::path sample = std::filesystem::path(VARLO_SAMPLE_SITE_DIR).parent_path() / "site.spln";
    const std::string site = "file://" + std::filesystem::canonical(VARLO_SAMPLE_SITE_DIR).string();
    std::string text = testsupport::readFile(sample);
    const std::string relative = "<start_URI>site/index.html</start_URI>";
    // replace() throws when it is given npos as its position, so a sample plan whose start element
    // is worded differently must end the test here with a clear failure.
    ASSERT_NE(text.find(relative), std::string::npos);
    text.replace(text.find(relative), relative.size(),
                 "<start_URI>" + std::filesystem::canonical(VARLO_SAMPLE_SITE_DIR).string() + "/index.html</start_URI>");
    const std::filesystem::path absolute = dir.path() / "absolute.spln";
    testsupport::writeFile(absolute, text);

    // Both plans must give the same "Scan of" line with the full file address, whichever way the
    // start was written, and the same nine pages.
    for (const std::filesystem::path& plan : {sample, absolute}) {
        SCOPED_TRACE(plan.string());
        ProgramRun run(dir, {plan.string(), "--quiet"});
        ASSERT_EQ(run.exitCode(), 0) << run.out() << run.err();
        EXPECT_NE(run.out().find("Scan of " + site + "/index.html: completed\n"), std::string::npos) << run.out();
        EXPECT_EQ(sectionOf(run.out(), "Pages").size(), 9u) << run.out();
    }
}

TEST_F(VarloScanProgram, TheSampleSiteServedByNginxGivesTheStatusOfItsBrokenLink)
{
    loopback::NginxPeer::Options options;
    options.root = VARLO_SAMPLE_SITE_DIR;
    loopback::NginxPeer peer(options);
    ProgramRun run(dir, {peer.url("/index.html"), "--workers", "3"});
    ASSERT_TRUE(run.started());
    ASSERT_EQ(run.exitCode(), 0) << run.err();
    const std::string report = run.out();
    EXPECT_EQ(sectionOf(report, "Pages").size(), 9u) << report;  // the orphan is not reached
    const std::vector<std::string> broken = sectionOf(report, "Broken links");
    ASSERT_EQ(broken.size(), 2u) << report;
    // Over HTTP the reason holds the status the server gave, here [404]; the folder scan of the
    // same site has no status and says "file not found" instead.
    EXPECT_EQ(broken[0], "  " + peer.url("/missing.html") + "  [404] not found");
    EXPECT_EQ(sectionOf(report, "Broken anchors").size(), 2u) << report;
    // The total counts links, not report lines: the section above has two lines for this one
    // broken link.
    EXPECT_NE(report.find("  broken links:    1\n"), std::string::npos) << report;
    // The last line on stderr gives the totals at the end, none of them stale.
    const std::string err = run.err();
    ASSERT_FALSE(err.empty());
    // Searching back from size - 2 steps over the newline that ends the text. With "a\nb\n", of
    // size 4, the search starts at index 2, finds the newline at 1 and gives "b\n". If there is
    // just one line, rfind gives npos, and adding 1 wraps to 0, which takes the whole text.
    const std::string last = err.substr(err.rfind('\n', err.size() - 2) + 1);
    EXPECT_NE(last.find(" files done, 0 links left, "), std::string::npos) << err;
    EXPECT_TRUE(last.ends_with(" elapsed: completed\n")) << err;
    // Every page fetched counts, also once the orphan pass has counted its own from 0.
    EXPECT_GE(std::atoi(last.c_str()), 9) << err;
}

TEST_F(VarloScanProgram, ExitCodesOfBadArgumentsAndOfALostConnection)
{
    {
        // Options without a target are a usage error. In this test exit code 1 stands for
        // arguments that cannot be used, and 2 for a scan that was started but did not reach its
        // site.
        ProgramRun run(dir, {"--workers", "3"});
        EXPECT_EQ(run.exitCode(), 1);
        EXPECT_NE(run.err().find("usage: varlo-scan"), std::string::npos) << run.err();
        EXPECT_TRUE(run.out().empty());
    }
    {
        ProgramRun run(dir, {(dir / "no-such-folder").string()});
        EXPECT_EQ(run.exitCode(), 1);
        EXPECT_NE(run.err().find("no such file or folder"), std::string::npos) << run.err();
    }
    {
        // A single worker meets the refusal itself; the block after this one covers the same
        // address with four.
        ProgramRun run(dir, {"http://127.0.0.1:" + std::to_string(loopback::closedPort()) + "/", "--quiet",
                             "--workers", "1"});
        EXPECT_EQ(run.exitCode(), 2) << run.err();
        EXPECT_NE(run.out().find("could not be reached: the server refused the connection"), std::string::npos)
            << run.out();
    }
    {
        // With several workers only one is refused, so the crawl ends as if complete: the
        // program still reports the unreachable site as a failure, with the same reason.
        ProgramRun run(dir, {"http://127.0.0.1:" + std::to_string(loopback::closedPort()) + "/", "--quiet",
                             "--workers", "4"});
        EXPECT_EQ(run.exitCode(), 2) << run.err();
        EXPECT_NE(run.out().find("could not be reached: the server refused the connection"), std::string::npos)
            << run.out();
    }
}

TEST_F(VarloScanProgram, HelpGoesToStdoutWithExitZero)
{
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        ProgramRun run(dir, {option});
        EXPECT_EQ(run.exitCode(), 0);
        // rfind with position 0 can match at index 0 alone, so this asks whether the output starts
        // with the usage text. Help that was asked for goes to stdout, while the usage shown for
        // bad arguments goes to stderr.
        EXPECT_EQ(run.out().rfind("usage: varlo-scan", 0), 0u) << run.out();
        EXPECT_NE(run.out().find("--workers N"), std::string::npos);
        EXPECT_TRUE(run.err().empty()) << run.err();
    }
}

TEST_F(VarloScanProgram, TheReportPutsProblemsAndTotalsBeforeThePageList)
{
    ProgramRun run(dir, {VARLO_SAMPLE_SITE_DIR, "--quiet"});
    ASSERT_EQ(run.exitCode(), 0) << run.err();
    const std::string report = run.out();
    const auto broken = report.find("\nBroken links (");
    const auto totals = report.find("\nTotals\n");
    const auto pages = report.find("\nPages (");
    // Only the page position needs an assertion against npos. npos is the largest value, so a
    // missing "Broken links" or "Totals" already fails one of the two comparisons below, but a
    // missing "Pages" would let the second one pass.
    ASSERT_NE(pages, std::string::npos) << report;
    EXPECT_LT(broken, totals);
    EXPECT_LT(totals, pages);
    EXPECT_NE(report.find("  " + std::string("file://") + std::filesystem::canonical(VARLO_SAMPLE_SITE_DIR).string() +
                          "/missing.html  file not found\n"),
              std::string::npos)
        << report;
}

TEST_F(VarloScanProgram, AStartPageThatCannotBeFetchedEndsTheScanAsNotReached)
{
    // Short time-outs through the machine's settings, which the program reads.
    std::unique_ptr<platform::registry::Key> key;
    // The settings have to be in place before the program starts. This is an assertion because key
    // is dereferenced right after it.
    ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::LocalMachine,
                                              "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\Settings",
                                              platform::registry::Access::ReadWrite, key),
              platform::registry::Status::Ok);
    key->writeDword("InternetConnectTimeout", 500);
    key->writeDword("InternetReceiveTimeout", 500);
    loopback::SilentPeer silent;
    const std::string start = "http://127.0.0.1:" + std::to_string(silent.port()) + "/";
    // The clock starts before the program does and is read again after its exit code is known, so
    // the limit covers the whole run. It is wide enough for a slow machine.
    const auto began = std::chrono::steady_clock::now();
    ProgramRun run(dir, {start, "--quiet", "--workers", "2"});
    EXPECT_EQ(run.exitCode(), 2) << run.out() << run.err();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
    EXPECT_NE(run.out().find(": could not be reached: time-out"), std::string::npos) << run.out();
    // The reason is expected on stderr even with --quiet, as well as in the report on stdout.
    EXPECT_NE(run.err().find(start + " could not be reached: time-out"), std::string::npos) << run.err();

    // A refused connection and a certificate that is not trusted end the same way, each
    // with its own reason.
    loopback::TestCertificates certificates;
    // The certificate is self-signed, so no trusted authority vouches for it and the TLS handshake
    // is refused. The peer must live until the loop below has run, since one of the cases uses its
    // port.
    loopback::HttpPeer untrusted(loopback::HttpPeer::Tls {certificates.selfSignedCert(), certificates.selfSignedKey()});
    const struct {
        std::string start;
        const char* reason;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(loopback::closedPort()) + "/", "the server refused the connection"},
        {"https://127.0.0.1:" + std::to_string(untrusted.port()) + "/text", "the server's certificate was refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        ProgramRun failed(dir, {c.start, "--quiet"});
        EXPECT_EQ(failed.exitCode(), 2);
        EXPECT_NE(failed.out().find(std::string(": could not be reached: ") + c.reason), std::string::npos)
            << failed.out();
    }
}

TEST_F(VarloScanProgram, CredentialsInTheStartAddressAreUsedAndNeverStoredOrShown)
{
    // The password is an unusual string, so finding it in a file or in the output cannot be
    // chance.
    const std::string password = "PASSWORD-q2r7";
    testsupport::TempDir www;
    testsupport::writeFile(www / "index.html", "<html><body><a href=\"page.html\">p</a></body></html>");
    testsupport::writeFile(www / "page.html", "<html><body>page</body></html>");
    loopback::NginxPeer::Options options;
    options.root = www.path();
    // The whole site is behind the password, the linked page too. Two pages in the report
    // therefore show that the credentials were used beyond the start address.
    options.locations = {loopback::NginxPeer::basicAuth("/", "members", "alice", password)};
    loopback::NginxPeer peer(options);

    namespace fs = std::filesystem;
    // This snapshot is taken after the site and nginx are set up and before the program runs, so a
    // path that is not in it appeared during or after the start of the scan.
    std::set<fs::path> before;
    for (const auto& entry : fs::recursive_directory_iterator(environment.root()))
        before.insert(entry.path());
    const std::string start = "http://alice:" + password + "@127.0.0.1:" + std::to_string(peer.port()) + "/index.html";
    // The run is made without --quiet so that the progress lines on stderr are searched for the
    // password too.
    ProgramRun run(dir, {start});
    ASSERT_EQ(run.exitCode(), 0) << run.out() << run.err();
    EXPECT_EQ(sectionOf(run.out(), "Pages").size(), 2u) << run.out();
    EXPECT_EQ(run.out().find(password), std::string::npos) << run.out();
    EXPECT_EQ(run.err().find(password), std::string::npos) << run.err();
    EXPECT_NE(run.out().find("Scan of " + peer.url("/index.html") + ": completed"), std::string::npos) << run.out();

    // Nothing the scan left holds the password; the folders it made are private to the user,
    // and so are its files under the data, state and temporary folders. The test's own
    // files (the site, nginx's folder, the program's output) are not the scan's.
    const auto ownedByTest = [&](const fs::path& path) {
        for (const fs::path& folder : {dir.path(), www.path(), peer.folder()}) {
            if (path.string().rfind(folder.string(), 0) == 0)
                return true;
        }
        return false;
    };
    // The slash after the folder name keeps a sibling such as "database" from counting as "data".
    // It also leaves out the three folders themselves, which are checked as directories below.
    const auto privateData = [&](const fs::path& path) {
        for (const char* leaf : {"data", "state", "tmp"}) {
            if (path.string().rfind((environment.root() / leaf).string() + "/", 0) == 0)
                return true;
        }
        return false;
    };
    std::size_t made = 0;
    for (const auto& entry : fs::recursive_directory_iterator(environment.root())) {
        if (ownedByTest(entry.path()))
            continue;
        // The content check comes before the filter below, so it also covers files that were there
        // before the scan and may have been written to by it.
        if (entry.is_regular_file()) {
            EXPECT_EQ(testsupport::readFile(entry.path()).find(password), std::string::npos) << entry.path();
        }
        // What remains for the check of permissions is new directories anywhere under the root,
        // and new files under data, state or tmp.
        if (before.count(entry.path()) != 0 || (!entry.is_directory() && !privateData(entry.path())))
            continue;
        ++made;
        // The mask keeps the bits of group and others: mode 0700 leaves nothing and passes, while
        // 0750 leaves 0050 and fails.
        const auto mode = fs::status(entry.path()).permissions() & (fs::perms::group_all | fs::perms::others_all);
        EXPECT_EQ(mode, fs::perms::none) << entry.path();
    }
    // Without this the test would pass if the loop had skipped every entry.
    EXPECT_GT(made, 0u);
}

TEST_F(VarloScanProgram, CtrlCStopsTheScanAndStillReports)
{
    // With 3000 pages and a single worker, the crawl still has most of its work ahead when the
    // interrupt comes after about 20 requests.
    scantest::ServedSite served(3000);
    loopback::NginxPeer& peer = served.peer;

    ProgramRun run(dir, {peer.url("/index.html"), "--workers", "1"});
    ASSERT_TRUE(run.started());
    // Interrupt once the crawl is under way.
    const auto deadline = std::chrono::steady_clock::now() + scantest::kProgramPatience;
    while (peer.accessLog().size() < 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(peer.accessLog().size(), 20u) << "the scan did not get going";
    run.interrupt();
    EXPECT_EQ(run.exitCode(), 2) << run.err();
    const std::string report = run.out();
    EXPECT_NE(report.find(": stopped\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nTotals\n"), std::string::npos) << report;
    EXPECT_GE(sectionOf(report, "Pages").size(), 1u);
    // Fewer pages than the site has shows that the scan was cut short; at least one shows that the
    // work done before the stop is still reported.
    EXPECT_LT(sectionOf(report, "Pages").size(), served.site.facts().pages.size());
    EXPECT_NE(run.err().find("scan stopped"), std::string::npos) << run.err();
    // Progress lines come once work was done, with the broken links and the time so far; the
    // last one gives the totals at the stop.
    std::istringstream lines(run.err());
    std::vector<std::string> progress;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" files done, ") != std::string::npos)
            progress.push_back(line);
    }
    ASSERT_FALSE(progress.empty()) << run.err();
    for (const std::string& line : progress) {
        // The match is tied to the start of the line, so "10 files done" is not mistaken for "0
        // files done".
        EXPECT_NE(line.rfind("0 files done", 0), 0u) << line;
        EXPECT_NE(line.find(" elapsed"), std::string::npos) << line;
        // The loop variable is a reference into the vector, so comparing addresses singles out the
        // last element even if an earlier line has the same text.
        if (&line != &progress.back()) {
            EXPECT_NE(line.find(" broken so far, "), std::string::npos) << line;
        }
    }
    // The last line has " broken, " where the earlier ones have " broken so far, ", so neither
    // text can match in place of the other. getline has removed the newline, so the ending below
    // is compared without one.
    EXPECT_NE(progress.back().find(" broken, "), std::string::npos) << progress.back();
    EXPECT_TRUE(progress.back().ends_with(" elapsed: stopped")) << progress.back();
}

}  // namespace
