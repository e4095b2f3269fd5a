// The desktop program's unattended runs as an automation controller starts them: the program
// itself, with no display (DISPLAY unset, no Xvfb) and no session bus, the debug key in the
// test's private machine store. A scan of a loopback nginx site writes a site map that the
// site-map reader loads, the HTML report set with the site's known problems, and the exit
// code of "ratcodes"; a start-up script runs its entries in order; a failed save and the
// command lines the program cannot follow end with their reasons and failure codes.

#include "ProgramRun.h"

#include "ScanEngine.h"
#include "ScanFindings.h"
#include "SiteManager.h"
#include "SiteMapFile.h"
#include "StartupParameters.h"
#include "TSLCommandLineInfo.h"
#include "XTag.h"

#include "E2eSite.h"
#include "FixtureSite.h"
#include "HeadlessChromium.h"
#include "LoopbackPeers.h"
#include "NginxPeer.h"
#include "TestEnvironment.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using scantest::ProgramRun;
using testsupport::HeadlessChromium;

// Takes a variable out of the environment for the object's life.
class UnsetEnv {
public:
    explicit UnsetEnv(std::string name) : m_name(std::move(name))
    {
        // The value is copied before unsetenv, because the pointer from getenv need not stay valid
        // once the variable is removed.
        if (const char* value = std::getenv(m_name.c_str()))
            m_old = value;
        unsetenv(m_name.c_str());
    }
    ~UnsetEnv()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
    }
    // A copy would restore the variable a second time, perhaps after another object had changed
    // it, so copying is ruled out.
    UnsetEnv(const UnsetEnv&) = delete;
    UnsetEnv& operator=(const UnsetEnv&) = delete;

private:
    std::string m_name;
    // An optional keeps two cases apart: a variable that was set but empty comes back empty, and
    // one that was not set stays unset.
    std::optional<std::string> m_old;
};

// A scan plan as the desktop writes one: its settings and the scan parameters.
void WritePlan(const fs::path& file, const std::string& startUri)
{
    TStartupParameters params;
    params.start_URI = startUri;
    params.DeriveHomePageType();
    params.num_scanning_threads = 2;
    CXTag tree;
    tree.setHeader("<?xml version=\"1.0\" encoding=\"ISO8859-1\"?>\n");
    // The root has to exist before the elements below it, since each of those is inserted by
    // naming SPLN as its parent.
    tree.insertElementAt("SPLN", "", "", true);
    for (const char* name : {"site_map", "report_name"})
        tree.insertElementAt(name, "", "SPLN", true);
    // The plan itself asks for neither a report nor a saved map; runs that expect them name them
    // by switch or script entry.
    for (const char* name : {"do_report", "do_save_map"})
        tree.insertElementAt(name, "0", "SPLN", true);
    // A fatal assertion needs a function that returns void, and it leaves only this helper: the
    // calling test is marked failed but carries on.
    ASSERT_TRUE(params.WriteToXTag(tree, "SPLN"));
    ASSERT_TRUE(tree.SaveXTagsToFile(file.string()));
}

// What the site-map reader finds in a stored map; null when it cannot load it. The findings
// keep the loaded graph, which their addresses point into.
std::shared_ptr<const ScanFindings> LoadedFindings(const fs::path& map)
{
    // Engine, contents and findings live and die together. Members are destroyed in reverse order,
    // so the findings go first and the engine, which the loader was given, goes last.
    struct Loaded {
        CScanEngine engine;
        SiteMapContents contents;
        ScanFindings findings;
    };
    auto loaded = std::make_shared<Loaded>();
    std::string message;
    if (FAILED(LoadSiteMapFile(map.string(), &loaded->engine, loaded->contents, message))) {
        // ADD_FAILURE is used because an ASSERT cannot stand in a function that returns a value.
        // Callers must still check for null before they read the findings.
        ADD_FAILURE() << map << ": " << message;
        return nullptr;
    }
    loaded->findings = CollectScanFindings(*loaded->contents.manager);
    // The aliasing constructor: the pointer leads to the findings but shares ownership of the
    // whole Loaded, so the graph stays alive as long as a caller holds the result.
    return std::shared_ptr<const ScanFindings>(loaded, &loaded->findings);
}

// A site without a single problem.
testsupport::FixtureSiteOptions CleanSite()
{
    // Every count of planted problems is zero, so a run over this site with "-ratcodes" is
    // expected to end with 1, the answer for no problems found.
    testsupport::FixtureSiteOptions options;
    options.pages = 6;
    options.images = 2;
    options.brokenLinks = 0;
    options.brokenImages = 0;
    options.brokenAnchors = 0;
    options.orphans = 0;
    options.fillerBytes = 100;
    return options;
}

// The engine server on the private message bus that a run without a session bus starts in
// the temporary folder tmp: the varlo-crandle process whose bus address (from the bus that
// started it) lies there; 0 when there is none. Read from /proc.
pid_t EngineServerOnPrivateBus(const std::string& tmp)
{
    // Reads to the end of the stream instead of asking for a size, as files in /proc report a size
    // of zero. A file that cannot be opened, such as that of a process that has just ended or
    // belongs to another user, gives an empty string, which matches nothing below. The NUL bytes
    // between entries stay in the string and do not stop find.
    const auto read = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string id = entry.path().filename().string();
        // Process folders have names made of digits: "1234" goes on, while "self" and "meminfo"
        // are skipped.
        if (id.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (read(entry.path() / "cmdline").find("varlo-crandle") == std::string::npos)
            continue;
        // The program name alone would also match an engine server of another run on the same
        // machine; the bus address under tmp ties the process to this one.
        if (read(entry.path() / "environ").find("DBUS_STARTER_ADDRESS=unix:path=" + tmp + "/varlo-bus-") !=
            std::string::npos)
            return std::stoi(id);
    }
    return 0;
}

class UnattendedRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The debug key is what lets the program accept "-nogui". It is created afresh for each
        // test, so a test may delete it without harm to the next.
        std::unique_ptr<platform::registry::Key> key;
        ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::LocalMachine,
                                                  CTSLCommandLineInfo::kDebugKey,
                                                  platform::registry::Access::ReadWrite, key),
                  platform::registry::Status::Ok);
    }

    ProgramRun Run(const std::vector<std::string>& args) { return ProgramRun(VARLO_DESKTOP_PROGRAM, dir, args); }

    // Members are built before SetUp runs, so the key above lands in the isolated store. They are
    // destroyed in reverse order, so the three variables are put back before the environment
    // itself goes.
    testsupport::IsolatedEnvironment environment;
    UnsetEnv noDisplay{"DISPLAY"};
    UnsetEnv noWayland{"WAYLAND_DISPLAY"};
    UnsetEnv noSessionBus{"DBUS_SESSION_BUS_ADDRESS"};
    testsupport::TempDir dir;
};

TEST_F(UnattendedRun, AScanWritesTheMapAndTheReportSetAndEndsWithProblemsFound)
{
    loopback::NginxPeer peer(testsupport::e2eSite::peerOptions());
    // The plan and the report folder have a blank in their names, so each switch must keep
    // everything after its colon as one value.
    const fs::path plan = dir / "Site Plan.spln";
    WritePlan(plan, peer.url("/index.html"));
    const fs::path map = dir / "Maps" / "Site.vts";
    // The map's folder is made here, but the report folder is not: the run has to create that one
    // itself.
    fs::create_directories(map.parent_path());
    const fs::path reports = dir / "Site Reports";

    ProgramRun run = Run({"-nogui", "-scan:" + plan.string(), "-savemap:" + map.string(),
                          "-report:" + reports.string(), "-type:4", "-ratcodes"});
    // With "-ratcodes" 0 means that problems were found, not merely that the run worked; a clean
    // site would give 1 and a failed run 3.
    ASSERT_EQ(run.exitCode(), 0) << run.out() << run.err();
    EXPECT_NE(run.err().find("private message bus"), std::string::npos) << run.err();
    EXPECT_NE(run.out().find("Site map saved in " + map.string()), std::string::npos) << run.out();
    EXPECT_NE(run.out().find((reports / "summary.html").string()), std::string::npos) << run.out();

    // The map holds the site's known problems.
    const auto findings = LoadedFindings(map);
    ASSERT_TRUE(findings);
    const auto facts = testsupport::e2eSite::facts();
    EXPECT_EQ(findings->brokenLinks.size(), facts.brokenLinks.size());
    EXPECT_EQ(findings->brokenAnchors.size(), facts.brokenAnchors.size());

    // The report set shows them as a browser renders it.
    HeadlessChromium browser;
    // The skip leaves out just the rendering checks; those of the exit code, the output and the
    // map have been made by now.
    if (!browser.available())
        GTEST_SKIP() << browser.whyNot();
    std::vector<std::string> names = {"summary.html", "problems.html", "sitestats.html", "broken.html",
                                      "pgswbroken.html", "permmoved.html"};
    std::vector<std::string> urls;
    for (const std::string& name : names)
        urls.push_back(HeadlessChromium::fileUrl(reports / name));
    // The loop below relies on the views coming back in the order of the urls, as index i joins a
    // page name to its rendered text.
    const auto views = HeadlessChromium::dumpDoms(urls);
    std::map<std::string, std::string> text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(views[i].ran) << names[i] << "\n" << views[i].log;
        text[names[i]] = HeadlessChromium::textOf(views[i].output);
    }
    // Both pages must show the same four totals, which makes eight checks. Each string is a label
    // with its number right behind it, as the words stand in the rendered text.
    for (const char* page : {"summary.html", "problems.html"})
        for (const char* count : {"Broken links 3", "Broken anchors 2", "Pages with broken links 4",
                                  "Permanently moved pages 1"})
            EXPECT_NE(text[page].find(count), std::string::npos) << page << ": " << count << "\n" << text[page];
    for (const auto& link : facts.brokenLinks)
        EXPECT_NE(text["broken.html"].find(peer.url(link.to)), std::string::npos) << link.to;
}

// The bundled sample site scanned as the README shows: the summary report (the kind
// "-report:" writes when no type is given) and the HTML report set show every image and
// style sheet they name.
TEST_F(UnattendedRun, TheSampleSiteReportsLoadEveryImageAndStyleSheet)
{
    // The runs work on a copy in the test's own folder. Without the recursive option the files in
    // subfolders of the samples would be left behind.
    fs::copy(fs::path(VARLO_TEST_SOURCE_DIR) / ".." / ".." / ".." / "samples", dir / "samples",
             fs::copy_options::recursive);
    const fs::path plan = dir / "samples" / "site.spln";
    const fs::path summary = dir / "reports" / "summary.htm";
    const fs::path set = dir / "reports" / "set";
    // With no "-type:" the report value names a single file; the second run gives type 4, and
    // there the value names a folder that receives the set.
    ProgramRun first = Run({"-nogui", "-scan:" + plan.string(), "-report:" + summary.string(), "-ratcodes"});
    ASSERT_EQ(first.exitCode(), 0) << first.out() << first.err();
    ProgramRun second =
        Run({"-nogui", "-scan:" + plan.string(), "-report:" + set.string(), "-type:4", "-ratcodes"});
    ASSERT_EQ(second.exitCode(), 0) << second.out() << second.err();

    HeadlessChromium browser;
    if (!browser.available())
        GTEST_SKIP() << browser.whyNot();
    for (const fs::path& page : {summary, set / "summary.html", set / "problems.html", set / "broken.html"}) {
        const auto loads = browser.failedLoads(page);
        ASSERT_TRUE(loads.ran) << page << "\n" << loads.log;
        // Comparing with an empty list instead of calling empty() makes a failure print the names
        // of the files that did not load.
        EXPECT_EQ(loads.failed, std::vector<std::string> {}) << page;
    }
    const fs::path artifacts = VARLO_TEST_ARTIFACT_DIR;
    fs::create_directories(artifacts);
    // The pictures are checked for having been taken, not for what they show.
    EXPECT_TRUE(browser.screenshot(HeadlessChromium::fileUrl(summary), artifacts / "sample-summary.png", 1200, 1600).ran);
    EXPECT_TRUE(
        browser.screenshot(HeadlessChromium::fileUrl(set / "summary.html"), artifacts / "sample-report-set.png", 1200, 1000)
            .ran);
}

TEST_F(UnattendedRun, AnEngineServerKilledMidScanEndsTheRunWithItsReason)
{
    // A page whose answer never ends keeps the scan running until the engine is killed.
    loopback::HttpPeer server([](httplib::Server& http, loopback::HttpPeer& peer) {
        http.Get("/index.html", [](const httplib::Request&, httplib::Response& res) {
            // The start page answers at once and links to the slow one, so the scan gets past its
            // start and then hangs on a page it found itself.
            res.set_content("<html><body><a href=\"slow.html\">slow</a></body></html>\n", "text/html");
        });
        http.Get("/slow.html", [&peer](const httplib::Request& request, httplib::Response& res) {
            // The request must be recorded by hand, because the wait further down watches
            // hits("/slow.html") to learn that the scan has reached this page.
            peer.record(request);
            res.set_chunked_content_provider("text/html", [&peer](std::size_t, httplib::DataSink& sink) {
                // Returning false ends the transfer. Without this way out the handler would keep
                // writing and the peer could not finish when the test is over.
                if (peer.stopping())
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                // A few bytes every 100 ms keep the connection from falling silent, and a chunked
                // answer announces no length, so the client cannot tell that the page will not
                // end.
                return sink.write("<p>", 3);
            });
        });
    });
    const fs::path plan = dir / "slow.spln";
    WritePlan(plan, "http://127.0.0.1:" + std::to_string(server.port()) + "/index.html");
    const fs::path map = dir / "slow.vts";
    ProgramRun run = Run({"-nogui", "-scan:" + plan.string(), "-savemap:" + map.string(), "-ratcodes"});
    ASSERT_TRUE(run.started());
    const auto patience = std::chrono::steady_clock::now() + scantest::kProgramPatience;
    // Three things end this wait: the page was asked for, the program stopped, or the time ran
    // out. The assertion after it lets only the first pass.
    while (server.hits("/slow.html") == 0 && run.running() && std::chrono::steady_clock::now() < patience)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GT(server.hits("/slow.html"), 0u) << run.out() << run.err();
    // The search needs the temporary folder that the program uses too, since its private bus puts
    // its address there.
    const char* tmp = std::getenv("TMPDIR");
    ASSERT_NE(tmp, nullptr);
    const pid_t engine = EngineServerOnPrivateBus(tmp);
    // This has to come before the kill: a process id of 0 would send SIGKILL to the test's own
    // process group.
    ASSERT_GT(engine, 0) << "no engine server on the run's bus";
    ASSERT_EQ(::kill(engine, SIGKILL), 0);

    // The run waited for the scan's end without end; now it fails and says why.
    EXPECT_EQ(run.exitCode(), 3) << run.out() << run.err();
    EXPECT_NE(run.out().find("The engine server ended during the scan"), std::string::npos) << run.out();
    // A scan that was cut short must not leave a map behind that looks like a finished one.
    EXPECT_FALSE(fs::exists(map));
}

TEST_F(UnattendedRun, ACleanSiteEndsWithNoProblems)
{
    const testsupport::FixtureSite site(CleanSite());
    site.write(dir / "www");
    loopback::NginxPeer::Options options;
    options.root = dir / "www";
    loopback::NginxPeer peer(options);
    const fs::path plan = dir / "clean.spln";
    WritePlan(plan, peer.url("/index.html"));

    ProgramRun run = Run({"-nogui", "-scan:" + plan.string(), "-savemap:" + (dir / "clean.vts").string(), "-ratcodes"});
    // Here 1 is the good answer, no problems found; a run that failed would give 3.
    EXPECT_EQ(run.exitCode(), 1) << run.out() << run.err();
    const auto findings = LoadedFindings(dir / "clean.vts");
    ASSERT_TRUE(findings);
    EXPECT_TRUE(findings->brokenLinks.empty());
    // The page count shows that the site was really crawled, as an empty map would have no broken
    // links either.
    EXPECT_EQ(findings->pages.size(), site.facts().pageCount());
}

TEST_F(UnattendedRun, AScriptRunsItsEntriesInOrderAndReportsEach)
{
    loopback::NginxPeer problems(testsupport::e2eSite::peerOptions());
    const testsupport::FixtureSite site(CleanSite());
    site.write(dir / "www");
    loopback::NginxPeer::Options options;
    options.root = dir / "www";
    loopback::NginxPeer clean(options);
    // A port nobody listens on: the stopped peer's.
    std::string unreachable;
    {
        // This peer starts while the other two still hold their ports, so its port differs from
        // theirs. It stops at the closing brace, and only the address is kept.
        loopback::NginxPeer gone(options);
        unreachable = gone.url("/index.html");
    }

    // The order matters: the unreachable site stands in the middle, so the third entry shows that
    // the script goes on after it, and the clean site comes last, so the exit code differs from
    // the 0 that the first site alone would give.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"first", problems.url("/index.html")}, {"second", unreachable}, {"third", clean.url("/index.html")}};
    std::string script = "<vtslight_script showreport=\"0\">";
    for (const auto& [name, start] : entries) {
        WritePlan(dir / (name + ".spln"), start);
        // Each entry names its own plan, map and summary file, all built from the entry's name, so
        // the checks below can tell the results apart.
        script += "<vtslight_script_entry><spln>" + (dir / (name + ".spln")).string() + "</spln><map>" +
                  (dir / (name + ".vts")).string() + "</map><report type=\"2\">" +
                  (dir / (name + "-summary.htm")).string() + "</report></vtslight_script_entry>";
    }
    script += "</vtslight_script>";
    testsupport::writeFile(dir / "script.xml", script);

    ProgramRun run = Run({"-nogui", "-script:" + (dir / "script.xml").string(), "-ratcodes"});
    // The last entry's site has no problems.
    EXPECT_EQ(run.exitCode(), 1) << run.out() << run.err();
    const std::string out = run.out();
    std::size_t previous = 0;
    for (const auto& [name, start] : entries) {
        SCOPED_TRACE(name);
        // Looks for the first place where this map is reported. Each position must lie beyond the
        // one before; as previous starts at 0, the first must also have some output ahead of it.
        const std::size_t saved = out.find("Site map saved in " + (dir / (name + ".vts")).string());
        ASSERT_NE(saved, std::string::npos) << out;
        EXPECT_GT(saved, previous) << "entries out of order\n" << out;
        previous = saved;
        EXPECT_TRUE(fs::exists(dir / (name + "-summary.htm")));
        // This holds for the unreachable entry as well: its map is still written and can be
        // loaded, and the start address that failed is recorded in it.
        EXPECT_TRUE(LoadedFindings(dir / (name + ".vts")));
    }
    const auto first = LoadedFindings(dir / "first.vts");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->brokenLinks.size(), testsupport::e2eSite::facts().brokenLinks.size());
    const auto second = LoadedFindings(dir / "second.vts");
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->unreachableStart.empty());
}

TEST_F(UnattendedRun, APasswordInTheStartAddressIsNeitherStoredNorShown)
{
    loopback::NginxPeer peer(testsupport::e2eSite::peerOptions());
    const std::string secret = "Xq7-start-secret";
    std::string start = peer.url("/index.html");
    start.insert(start.find("//") + 2, "varlo-user:" + secret + "@");
    const fs::path plan = dir / "site.spln";
    WritePlan(plan, start);
    const fs::path map = dir / "site.vts";
    const fs::path reports = dir / "reports";

    ProgramRun run = Run({"-nogui", "-scan:" + plan.string(), "-savemap:" + map.string(),
                          "-report:" + reports.string(), "-type:4", "-ratcodes"});
    ASSERT_EQ(run.exitCode(), 0) << run.out() << run.err();
    // Both streams are searched, so the password may appear neither in the status lines nor in an
    // error message.
    EXPECT_EQ((run.out() + run.err()).find(secret), std::string::npos);
    // The map keeps the credentials in its realm list, where the password is encrypted.
    const std::string stored = testsupport::readFile(map);
    EXPECT_EQ(stored.find(secret), std::string::npos);
    // With the colon the name would be part of an address that still carries its password; the
    // bare name must be there, which shows that the credentials were kept and not just dropped.
    EXPECT_EQ(stored.find("varlo-user:"), std::string::npos);
    EXPECT_NE(stored.find("varlo-user"), std::string::npos);
    const auto findings = LoadedFindings(map);
    ASSERT_TRUE(findings);
    EXPECT_EQ(findings->brokenLinks.size(), testsupport::e2eSite::facts().brokenLinks.size());
    int pages = 0;
    for (const auto& entry : fs::recursive_directory_iterator(reports)) {
        if (!entry.is_regular_file())
            continue;
        // Every regular file of the report folder is counted, whatever its kind. Without the count
        // a run that wrote no report would pass, since the loop would have nothing to check.
        ++pages;
        const std::string text = testsupport::readFile(entry.path());
        EXPECT_EQ(text.find(secret), std::string::npos) << entry.path();
        EXPECT_EQ(text.find("varlo-user:"), std::string::npos) << entry.path();
    }
    EXPECT_GT(pages, 0);
}

TEST_F(UnattendedRun, AFailedSaveIsAnErrorTheReportStillFollowsAndTheRunFails)
{
    loopback::NginxPeer peer(testsupport::e2eSite::peerOptions());
    const fs::path plan = dir / "site.spln";
    WritePlan(plan, peer.url("/index.html"));
    const fs::path reports = dir / "reports";

    // A file stands where the map's folder would be.
    testsupport::writeFile(dir / "not a folder", "x");

    ProgramRun run = Run({"-nogui", "-scan:" + plan.string(), "-savemap:" + (dir / "not a folder" / "site.vts").string(),
                          "-report:" + reports.string(), "-type:4", "-ratcodes"});
    // The failure wins over the result of the scan: this site has problems, so "-ratcodes" would
    // otherwise have given 0.
    EXPECT_EQ(run.exitCode(), 3) << run.out() << run.err();
    EXPECT_NE(run.out().find("Failed to save site map."), std::string::npos) << run.out();
    EXPECT_EQ(testsupport::readFile(dir / "not a folder"), "x");
    EXPECT_TRUE(fs::exists(reports / "summary.html"));
}

TEST_F(UnattendedRun, CommandLinesTheProgramCannotFollowEndWithTheirReason)
{
    // Both elements are left open, so the file exists and can be read but its XML breaks off.
    testsupport::writeFile(dir / "bad script.xml", "<vtslight_script><vtslight_script_entry>");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string reason;
    };
    // Exit code 2 stands for a command line that is refused as written, 3 for one that was
    // understood but whose work failed, and 0 for the help text. "/x.spln" need not exist, because
    // the unknown switch is expected to be reported before any plan is opened.
    const std::vector<Case> cases = {
        {{"-nogui", "-scan:/x.spln", "-bogus"}, 2, "unknown switch -bogus"},
        {{"-nogui", "-scan:"}, 2, "the switch -scan: needs a value"},
        {{"-nogui", "-scan:" + (dir / "Missing.spln").string()}, 3,
         "the scan plan " + (dir / "Missing.spln").string() + " could not be opened"},
        {{"-nogui", "-script:" + (dir / "bad script.xml").string()}, 3, "Invalid Script: "},
        {{"-?"}, 0, "-script:FILE.xml"},
    };
    for (const Case& row : cases) {
        ProgramRun run = Run(row.args);
        EXPECT_EQ(run.exitCode(), row.exitCode) << row.args.back() << "\n" << run.out() << run.err();
        // The streams are joined because the reason may be on either one.
        EXPECT_NE((run.out() + run.err()).find(row.reason), std::string::npos)
            << row.args.back() << "\n" << run.out() << run.err();
    }

    // Without the debug key "-nogui" is refused, never dropped for a window without a display.
    ASSERT_EQ(platform::registry::Key::deleteTree(platform::registry::Root::LocalMachine,
                                                  CTSLCommandLineInfo::kDebugKey),
              platform::registry::Status::Ok);
    // This run comes after the table because the rows above need the key that has just been
    // deleted.
    ProgramRun refused = Run({"-nogui", "-scan:/x.spln"});
    EXPECT_EQ(refused.exitCode(), 2);
    EXPECT_NE(refused.err().find("the switch -nogui needs the debug key"), std::string::npos) << refused.err();
}

}  // namespace
