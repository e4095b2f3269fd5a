// The engine object's scan control without the bus: parameters set piece by piece, as XML
// and as an archive; what a start checks and clamps; continuing a stopped scan; the
// duration text; the smart rescan; no password in the trace.

#include "Crandle.h"
#include "EngineTestSupport.h"
#include "ScanDuration.h"
#include "SlowSite.h"

#include "EventCodes.h"
#include "TestEnvironment.h"
#include "VarloRunTime.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace {

using namespace std::chrono_literals;
using enginetest::EventRecorder;
using Clock = std::chrono::steady_clock;

// Polls the status until it is one of the wanted ones; the last status seen.
int WaitForStatus(CCrandle& engine, std::initializer_list<int> wanted, std::chrono::seconds limit = 60s)
{
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    const auto deadline = Clock::now() + limit;
    int status = -1;
    while (Clock::now() < deadline) {
        // A failed call does not end the wait, so callers may start polling before the engine has
        // a status to give.
        if (engine.GetScanStatus(status) == S_OK && std::find(wanted.begin(), wanted.end(), status) != wanted.end())
            return status;
        std::this_thread::sleep_for(5ms);
    }
    // On a timeout the caller's assertion prints the status the engine was stuck in, or -1 if none
    // was ever written.
    return status;
}

// Reads the engine's current parameters back through their XML text, so a test compares what the
// engine holds and not what it was given.
TStartupParameters PlansOf(CCrandle& engine)
{
    std::string text;
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one.
    EXPECT_EQ(engine.GetScanPlans(text), S_OK);
    TStartupParameters params;
    params.ParseXml(text);
    return params;
}

// Every test gets a fresh environment and site folder. The environment is declared first, so it is
// built before the folder and outlives it.
class EngineScanControl : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir siteDir;
};

// The cases sit on both sides of each limit: 0 and 10 are just outside and become 4, as does -3,
// while 1 and 9 are the outermost counts that are kept.
TEST_F(EngineScanControl, ThreadCountsOutsideOneToNineStartWithFour)
{
    enginetest::WriteSite(siteDir.path(), 3);
    const std::vector<std::pair<int, int>> cases = {{0, 4}, {10, 4}, {-3, 4}, {1, 1}, {9, 9}};
    for (const auto& [given, expected] : cases) {
        // A new engine for each case keeps a thread count from carrying over to the next.
        CCrandle engine;
        ASSERT_EQ(engine.StartScan(enginetest::LocalScanPlans(siteDir.path(), given)), S_OK) << given;
        CCrandle::ScanBasics basics;
        ASSERT_EQ(engine.GetScanBasics(basics), S_OK);
        EXPECT_EQ(basics.threads, expected) << given;
        // The record the site manager reads holds the same number.
        EXPECT_EQ(PlansOf(engine).num_scanning_threads, expected) << given;
        // The scan runs to its end before the engine goes out of scope and the next case scans the
        // same folder.
        EXPECT_EQ(WaitForStatus(engine, {3}), 3) << given;
    }
}

// The message can be checked only in the log file, so the test sets up logging in the registry,
// starts the runtime, lets the start fail, stops the runtime and then reads the file.
TEST_F(EngineScanControl, ALocalStartFolderThatIsMissingIsReportedWithTheWholeSiteString)
{
    const auto log = environment.root() / "trace.log";
    {
        std::unique_ptr<platform::registry::Key> key;
        // This is the key given to StartRuntime below, in lower case and with the runtime subkey
        // added. The values must be in place before the runtime starts, and the test relies on
        // both spellings naming the same key.
        ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::LocalMachine,
                                                  "software\\varlo software inc.\\scancontroltest\\runtime",
                                                  platform::registry::Access::ReadWrite, key),
                  platform::registry::Status::Ok);
        key->writeString("RunTimeReportType", "error");
        key->writeString("RunTimeOutput", "logfile");
        key->writeString("RunTimeLogFile", log.string());
    }
    ASSERT_TRUE(StartRuntime("Software\\Varlo Software Inc.\\ScanControlTest", "server", nullptr));
    const std::string missing = "file://" + (siteDir.path() / "missing" / "index.html").string();
    {
        CCrandle engine;
        TStartupParameters params;
        params.start_URI = missing;
        params.site_root = "file://" + (siteDir.path() / "missing").string();
        params.home_page_type = TStartupParameters::kLocalSite;
        std::string text;
        params.WriteXml(text);
        // A missing folder is found during the call itself: the caller gets E_FAIL at once, and
        // the connect-failed flag is set as well.
        EXPECT_EQ(engine.StartScan(text), E_FAIL);
        int failed = 0;
        engine.get_connect_failed(failed);
        EXPECT_EQ(failed, 1);
        int status = 0;
        EXPECT_EQ(engine.GetScanStatus(status), E_FAIL) << "the engine keeps no site manager";

        // The same address as a web site's start is never looked up as a path.
        CCrandle::ScanBasics basics;
        engine.GetScanBasics(basics);
        // Only the page type changes; the missing file address stays in the record from the failed
        // start, so the type alone decides whether the folder is looked up.
        basics.homePageType = TStartupParameters::kHttpSite;
        engine.SetScanBasics(basics);
        // Without a text the start uses the parameters the engine already holds. S_OK means that
        // the start was accepted, not that the address could be opened.
        EXPECT_EQ(engine.StartScan(), S_OK);
        // The outcome is left unchecked; the wait just gives the start time to end before the
        // engine is destroyed.
        WaitForStatus(engine, {0, 3, 5}, 10s);
    }
    // The engine's scope has closed by now, so its last messages are in the log before the runtime
    // stops and the file is read.
    StopRuntime();
    const std::string trace = testsupport::readFile(log);
    EXPECT_NE(trace.find("Local scan failed to start:\nFile " + missing + "\n\nNot found!"), std::string::npos)
        << trace;
}

// The same site is started by the path of its page, by its folder with a trailing slash and by its
// file address. All three must end with the same site root and the same file count.
TEST_F(EngineScanControl, ALocalStartNamedByItsPathScansAsItsFileAddress)
{
    enginetest::WriteSite(siteDir.path(), 3);
    const std::string folder = siteDir.path().string();
    const std::vector<std::string> starts = {folder + "/index.html", folder + "/", "file://" + folder + "/index.html"};
    // Zero means no count has been taken yet: the first start sets the number the other two must
    // match.
    std::uint32_t filesFound = 0;
    for (const std::string& start : starts) {
        SCOPED_TRACE(start);
        TStartupParameters params;
        params.start_URI = start;
        // The page type is derived from the address, so a plain path without a scheme has to be
        // recognized as a local site.
        params.DeriveHomePageType();
        ASSERT_EQ(params.home_page_type, TStartupParameters::kLocalSite);
        std::string text;
        params.WriteXml(text);
        CCrandle engine;
        ASSERT_EQ(engine.StartScan(text), S_OK);
        // Status 0 ends the wait too, so a scan that reports it fails here at once and not after
        // the sixty seconds.
        ASSERT_EQ(WaitForStatus(engine, {0, 3}), 3);
        const TStartupParameters plans = PlansOf(engine);
        EXPECT_EQ(plans.start_URI, start.starts_with("file://") ? start : "file://" + start);
        // The root is the folder with its trailing slash, whether or not the start named
        // index.html.
        EXPECT_EQ(plans.site_root, "file://" + folder + "/");
        int stage = 0;
        std::uint32_t done = 0, left = 0;
        ASSERT_EQ(engine.GetScanInfo(stage, done, left), S_OK);
        // Every form of the start finds the same files.
        if (filesFound == 0)
            filesFound = done;
        EXPECT_GT(done, 3u);
        EXPECT_EQ(done, filesFound);
        EXPECT_EQ(left, 0u);
    }
}

// The text breaks off inside start_URI. The call still succeeds, but nothing of the half-read
// address may reach the parameters, or the comparison of the plans would fail.
TEST_F(EngineScanControl, MalformedXmlStartsWithTheDefaultParameters)
{
    CCrandle engine;
    auto sink = std::make_shared<EventRecorder>();
    // The sink is attached and subscribed before the start, since the failure event could
    // otherwise be sent before anyone listens.
    engine.Advise(sink);
    engine.SetSubscribeList(1, 2, {EVENT_START_FAILED, EVENT_SCAN_STARTED});
    EXPECT_EQ(engine.StartScan("<scan_parameters><start_URI>http://x"), S_OK);
    std::string plans;
    ASSERT_EQ(engine.GetScanPlans(plans), S_OK);
    // The defaults of the XML record, as the parameter record gives them back.
    TStartupParameters expected;
    CStartupParms record;
    // The defaults go through the record and back, so whatever that trip changes is changed in the
    // expected text as well.
    record.ImportFromStartupParameters(expected);
    record.ExportToStartupParameters(expected);
    std::string expectedText;
    expected.WriteXml(expectedText);
    EXPECT_EQ(plans, expectedText);
    // Without a start address the site cannot be opened: event 2.
    EXPECT_TRUE(sink->waitForMessage(MessageOfEvent(EVENT_START_FAILED), 30s));
}

// One engine is filled through every setter, read back as XML, carried to a second engine as an
// archive and at last changed by a partial XML text. The steps build on each other, so values set
// early are still expected near the end.
TEST_F(EngineScanControl, ParametersSetPieceByPieceReachTheScanAndTheListsRefuseOtherTypes)
{
    CCrandle engine;
    // The seven numbers all differ, so two fields swapped on the way in or out would show in the
    // comparison.
    const CCrandle::ScanBasics basics{2, "file:///s/index.html", "index.html", "file:///s", "http://w/", 3, 1, 0,
                                      7, 42, 5};
    ASSERT_EQ(engine.SetScanBasics(basics), S_OK);
    CCrandle::ScanBasics back;
    ASSERT_EQ(engine.GetScanBasics(back), S_OK);
    EXPECT_EQ(back.siteString, basics.siteString);
    EXPECT_EQ(back.defaultPage, basics.defaultPage);
    EXPECT_EQ(back.internetRoot, basics.internetRoot);
    EXPECT_EQ(std::tie(back.homePageType, back.agent, back.caseSensitive, back.slashSensitive, back.scanLevel,
                       back.taskId, back.threads),
              std::tie(basics.homePageType, basics.agent, basics.caseSensitive, basics.slashSensitive,
                       basics.scanLevel, basics.taskId, basics.threads));

    const std::vector<std::string> excludes{"/private/", "/tmp/"};
    EXPECT_EQ(engine.put_ExcludeList(&excludes), S_OK);
    // A null list stands for a value of the wrong type. It is refused and leaves the two entries
    // set before in place, as the plans show below.
    EXPECT_EQ(engine.put_ExcludeList(nullptr), E_INVALIDARG);
    const std::vector<std::string> more{"/old/"};
    // A second list is added to the first and does not replace it: two entries and then one give
    // the three expected below.
    EXPECT_EQ(engine.put_ExcludeList(&more), S_OK);
    const std::vector<std::string> servers{"mirror.example"};
    EXPECT_EQ(engine.put_ServerList(&servers), S_OK);
    EXPECT_EQ(engine.put_ServerList(nullptr), E_INVALIDARG);
    const std::vector<std::string> extensions{"xhtml"};
    EXPECT_EQ(engine.put_HTMLExtentions(nullptr), E_INVALIDARG);
    EXPECT_EQ(engine.put_HTMLExtentions(&extensions), S_OK);
    // A realm is split at its first two commas and the rest is the password, so
    // "Members,ann,pa,ss,word" gives the password "pa,ss,word". A trailing comma gives an empty
    // password, and a text without commas is just a realm name.
    const std::vector<std::string> realms{"Members,ann,pa,ss,word", "Staff,bob,", "Bare"};
    EXPECT_EQ(engine.put_Realms(&realms), S_OK);
    EXPECT_EQ(engine.put_Realms(nullptr), E_INVALIDARG);
    EXPECT_EQ(engine.put_Proxy("proxy:3128", "localhost", "pat", "p,w"), S_OK);

    const TStartupParameters plans = PlansOf(engine);
    EXPECT_EQ(plans.exclude_paths, (std::vector<std::string>{"/private/", "/tmp/", "/old/"}));
    EXPECT_EQ(plans.server_names, servers);
    EXPECT_EQ(plans.HTML_extensions, extensions);
    ASSERT_EQ(plans.realms.size(), 3u);
    EXPECT_EQ(plans.realms[0].realm_name, "Members");
    EXPECT_EQ(plans.realms[0].user_name, "ann");
    EXPECT_EQ(plans.realms[0].password, "pa,ss,word");
    EXPECT_EQ(plans.realms[1].user_name, "bob");
    EXPECT_EQ(plans.realms[1].password, "");
    EXPECT_EQ(plans.realms[2].realm_name, "Bare");
    EXPECT_EQ(plans.proxy_password, "p,w");
    // The proxy is kept in two places, the plans and the engine's proxy settings, and both must
    // hold the new values.
    EXPECT_EQ(engine.proxy_settings().m_sProxyAddress, "proxy:3128");
    EXPECT_EQ(engine.proxy_settings().m_sProxyPassword, "p,w");

    // The archive carries the record to another engine; bytes that are no archive are refused.
    std::vector<std::uint8_t> archived;
    ASSERT_EQ(engine.GetStartupParams(archived), S_OK);
    ASSERT_FALSE(archived.empty());
    CCrandle other;
    EXPECT_EQ(other.SetStartupParams(archived), S_OK);
    std::vector<std::uint8_t> again;
    ASSERT_EQ(other.GetStartupParams(again), S_OK);
    // The bytes are compared, not the fields, so writing the same record twice has to give the
    // same archive.
    EXPECT_EQ(again, archived);
    EXPECT_EQ(other.SetStartupParams({1, 2, 3}), E_FAIL);
    EXPECT_EQ(other.SetStartupParams({}), E_FAIL);

    // XML over the current record changes only what it names; an empty text is refused.
    EXPECT_EQ(engine.SetXScanSettings(""), E_FAIL);
    // The level goes from 7 to 3 while the site string set at the top stays, which shows that the
    // XML is merged into the record.
    EXPECT_EQ(engine.SetXScanSettings("<scan_parameters><level_limit>3</level_limit></scan_parameters>"), S_OK);
    ASSERT_EQ(engine.GetScanBasics(back), S_OK);
    EXPECT_EQ(back.scanLevel, 3);
    EXPECT_EQ(back.siteString, basics.siteString);
    EXPECT_EQ(engine.ProcessActiveEntries(""), E_FAIL);
}

// The test stops a scan halfway, continues it to the end and then asks for more. S_FALSE means
// there was nothing to do, while E_FAIL means the call was refused.
TEST_F(EngineScanControl, AStoppedScanContinuesWithItsGraphAndAFinishedOneHasNothingLeft)
{
    // With one thread the forty pages take about ten seconds, so a stop some 300 ms after the
    // start finds most of them unchecked.
    enginetest::SlowSite site(40, "400k");  // a quarter second a page
    CCrandle engine;
    auto sink = std::make_shared<EventRecorder>();
    engine.Advise(sink);
    engine.SetSubscribeList(1, 2, {EVENT_SCAN_STARTED, EVENT_SCAN_COMPLETE});
    ASSERT_EQ(engine.StartScan(site.plans(1)), S_OK);
    ASSERT_TRUE(sink->waitForMessage(MessageOfEvent(EVENT_SCAN_STARTED), 60s));
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(engine.StopScan(), S_OK);
    ASSERT_EQ(WaitForStatus(engine, {5}), 5);
    int unverified = 0;
    ASSERT_EQ(engine.CanContinueScan(unverified), S_OK);
    // Without pages left over, the continue below would have nothing to do and the rest of the
    // test would prove nothing.
    ASSERT_GT(unverified, 0) << "the stop came after the whole site was checked";

    ASSERT_EQ(engine.DoContinueScan(), S_OK);
    // From the call on the start counts as under way: a second continue is refused.
    EXPECT_EQ(engine.DoContinueScan(), E_FAIL);
    EXPECT_EQ(engine.ContinueScan(), E_FAIL);
    EXPECT_EQ(WaitForStatus(engine, {3}, 120s), 3);
    ASSERT_EQ(engine.CanContinueScan(unverified), S_OK);
    EXPECT_EQ(unverified, 0);
    int queued = -1;
    // The queue and the unverified count are separate figures, and both have to be zero at the end
    // of a full scan.
    ASSERT_EQ(engine.NumUnknownLinksLeft(queued), S_OK);
    EXPECT_EQ(queued, 0);
    EXPECT_EQ(engine.DoContinueScan(), S_FALSE);
    EXPECT_EQ(engine.ContinueScan(), S_FALSE);
    // Continued, not restarted: one start for each of the two runs, one completion.
    engine.subscriber_connections()->WaitForDelivery(10s);
    // The counting starts only after the wait for delivery, because an event may reach the sink
    // later than the status change it belongs to.
    int starts = 0;
    int completions = 0;
    for (const auto& event : sink->events()) {
        starts += event.message == MessageOfEvent(EVENT_SCAN_STARTED);
        completions += event.message == MessageOfEvent(EVENT_SCAN_COMPLETE);
    }
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(completions, 1);
    std::string duration;
    EXPECT_EQ(engine.GetScanDuration(duration), S_OK);
    // Eight characters are HH:MM:SS, which holds for any scan shorter than a hundred hours.
    EXPECT_EQ(duration.size(), 8u) << duration;
}

// The scan is stopped, continued and cancelled during preparation, then continued again. The
// unverified count before and after the cancel shows that the graph was not touched.
TEST_F(EngineScanControl, ACancelDuringAContinuedStartKeepsTheStoppedScanAndTheNextContinueFinishesIt)
{
    // robots.txt comes slowly, so that every start spends seconds reading it: a cancel sent
    // right after a continue reaches the start while it prepares.
    std::string robots = "User-agent: *\nDisallow: /nowhere/\n";
    // The padding is comment lines, so the rules stay the same. At 2k a second the 16000 bytes
    // take nearly eight seconds to arrive.
    while (robots.size() < 16000)
        robots += "# a line of the robots file, which is read slowly\n";
    enginetest::SlowSite site(
        40, "2m", {{"= /robots.txt", {"limit_rate 2k", "default_type text/plain", "alias {folder}/robots.txt"},
                    {{"robots.txt", robots}}}});
    CCrandle engine;
    auto sink = std::make_shared<EventRecorder>();
    engine.Advise(sink);
    engine.SetSubscribeList(1, 3, {EVENT_SCAN_STARTED, EVENT_START_CANCELLED, EVENT_SCAN_COMPLETE});
    ASSERT_EQ(engine.StartScan(site.plans(1)), S_OK);
    // The first start reads the slow robots.txt as well, hence the longer limit.
    ASSERT_TRUE(sink->waitForMessage(MessageOfEvent(EVENT_SCAN_STARTED), 120s));
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(engine.StopScan(), S_OK);
    ASSERT_EQ(WaitForStatus(engine, {5}), 5);
    int stoppedWith = 0;
    ASSERT_EQ(engine.CanContinueScan(stoppedWith), S_OK);
    ASSERT_GT(stoppedWith, 0) << "the stop came after the whole site was checked";

    // The cancelled continue ends its start and leaves the stopped scan as it was.
    ASSERT_EQ(engine.DoContinueScan(), S_OK);
    ASSERT_EQ(engine.StopScanInitialization(), S_OK);
    // The event is awaited before the status, because a 5 read too early could be the one left
    // from the stop.
    ASSERT_TRUE(sink->waitForMessage(MessageOfEvent(EVENT_START_CANCELLED), 60s));
    ASSERT_EQ(WaitForStatus(engine, {5}), 5);
    int unverified = 0;
    ASSERT_EQ(engine.CanContinueScan(unverified), S_OK);
    // An equal count means the cancelled continue neither checked a page nor dropped one.
    EXPECT_EQ(unverified, stoppedWith);

    // The cancel belonged to that start: the next continue runs the scan to its end.
    ASSERT_EQ(engine.DoContinueScan(), S_OK);
    EXPECT_EQ(WaitForStatus(engine, {3}, 120s), 3);
    ASSERT_EQ(engine.CanContinueScan(unverified), S_OK);
    EXPECT_EQ(unverified, 0);
    engine.subscriber_connections()->WaitForDelivery(10s);
    // Indexing the map gives 0 for an event that was not heard, so a missing one fails the
    // comparison below without a special case.
    std::map<std::uint32_t, int> heard;
    for (const auto& event : sink->events())
        ++heard[event.message];
    // Two starts are the first run and the last continue; the cancelled one must not be announced
    // as started.
    EXPECT_EQ(heard[MessageOfEvent(EVENT_SCAN_STARTED)], 2);
    EXPECT_EQ(heard[MessageOfEvent(EVENT_START_CANCELLED)], 1);
    EXPECT_EQ(heard[MessageOfEvent(EVENT_SCAN_COMPLETE)], 1);
}

// The rescan is tried in three states of one engine: before any scan, after a finished one, and
// after a failed start has taken the site manager away.
TEST_F(EngineScanControl, SmartRescanOfAFinishedScanCountsItsFilesAndTheWindowMinusOneAborts)
{
    enginetest::WriteSite(siteDir.path(), 40);
    CCrandle engine;
    EXPECT_EQ(engine.DoSmartRescan(-1), E_ABORT);
    // An aborted call must not leave the engine marked as rescanning.
    EXPECT_FALSE(engine.smart_rescan_started());
    ASSERT_EQ(engine.StartScan(enginetest::LocalScanPlans(siteDir.path(), 2)), S_OK);
    ASSERT_EQ(WaitForStatus(engine, {3}), 3);
    auto sink = std::make_shared<EventRecorder>();
    engine.Advise(sink);
    EXPECT_EQ(engine.DoSmartRescan(-1), E_ABORT);
    // The call returns while the rescan is still counting, so its progress is polled below.
    EXPECT_EQ(engine.DoSmartRescan(5), S_OK);
    EXPECT_TRUE(engine.smart_rescan_started());
    int done = 0;
    int left = -1;
    const auto deadline = Clock::now() + 60s;
    while (Clock::now() < deadline) {
        ASSERT_EQ(engine.GetSmartRescanProperties(done, left), S_OK);
        // Nothing left is not enough to stop on, since that can also be true before the first file
        // is counted; at least one file must be done.
        if (done > 0 && left <= 0)
            break;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_GT(done, 0);
    EXPECT_LE(left, 0);
    // The rescan of a local folder is no HTTP rescan, so there is nothing to stop, and that is not
    // an error.
    EXPECT_EQ(engine.StopHTTPSmartRescan(), S_FALSE);

    // Without a site manager (a failed local start) every call fails cleanly.
    EXPECT_EQ(engine.StartScan(enginetest::LocalScanPlans(siteDir.path() / "missing")), E_FAIL);
    // Here the rescan answers E_ABORT even with a window it accepted before, unlike the calls that
    // follow, which answer E_FAIL.
    EXPECT_EQ(engine.DoSmartRescan(5), E_ABORT);
    EXPECT_EQ(engine.GetSmartRescanProperties(done, left), E_FAIL);
    EXPECT_EQ(engine.StopHTTPSmartRescan(), E_FAIL);
    EXPECT_EQ(engine.DoContinueScan(), E_FAIL);
    EXPECT_EQ(engine.ContinueScan(), E_FAIL);
    int count = 0;
    EXPECT_EQ(engine.CanContinueScan(count), E_FAIL);
    EXPECT_EQ(engine.NumUnknownLinksLeft(count), E_FAIL);
    std::string duration;
    EXPECT_EQ(engine.GetScanDuration(duration), E_FAIL);
    EXPECT_EQ(engine.ProcessActiveEntries("<scan_parameters/>"), E_FAIL);
}

// The passwords are sent through the setters, the XML, the archive, a start and the active entries
// while everything is traced, and the log is searched for them afterwards.
TEST_F(EngineScanControl, ProxyAndRealmPasswordsNeverReachTheTrace)
{
    const auto log = environment.root() / "trace.log";
    {
        std::unique_ptr<platform::registry::Key> key;
        ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::LocalMachine,
                                                  "software\\varlo software inc.\\scansecrettest\\runtime",
                                                  platform::registry::Access::ReadWrite, key),
                  platform::registry::Status::Ok);
        key->writeString("RunTimeReportType", "trace");
        // All category bits are set together with the trace level, so a password written under any
        // category would reach the file.
        key->writeDword("RunTimeReportCategories", 0xFFFFFFFFu);
        key->writeString("RunTimeOutput", "logfile");
        key->writeString("RunTimeLogFile", log.string());
    }
    enginetest::WriteSite(siteDir.path(), 5);
    const std::string proxySecret = "Pq9-proxy-secret";
    // The commas let the test catch a password that was cut into pieces: the search for "Rz4"
    // below finds its first part even where the whole text is not in the log.
    const std::string realmSecret = "Rz4,realm,secret";
    ASSERT_TRUE(StartRuntime("Software\\Varlo Software Inc.\\ScanSecretTest", "server", nullptr));
    {
        CCrandle engine;
        // This first scan runs without the passwords and gives the engine a site manager.
        ASSERT_EQ(engine.StartScan(enginetest::LocalScanPlans(siteDir.path(), 2)), S_OK);
        ASSERT_EQ(WaitForStatus(engine, {3}), 3);
        const std::vector<std::string> realms{"Members,ann," + realmSecret};
        EXPECT_EQ(engine.put_Realms(&realms), S_OK);
        EXPECT_EQ(engine.put_Proxy("127.0.0.1:9", "", "pat", proxySecret), S_OK);
        std::string plans;
        // The results of the two getters are not checked here; what matters is what the calls
        // write to the trace.
        engine.GetScanPlans(plans);
        std::vector<std::uint8_t> archived;
        engine.GetStartupParams(archived);
        EXPECT_EQ(engine.SetStartupParams(archived), S_OK);
        // The start with both: the scan of a local folder goes on without the proxy.
        EXPECT_EQ(engine.StartScan(), S_OK);
        EXPECT_EQ(WaitForStatus(engine, {3}), 3);
        EXPECT_EQ(engine.ProcessActiveEntries(plans), S_OK);
        EXPECT_EQ(WaitForStatus(engine, {3}), 3);
    }
    StopRuntime();
    const std::string trace = testsupport::readFile(log);
    // This guards the three checks after it, which an empty or missing log would pass as well.
    EXPECT_NE(trace.find("CCrandle::put_Proxy"), std::string::npos) << "the trace was not written";
    EXPECT_EQ(trace.find(proxySecret), std::string::npos);
    EXPECT_EQ(trace.find(realmSecret), std::string::npos);
    EXPECT_EQ(trace.find("Rz4"), std::string::npos);
}

TEST(ScanDuration, EveryHourIsShown)
{
    // Times are counted in days, so 59 seconds are 59/86400 of a day on top of the base. Such
    // fractions are not exact in a double, and the formatter has to give the whole second even if
    // the difference comes out slightly below it.
    const auto at = [](double seconds) { return DateTimeValue{45000.0 + seconds / 86400.0, true}; };
    struct Case {
        DateTimeValue start;
        DateTimeValue end;
        const char* text;
    };
    // Hours do not wrap into days: 25 h 3 min 7 s gives "25:03:07", and from a hundred hours on
    // the field grows to three digits. An end before the start and a start that was not set both
    // give zero.
    const Case cases[] = {
        {at(0), at(0), "00:00:00"},
        {at(0), at(59), "00:00:59"},
        {at(0), at(3 * 3600 + 4 * 60 + 5), "03:04:05"},
        {at(0), at(23 * 3600 + 59 * 60 + 59), "23:59:59"},
        {at(0), at(24 * 3600), "24:00:00"},
        {at(0), at(25 * 3600 + 3 * 60 + 7), "25:03:07"},
        {at(0), at(100 * 3600 + 1), "100:00:01"},
        {at(100), at(0), "00:00:00"},
        {DateTimeValue{}, at(10), "00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatScanDuration(c.start, c.end), c.text);
}

}  // namespace

// Calls that would disturb a running scan are made in the middle of one. They have to be refused
// without side effects, which the extension lookup, the status and the final stop confirm.
TEST_F(EngineScanControl, WhileAScanRunsCallsLeaveItsExtensionTableAndStateAlone)
{
    enginetest::SlowSite site(40, "400k");  // a quarter second a page
    CCrandle engine;
    auto sink = std::make_shared<EventRecorder>();
    engine.Advise(sink);
    engine.SetSubscribeList(1, 1, {EVENT_SCAN_STARTED});
    ASSERT_EQ(engine.StartScan(site.plans(2)), S_OK);
    ASSERT_TRUE(sink->waitForMessage(MessageOfEvent(EVENT_SCAN_STARTED), 60s));
    // The refusals depend on the scan running. With two threads the forty pages last about five
    // seconds, which leaves time for the calls below.
    ASSERT_EQ(WaitForStatus(engine, {2}), 2);

    // The workers read the extension table without a lock: it does not change under them.
    EXPECT_EQ(engine.Remove_Extension("html"), E_FAIL);
    int known = 0;
    ASSERT_EQ(engine.IsAnExtensionType("html", known), S_OK);
    EXPECT_EQ(known, 1);

    // A comparison refused because the scan runs leaves the scan's state as it was, so the
    // scan can still be stopped; a request that does not read is refused as such.
    std::vector<std::uint8_t> answer;
    // The empty request can be read, so the running scan is the reason for this refusal. The three
    // bytes below cannot be read and give E_INVALIDARG in the same state, so the request is
    // checked before the scan's state.
    EXPECT_EQ(engine.DoSiteComparison(&engine, &engine, {}, answer), E_FAIL);
    int status = 0;
    ASSERT_EQ(engine.GetScanStatus(status), S_OK);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(engine.DoSiteComparison(&engine, &engine, {1, 2, 3}, answer), E_INVALIDARG);

    // The forced stop goes the way of every stop.
    EXPECT_EQ(engine.SiteActions(104), S_OK);
    EXPECT_EQ(WaitForStatus(engine, {5}), 5);
}

// The folder is moved away between a stop and a continue. The continue must fail without giving up
// the graph, and work again once the folder is back under its old name.
TEST_F(EngineScanControl, AContinueThatCannotFindTheLocalFolderKeepsTheStoppedScan)
{
    const std::filesystem::path folder = siteDir.path() / "big";
    // Local files are read quickly, so the site needs thousands of pages and a single thread for
    // the stop to arrive before the end.
    enginetest::WriteSite(folder, 3000);
    CCrandle engine;
    auto sink = std::make_shared<EventRecorder>();
    engine.Advise(sink);
    engine.SetSubscribeList(1, 1, {EVENT_SCAN_STARTED});
    ASSERT_EQ(engine.StartScan(enginetest::LocalScanPlans(folder, 1)), S_OK);
    ASSERT_TRUE(sink->waitForMessage(MessageOfEvent(EVENT_SCAN_STARTED), 60s));
    ASSERT_EQ(engine.StopScan(), S_OK);
    // Status 3 is accepted too, since a fast machine may finish the scan before the stop takes
    // effect.
    const int stopped = WaitForStatus(engine, {3, 5});
    int unverified = 0;
    ASSERT_EQ(engine.CanContinueScan(unverified), S_OK);
    // A scan that ended early says nothing about the engine's behaviour here, so the test is
    // skipped and not failed.
    if (stopped != 5 || unverified == 0)
        GTEST_SKIP() << "the scan ended before the stop: nothing to continue (" << stopped << ", " << unverified << ")";

    // A rename keeps the files as they are, so the same pages can be found when the folder
    // returns.
    std::filesystem::rename(folder, siteDir.path() / "moved");
    EXPECT_EQ(engine.DoContinueScan(), E_FAIL);
    // The stopped scan's graph is still there, and continues once the folder is back.
    int left = 0;
    ASSERT_EQ(engine.CanContinueScan(left), S_OK);
    // The count is read while the folder is still away, so the graph must have outlived the failed
    // continue itself.
    EXPECT_GT(left, 0);
    std::filesystem::rename(siteDir.path() / "moved", folder);
    EXPECT_EQ(engine.DoContinueScan(), S_OK);
    EXPECT_EQ(WaitForStatus(engine, {3}, 120s), 3);
}
