// The engine object's site-map files and operations thread without the bus: asynchronous
// and synchronous loads and stores with their events, failed loads keeping the map, stores
// that cannot complete, parameters read from a file alone, the XML export, the stop and the
// hara kiri on the operations thread, and the site properties.

#include "Crandle.h"
#include "EngineTestSupport.h"

#include "EventCodes.h"
#include "HelperSwitches.h"
#include "ObjectBytes.h"
#include "SiteMapFile.h"
#include "SiteStatistics.h"
#include "StartupParms.h"
#include "TestEnvironment.h"
#include "WorkFiles.h"
#include "framework/Archive.h"
#include "framework/File.h"
#include "framework/SchemaKeyBlock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using enginetest::EventRecorder;
namespace fs = std::filesystem;

// The tests here tell events apart by their message alone, so this value only has to be passed to
// SetSubscribeList; the window an event carries is not compared.
constexpr std::uint32_t kWindow = 5;

// One engine with one recording sink, over a freshly written local site. The sink keeps its whole
// history and nothing is taken out of it, so a wait for a new event compares counts with those
// from before the request. Most tests first scan to the end and then work on the map this leaves
// in the engine.
class SiteMapFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 150 pages, enough for the check that a finished scan counts more than 100 files; tests
        // that need an operation to last write a larger site over this one.
        enginetest::WriteSite(siteDir.path(), 150);
        engine = std::make_unique<CCrandle>();
        sink = std::make_shared<EventRecorder>();
        ASSERT_NE(engine->Advise(sink), 0u);
        ASSERT_EQ(engine->SetSubscribeList(kWindow, 20,
                                           {EVENT_SCAN_COMPLETE, EVENT_SCAN_STOPPED, EVENT_ENGINE_ENDS,
                                            EVENT_ASYNC_OPERATION_DONE, EVENT_ASYNC_OPERATION_FAILED}),
                  S_OK);
    }

    // Leaves the engine with a complete map. The event alone is not enough for the callers, which
    // go on to compare the state, so the state is polled as well. A failing ASSERT returns from
    // this helper only; the test body would still go on.
    void scanToTheEnd(int threads = 2)
    {
        ASSERT_EQ(engine->StartScan(enginetest::LocalScanPlans(siteDir.path(), threads)), S_OK);
        ASSERT_TRUE(sink->waitForMessage(MessageOfEvent(EVENT_SCAN_COMPLETE), 60s));
        waitForState(CSiteManager::kComplete);
    }

    // Polls every 5 ms, so a state that passes faster than that can be missed; a test waiting for
    // a passing state has to make it last. FAIL returns without a value, which is why this is a
    // void method.
    void waitForState(int wanted)
    {
        int status = -1;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            // An engine that cannot answer yet counts as not being in the wanted state, and the
            // polling goes on until the deadline.
            if (engine->GetScanStatus(status) == S_OK && status == wanted)
                return;
            std::this_thread::sleep_for(5ms);
        }
        FAIL() << "state " << status << ", waited for " << wanted;
    }

    // How many events of the code the sink heard so far.
    std::size_t heard(int code) const
    {
        std::size_t count = 0;
        // The comparison adds 1 for a match and 0 otherwise, over all events since the sink was
        // advised.
        for (const auto& event : sink->events())
            count += event.message == MessageOfEvent(code);
        return count;
    }

    // Waits for the next event 16 or 17 after `before` of them; the code heard.
    int waitForOutcome(std::size_t before)
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            // The sum says that an outcome has come, the failures alone say which one. With two
            // done and one failed before, `before` is 3 and failedBefore 1; a new failure makes
            // them 4 and 2 and answers the failed code, a new success makes them 4 and 1 and
            // answers the done code. This holds for one outstanding operation, with failedBefore
            // taken before its request.
            if (heard(EVENT_ASYNC_OPERATION_DONE) + heard(EVENT_ASYNC_OPERATION_FAILED) > before)
                return heard(EVENT_ASYNC_OPERATION_FAILED) > failedBefore ? EVENT_ASYNC_OPERATION_FAILED
                                                                          : EVENT_ASYNC_OPERATION_DONE;
            std::this_thread::sleep_for(5ms);
        }
        // No outcome within 60 seconds; the value differs from both event codes and from the -2 of
        // a refused request.
        return -1;
    }
    std::size_t outcomes() const { return heard(EVENT_ASYNC_OPERATION_DONE) + heard(EVENT_ASYNC_OPERATION_FAILED); }

    // Requests an asynchronous operation and waits for its event.
    int asynchronously(const std::function<HRESULT()>& request)
    {
        // Both counts are taken before the request, because the operation runs on another thread
        // and its event may be heard before the request returns. Counted afterwards, that event
        // would be part of `before` and the wait would run to its deadline.
        const std::size_t before = outcomes();
        failedBefore = heard(EVENT_ASYNC_OPERATION_FAILED);
        // A refused request is answered at once, since waiting for its event would cost the full
        // minute.
        if (request() != S_OK)
            return -2;
        return waitForOutcome(before);
    }

    // The raw statistics stream, so that two states of a map can be compared byte for byte. EXPECT
    // is used because ASSERT cannot leave a function that returns a value.
    std::vector<std::uint8_t> statistics(CCrandle& of)
    {
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(of.fetch_site_properties(bytes), S_OK);
        return bytes;
    }
    // Decodes the same stream into its counts, for comparing maps of different engines or looking
    // at a single total.
    TSiteCounts counts(CCrandle& of)
    {
        CSiteStatistics values;
        EXPECT_TRUE(UTL::ObjectFromBytes(values, statistics(of)));
        return values.counts();
    }

    // Members are destroyed in reverse order, so the engine goes before the folders it reads and
    // writes, and the environment goes last.
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir siteDir;
    testsupport::TempDir work;
    std::unique_ptr<CCrandle> engine;
    std::shared_ptr<EventRecorder> sink;
    // The number of failures heard before the request in progress. asynchronously() sets it; a
    // test that calls waitForOutcome() itself has to set it first.
    std::size_t failedBefore = 0;
};

TEST_F(SiteMapFiles, AStoredMapLoadsIntoAnotherEngineWithTheSameCountsAndParameters)
{
    scanToTheEnd();
    const fs::path map = work / "site.vts";
    ASSERT_EQ(asynchronously([&] { return engine->StoreSiteMap(map.string()); }), EVENT_ASYNC_OPERATION_DONE);
    int state = 0;
    // Property 65 is the state of the site map, the same value that the CSiteManager constants
    // name.
    ASSERT_EQ(engine->GetSitePropInt(65, state), S_OK);
    EXPECT_EQ(state, CSiteManager::kComplete) << "a store gives the state back";

    // The envelope: the signature, NUL, twelve "X", then the parameter XML as a string.
    const std::string bytes = testsupport::readFile(map);
    ASSERT_GT(bytes.size(), 41u);
    // The signature has 28 characters, which with the NUL and the twelve "X" makes 41. The NUL is
    // appended as a character because a string built from a plain literal would end at it.
    EXPECT_EQ(bytes.substr(0, 41), std::string("VARLO SiteMap version 8.0.01") + '\0' + std::string(12, 'X'));
    std::string plans;
    ASSERT_EQ(engine->GetScanPlans(plans), S_OK);
    std::string stored;
    ASSERT_EQ(engine->GetStartupFromSiteMapFile(map.string(), stored), S_OK);
    EXPECT_NE(stored.find("index.html"), std::string::npos);
    EXPECT_NE(bytes.find(stored), std::string::npos) << "the stored XML text comes back byte for byte";

    const TSiteCounts scanned = counts(*engine);
    EXPECT_GT(scanned.m_all_files, 100);

    // Asynchronously into a second engine, synchronously into a third.
    CCrandle second;
    // A new sink has no history, so waiting for the message is enough here and no counts are
    // needed.
    auto secondSink = std::make_shared<EventRecorder>();
    second.Advise(secondSink);
    second.SetSubscribeList(1, 2, {EVENT_ASYNC_OPERATION_DONE, EVENT_ASYNC_OPERATION_FAILED});
    ASSERT_EQ(second.OpenSiteMap(map.string()), S_OK);
    ASSERT_TRUE(secondSink->waitForMessage(MessageOfEvent(EVENT_ASYNC_OPERATION_DONE), 60s));
    ASSERT_EQ(second.GetSitePropInt(65, state), S_OK);
    EXPECT_EQ(state, CSiteManager::kMapLoaded);
    // Comparing the encoded forms checks the counts in one step instead of field by field.
    EXPECT_EQ(EncodeSiteCounts(counts(second)), EncodeSiteCounts(scanned));
    std::string secondPlans;
    ASSERT_EQ(second.GetScanPlans(secondPlans), S_OK);
    EXPECT_EQ(secondPlans, plans) << "the loaded parameters are the engine's";
    int pageType = 0;
    ASSERT_EQ(second.GetSitePropInt(64, pageType), S_OK);
    EXPECT_EQ(pageType, TStartupParameters::kLocalSite);

    CCrandle third;
    // The synchronous load needs no sink: when it returns S_OK the map is in place and can be
    // asked at once.
    ASSERT_EQ(third.LoadSiteMap(map.string()), S_OK);
    EXPECT_EQ(EncodeSiteCounts(counts(third)), EncodeSiteCounts(scanned));
    int version = 0;
    ASSERT_EQ(third.GetSiteMapVersion(version), S_OK);
    EXPECT_EQ(version, 8);

    // A synchronous save makes the missing folders and writes the same map.
    const fs::path nested = work / "a" / "b" / "again.vts";
    // This engine saves a map that it loaded and did not scan, so the fourth engine checks a
    // second round through the file against the counts of the original scan.
    ASSERT_EQ(third.SaveSiteMap(nested.string()), S_OK);
    CCrandle fourth;
    ASSERT_EQ(fourth.LoadSiteMap(nested.string()), S_OK);
    EXPECT_EQ(EncodeSiteCounts(counts(fourth)), EncodeSiteCounts(scanned));
}

TEST_F(SiteMapFiles, AFailedLoadKeepsThePreviousMapInBothForms)
{
    scanToTheEnd();
    const fs::path good = work / "good.vts";
    ASSERT_EQ(engine->SaveSiteMap(good.string()), S_OK);
    const std::string bytes = testsupport::readFile(good);
    const std::vector<std::uint8_t> before = statistics(*engine);
    std::string rootBefore;
    ASSERT_EQ(engine->GetSiteProp(0, rootBefore), S_OK);

    testsupport::writeFile(work / "empty.vts", "");
    // Two thirds of the file keep the signature and the start of the content, so the load has to
    // fail partway through reading.
    testsupport::writeFile(work / "truncated.vts", bytes.substr(0, bytes.size() * 2 / 3));
    std::string flipped = bytes;
    // Inverting a byte changes it whatever its value. Starting at 200 leaves the 41 bytes of the
    // envelope intact, so the signature still matches and the damage lies in what follows.
    for (std::size_t i = 200; i < flipped.size(); i += 61)
        flipped[i] = static_cast<char>(~flipped[i]);
    testsupport::writeFile(work / "flipped.vts", flipped);
    testsupport::writeFile(work / "text.vts", "this is no site map at all\n");
    fs::create_directory(work / "folder.vts");
    // missing.vts is not created anywhere, and folder.vts is a directory.
    const std::vector<std::string> bad = {"empty.vts", "truncated.vts", "flipped.vts",
                                          "text.vts",  "missing.vts",   "folder.vts"};
    for (const std::string& name : bad) {
        SCOPED_TRACE(name);
        const std::string path = (work / name).string();
        // Both forms run against the same kept map, and each further file starts from what the
        // failures before it left, so a loss that builds up over several failures would show too.
        EXPECT_EQ(engine->LoadSiteMap(path), E_FAIL);
        EXPECT_EQ(asynchronously([&] { return engine->OpenSiteMap(path); }), EVENT_ASYNC_OPERATION_FAILED);
        // The map from before answers, in its state, with its totals and texts.
        int state = 0;
        ASSERT_EQ(engine->GetSitePropInt(65, state), S_OK);
        EXPECT_EQ(state, CSiteManager::kComplete);
        EXPECT_EQ(statistics(*engine), before);
        std::string root;
        ASSERT_EQ(engine->GetSiteProp(0, root), S_OK);
        EXPECT_EQ(root, rootBefore);
    }
    // The subscriptions stay with the kept map: a good file loads and is announced.
    EXPECT_EQ(asynchronously([&] { return engine->OpenSiteMap(good.string()); }), EVENT_ASYNC_OPERATION_DONE);
    // good.vts was saved from this same map, so loading it has to give the same bytes again.
    EXPECT_EQ(statistics(*engine), before);
}

TEST_F(SiteMapFiles, AStoreThatCannotCompleteFailsAndLeavesTheTargetAsItWas)
{
    scanToTheEnd();
    testsupport::writeFile(work / "plain", "a file, not a folder");
    fs::create_directory(work / "taken.vts");
    testsupport::writeFile(work / "taken.vts" / "inside", "kept");
    // Three ways to fail: the parent is a plain file, so no folder can be made there; the target
    // is itself a folder with something in it; and the path is empty.
    const std::vector<fs::path> impossible = {work / "plain" / "map.vts", work / "taken.vts", fs::path()};
    for (const fs::path& target : impossible) {
        SCOPED_TRACE(target.string());
        EXPECT_EQ(engine->SaveSiteMap(target.string()), E_FAIL);
        EXPECT_EQ(asynchronously([&] { return engine->StoreSiteMap(target.string()); }),
                  EVENT_ASYNC_OPERATION_FAILED);
        EXPECT_EQ(engine->StoreSiteMapAsXml(target.string()), E_FAIL);
    }
    EXPECT_EQ(testsupport::readFile(work / "taken.vts" / "inside"), "kept");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(work.path()))
        ++entries;
    // The two entries are "plain" and "taken.vts". The iterator does not go into folders, so
    // "inside" is not counted.
    EXPECT_EQ(entries, 2u) << "no temporary file stays behind";
    int state = 0;
    ASSERT_EQ(engine->GetSitePropInt(65, state), S_OK);
    EXPECT_EQ(state, CSiteManager::kComplete);
    EXPECT_EQ(engine->StoreSiteMapToDb("Driver=x", 0), E_NOTIMPL) << "there is no database export";
}

TEST_F(SiteMapFiles, TheXmlExportReplacesItsTargetWhole)
{
    scanToTheEnd();
    const fs::path xml = work / "map.xml";
    // The old content is one long run of a single letter. An export that wrote over the beginning
    // without dropping the rest would leave a tail of it, which the search for "zzz" finds.
    testsupport::writeFile(xml, std::string(1 << 20, 'z'));
    ASSERT_EQ(engine->StoreSiteMapAsXml(xml.string()), S_OK);
    const std::string text = testsupport::readFile(xml);
    // Searching backwards from position 0 can match only at the very start, so this tests what the
    // text begins with.
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    EXPECT_NE(text.find("<VarloSiteMap>"), std::string::npos);
    EXPECT_NE(text.find("</VarloSiteMap>"), std::string::npos);
    EXPECT_EQ(text.find("zzz"), std::string::npos);
}

TEST_F(SiteMapFiles, ParametersOfAFileAreReadWithoutLoadingItsMap)
{
    // An older file: its signature, then a parameter record (no map is needed to read it).
    const fs::path old = work / "old.vts";
    {
        // The inner block ends the archive, the version scope and the file before the engine opens
        // the path. The scope holds version 7 while the record is serialized, so that the record
        // agrees with the signature written ahead of it.
        CFile file;
        ASSERT_TRUE(file.Open(old.string(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        SiteMapVersionScope version(7);
        WriteSchemaKeyBlock(ar, kSiteMapSignature7, kSiteMapSignatureWidth);
        CStartupParms params;
        params.m_sStartURI = "http://old.example/start.htm";
        params.m_sDefaultPage = "start.htm";
        params.Serialize(ar);
        ar.Close();
    }
    std::string xml;
    ASSERT_EQ(engine->GetStartupFromSiteMapFile(old.string(), xml), S_OK);
    TStartupParameters read;
    ASSERT_TRUE(read.ParseXml(xml));
    EXPECT_EQ(read.start_URI, "http://old.example/start.htm");
    int version = 0;
    ASSERT_EQ(engine->GetSiteMapVersion(version), S_OK);
    EXPECT_EQ(version, 7) << "the version of the file read stays until the next full read";
    std::string plans;
    ASSERT_EQ(engine->GetScanPlans(plans), S_OK);
    EXPECT_EQ(plans.find("old.example"), std::string::npos) << "the engine's parameters do not change";

    // A missing file fails (and so do files that hold no site map: below).
    std::string untouched = "as before";
    // The text passed in keeps its value on a failure, so a caller can tell nothing was read.
    EXPECT_EQ(engine->GetStartupFromSiteMapFile((work / "missing.vts").string(), untouched), E_FAIL);
    EXPECT_EQ(untouched, "as before");

    // A full read sets the version back to 8.
    scanToTheEnd();
    ASSERT_EQ(engine->SaveSiteMap((work / "new.vts").string()), S_OK);
    ASSERT_EQ(engine->LoadSiteMap((work / "new.vts").string()), S_OK);
    ASSERT_EQ(engine->GetSiteMapVersion(version), S_OK);
    EXPECT_EQ(version, 8);
}

// Files that hold no site map, and a FIFO (whose open would wait for a writer and hold the
// engine's bus thread meanwhile), are refused at once by both the load and the read of the
// parameters; the map the engine holds stays.
TEST_F(SiteMapFiles, FilesWithoutASiteMapAndFifosAreRefusedAtOnce)
{
    scanToTheEnd();
    const std::vector<std::uint8_t> before = statistics(*engine);
    testsupport::writeFile(work / "empty.vts", "");
    {
        CFile file;
        ASSERT_TRUE(file.Open((work / "zeros.vts").string(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        // This file has the current signature, so it cannot be refused for its first bytes; the
        // refusal has to come from the zeros after them.
        WriteSchemaKeyBlock(ar, kSiteMapSignature, kSiteMapSignatureWidth);
        const std::string zeros(1 << 20, '\0');
        ar.Write(zeros.data(), zeros.size());
        ar.Close();
    }
    ASSERT_EQ(::mkfifo((work / "fifo.vts").c_str(), 0600), 0);
    for (const char* name : {"empty.vts", "zeros.vts", "fifo.vts"}) {
        SCOPED_TRACE(name);
        const std::string path = (work / name).string();
        std::string xml = "as before";
        // Each call runs on its own thread so that the test can notice one that hangs. The two
        // also overlap on the same engine.
        auto load = std::async(std::launch::async, [&] { return engine->LoadSiteMap(path); });
        auto read = std::async(std::launch::async, [&] { return engine->GetStartupFromSiteMapFile(path, xml); });
        const bool answered = load.wait_for(std::chrono::seconds(20)) == std::future_status::ready &&
                              read.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        // On Linux, opening a FIFO for both reading and writing returns at once and counts as a
        // writer, which releases an open waiting for one. Without this, the get() calls below
        // would block and the test would hang instead of failing.
        if (!answered) {
            // Lets a reader held in its open go, so that the test can end.
            const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
            ::close(fd);
        }
        EXPECT_TRUE(answered) << "a call waited for a writer";
        EXPECT_EQ(load.get(), E_FAIL);
        EXPECT_EQ(read.get(), E_FAIL);
        // Looked at only after read.get(), because until then the other thread may still write to
        // it.
        EXPECT_EQ(xml, "as before");
        EXPECT_EQ(statistics(*engine), before);
    }
}

TEST_F(SiteMapFiles, OneOperationAtATimeAndAStopRunsOnTheOperationsThread)
{
    // The size of the site makes the store last long enough for the three further requests to
    // arrive while it is running.
    enginetest::WriteSite(siteDir.path(), 3000);
    scanToTheEnd(4);
    const fs::path map = work / "big.vts";
    // The second request comes while the first store still runs: refused, nothing queued.
    const std::size_t before = outcomes();
    // These are the steps of asynchronously() done by hand, because the refused requests have to
    // be made between the first request and its outcome.
    failedBefore = heard(EVENT_ASYNC_OPERATION_FAILED);
    ASSERT_EQ(engine->StoreSiteMap(map.string()), S_OK);
    EXPECT_EQ(engine->StoreSiteMap((work / "second.vts").string()), E_FAIL);
    EXPECT_EQ(engine->OpenSiteMap(map.string()), E_FAIL);
    // Hara kiri uses the same single place for an operation, so it too is refused while the store
    // runs.
    EXPECT_EQ(engine->HaraKiri(false), E_FAIL);
    EXPECT_EQ(waitForOutcome(before), EVENT_ASYNC_OPERATION_DONE);
    // Events still under way are delivered before counting; otherwise an extra outcome from a
    // refused request could arrive after the check and go unnoticed.
    engine->subscriber_connections()->WaitForDelivery(5s);
    EXPECT_EQ(outcomes(), before + 1);
    EXPECT_FALSE(fs::exists(work / "second.vts"));

    // A stop of a running scan: state 4, then 5 with event 10.
    ASSERT_EQ(engine->StartScan(enginetest::LocalScanPlans(siteDir.path(), 1)), S_OK);
    // One scanning thread over 3000 pages keeps this state long enough for the polling to see it,
    // and makes sure that the stop meets a running scan.
    waitForState(CSiteManager::kScanning);
    ASSERT_EQ(engine->StopScan(), S_OK);
    waitForState(CSiteManager::kStopped);
    EXPECT_TRUE(sink->waitForMessage(MessageOfEvent(EVENT_SCAN_STOPPED), 30s));
}

TEST_F(SiteMapFiles, HaraKiriAnnouncesTheEndAndEndsTheProcessAfterSavingWhenAsked)
{
    scanToTheEnd();
    const TSiteCounts scanned = counts(*engine);
    // Saved now because the second half loads this file into another engine instead of scanning
    // again.
    ASSERT_EQ(engine->SaveSiteMap((work / "scan.vts").string()), S_OK);
    std::vector<int> ends;
    std::mutex endsLock;
    // Takes the place of the real end of the process, which would end the test program as well.
    // The call comes from the operations thread, hence the lock around the list.
    engine->SetProcessEnd([&](int code) {
        std::lock_guard lock(endsLock);
        ends.push_back(code);
    });
    // Without saving: event 11, then the end with exit code 1.
    ASSERT_EQ(engine->HaraKiri(false), S_OK);
    ASSERT_TRUE(sink->waitForMessage(MessageOfEvent(EVENT_ENGINE_ENDS), 30s));
    // The event is announced before the end is called, so hearing it does not mean that the list
    // is filled. The loop allows 500 times 10 ms, about five seconds.
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard lock(endsLock);
            if (!ends.empty())
                break;
        }
        std::this_thread::sleep_for(10ms);
    }
    {
        std::lock_guard lock(endsLock);
        // A list with the single element 1: the end was called once, with exit code 1.
        EXPECT_EQ(ends, std::vector<int>{1});
    }

    // With saving: the map goes to the recovery file first, and loads.
    const std::string recovery = GetTempWorkFolder() + "recovery.vts";
    std::error_code ignored;
    // A recovery file left from before would load just as well and hide a save that did not
    // happen. The error code keeps a missing file from throwing.
    fs::remove(recovery, ignored);
    // A separate engine, as the first one has already gone through its end.
    CCrandle saving;
    ASSERT_EQ(saving.LoadSiteMap((work / "scan.vts").string()), S_OK);
    std::atomic<bool> ended {false};
    saving.SetProcessEnd([&](int) { ended = true; });
    ASSERT_EQ(saving.HaraKiri(true), S_OK);
    for (int i = 0; i < 500 && !ended; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(ended);
    CCrandle reader;
    ASSERT_EQ(reader.LoadSiteMap(recovery), S_OK);
    EXPECT_EQ(counts(reader).m_all_files, scanned.m_all_files);
}

TEST_F(SiteMapFiles, SitePropertiesAnswerTheirCodesAndLeaveUnknownOnesUntouched)
{
    scanToTheEnd();
    struct IntCase {
        int code;
        int expected;  // -1: only checked to be written (not the sentinel)
    };
    // The 3 for code 65 is the state after a complete scan, and the 2 for codes 56 and 64 is the
    // home-page type of the map and of the parameters.
    const std::vector<IntCase> written = {{55, 1}, {61, 1}, {56, 2}, {64, 2}, {65, 3}, {62, 1}, {51, 0},
                                          {58, 0}, {57, -1}, {52, -1}, {63, 0}};
    for (const IntCase& test : written) {
        SCOPED_TRACE(test.code);
        // A value that no listed case expects, so an answer of 0 can be told from a property that
        // was not written.
        int value = -12345;
        ASSERT_EQ(engine->GetSitePropInt(test.code, value), S_OK);
        if (test.expected >= 0)
            EXPECT_EQ(value, test.expected);
        else
            EXPECT_GT(value, 0);
    }
    // These codes also answer S_OK, so the result does not tell a caller that nothing was written;
    // the variable has to be given a value before the call.
    for (int code : {53, 54, 59, 60, 0, 99}) {
        int value = -12345;
        EXPECT_EQ(engine->GetSitePropInt(code, value), S_OK);
        EXPECT_EQ(value, -12345) << code;
    }
    std::string text;
    ASSERT_EQ(engine->GetSiteProp(0, text), S_OK);
    EXPECT_NE(text.find(siteDir.path().filename().string()), std::string::npos);
    ASSERT_EQ(engine->GetSiteProp(1, text), S_OK);
    EXPECT_FALSE(text.empty());
    for (int code : {3, 9, -1}) {
        std::string untouched = "as before";
        EXPECT_EQ(engine->GetSiteProp(code, untouched), S_OK);
        EXPECT_EQ(untouched, "as before") << code;
    }
    EXPECT_EQ(engine->DumpStateOfThreads(), S_OK);
}

}  // namespace

namespace {

TEST_F(SiteMapFiles, ALoadDuringAStartOrAScanEndsThemAndTheLoadedMapStands)
{
    scanToTheEnd();
    const fs::path map = work / "small.vts";
    ASSERT_EQ(engine->SaveSiteMap(map.string()), S_OK);
    const TSiteCounts small = counts(*engine);
    // The site grows only after the small map and its counts were taken. Anything the scans below
    // added to the loaded map would therefore show as a difference from those counts.
    enginetest::WriteSite(siteDir.path(), 3000);
    // Synchronously right after a start, asynchronously while the next one runs.
    for (const bool synchronous : {true, false}) {
        SCOPED_TRACE(synchronous ? "LoadSiteMap" : "OpenSiteMap");
        // One thread for 3000 pages, so that the scan cannot be finished by the time the load
        // comes. On the second turn the start also replaces the map that the first turn loaded.
        ASSERT_EQ(engine->StartScan(enginetest::LocalScanPlans(siteDir.path(), 1)), S_OK);
        if (synchronous)
            ASSERT_EQ(engine->LoadSiteMap(map.string()), S_OK);
        else
            ASSERT_EQ(asynchronously([&] { return engine->OpenSiteMap(map.string()); }), EVENT_ASYNC_OPERATION_DONE);
        int state = 0;
        ASSERT_EQ(engine->GetSitePropInt(65, state), S_OK);
        EXPECT_EQ(state, CSiteManager::kMapLoaded);
        EXPECT_EQ(EncodeSiteCounts(counts(*engine)), EncodeSiteCounts(small));
    }
}

TEST_F(SiteMapFiles, AnEngineWithoutSiteManagerLoadsAMapOrHearsWhyNot)
{
    scanToTheEnd();
    const fs::path map = work / "site.vts";
    ASSERT_EQ(engine->SaveSiteMap(map.string()), S_OK);
    const TSiteCounts scanned = counts(*engine);
    // The missing map comes first. Its failed load leaves a site manager in the ready state, which
    // the failing start at the top of the second turn removes again.
    for (const bool good : {false, true}) {
        SCOPED_TRACE(good ? "a good map" : "a missing map");
        // A local start of a missing folder leaves the engine without a site manager.
        ASSERT_EQ(engine->StartScan(enginetest::LocalScanPlans(siteDir.path() / "missing")), E_FAIL);
        int status = 0;
        ASSERT_EQ(engine->GetScanStatus(status), E_FAIL);
        // Without a site manager there is nothing to store, so the request itself is refused. A
        // load is accepted in the same situation and reports its outcome by event.
        EXPECT_EQ(engine->StoreSiteMap((work / "none.vts").string()), E_FAIL);
        const fs::path path = good ? map : work / "missing.vts";
        // The sink advised in SetUp hears this outcome, so the subscription outlasts the site
        // manager that was there when it was made.
        EXPECT_EQ(asynchronously([&] { return engine->OpenSiteMap(path.string()); }),
                  good ? EVENT_ASYNC_OPERATION_DONE : EVENT_ASYNC_OPERATION_FAILED);
        // After either outcome the engine has a site manager again, so the status that failed
        // above can now be read.
        ASSERT_EQ(engine->GetScanStatus(status), S_OK);
        EXPECT_EQ(status, good ? CSiteManager::kMapLoaded : CSiteManager::kReady);
        if (good) {
            EXPECT_EQ(EncodeSiteCounts(counts(*engine)), EncodeSiteCounts(scanned));
        }
    }
}

}  // namespace
