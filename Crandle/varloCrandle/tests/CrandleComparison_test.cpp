// ISite1Manager::DoSiteComparison over the bus: two engine objects of one server scan a
// folder before and after a change, and one of them compares both site maps; a request
// naming an object that does not exist fails with completed 0 and leaves the state. Two
// client processes, each with its own engine object and a map of the same site at another
// moment: one compares its map with the other's and gets the known differences.

#include "ChildProcess.h"
#include "ComparisonInOut.h"
#include "CrandleClient.h"
#include "EngineRegistration.h"
#include "EngineTestSupport.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<std::uint8_t> Archived(CComparisonInOut& record)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    record.Serialize(ar);
    ar.Close();
    return file.Detach();
}

CComparisonInOut Unarchived(std::vector<std::uint8_t> bytes)
{
    CComparisonInOut record;
    CMemFile file(std::move(bytes));
    CArchive ar(&file, CArchive::load);
    record.Serialize(ar);
    return record;
}

// A request for the reports of the project's templates in folder.
CComparisonInOut Request(const std::string& folder)
{
    CComparisonInOut request;
    request.m_sTemplateFolder = VARLO_TEMPLATE_DIR;
    request.m_sComparisonFolder = folder;
    return request;
}

// Adds the page added.html to the site, linked from its index.html.
void AddLinkedPage(const fs::path& site)
{
    testsupport::writeFile(site / "added.html", "<html><body>new</body></html>");
    std::string index = testsupport::readFile(site / "index.html");
    index.insert(index.find("</body>"), "<a href=\"added.html\">added</a>");
    testsupport::writeFile(site / "index.html", index);
}

void ScanToTheEnd(CCrandleClient& engine, const fs::path& site)
{
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.StartScan(enginetest::LocalScanPlans(site)); }), S_OK);
    int status = 0;
    for (auto deadline = std::chrono::steady_clock::now() + 120s; std::chrono::steady_clock::now() < deadline;) {
        if (engine.call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status) == S_OK && status == 3)
            break;
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(status, 3) << "the scan did not complete";
}

// A second client process: scans the folder with an engine object of its own, then compares
// the first client's map (the baseline) with its own. Arguments: folder, the baseline's
// object path, comparison folder, answer file (the archived record, written on S_OK).
VARLO_TEST_CHILD(comparing_client)
{
    auto connection = sdbus::createSessionBusConnection();
    connection->enterEventLoopAsync();
    CCrandleClient engine(*connection);
    if (engine.status() != S_OK)
        return 2;
    ScanToTheEnd(engine, args.at(0));
    if (::testing::Test::HasFailure())
        return 3;
    CComparisonInOut request = Request(args.at(2));
    std::vector<std::uint8_t> answer;
    const sdbus::ObjectPath baseline(args.at(1));
    const sdbus::ObjectPath own(engine.objectPath());
    if (engine.call([&](CCrandleProxy& e) { return e.DoSiteComparison(baseline, own, Archived(request)); }, answer) !=
        S_OK)
        return 4;
    testsupport::writeFile(args.at(3), std::string(answer.begin(), answer.end()));
    return 0;
}

// A server on a private bus, a generated site of 12 pages and a folder for the reports.
class CrandleComparison : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string message;
        ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
        enginetest::WriteSite(site.path(), 12);
        connection = sdbus::createSessionBusConnection();
        connection->enterEventLoopAsync();
    }

    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    testsupport::TempDir site;
    testsupport::TempDir out;
    std::unique_ptr<sdbus::IConnection> connection;
};

TEST_F(CrandleComparison, OneEngineObjectComparesTheSiteMapsOfTwoOverTheBus)
{
    CCrandleClient before(*connection);
    CCrandleClient after(*connection);
    ASSERT_EQ(before.status(), S_OK);
    ASSERT_EQ(after.status(), S_OK);
    ScanToTheEnd(before, site.path());
    AddLinkedPage(site.path());
    ScanToTheEnd(after, site.path());

    CComparisonInOut request = Request(out.path().string());
    std::vector<std::uint8_t> answer;
    const sdbus::ObjectPath one(before.objectPath());
    const sdbus::ObjectPath two(after.objectPath());
    ASSERT_EQ(before.call([&](CCrandleProxy& e) { return e.DoSiteComparison(one, two, Archived(request)); }, answer),
              S_OK);
    const CComparisonInOut done = Unarchived(answer);
    EXPECT_EQ(done.m_nCompleted, 1);
    EXPECT_EQ(done.m_nResult, -1);
    EXPECT_EQ(done.m_sReportFile, out.path().string() + "/comparison.htm");
    ASSERT_EQ(done.m_reportFiles.size(), 4u);
    EXPECT_NE(testsupport::readFile(out.path() / "comparison_a.htm").find("added.html"), std::string::npos);
    int status = 0;
    EXPECT_EQ(before.call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status), S_OK);
    EXPECT_EQ(status, 11);

    // An object path the server does not know: no map to compare.
    const sdbus::ObjectPath nowhere("/org/varlo/Crandle/none");
    ASSERT_EQ(after.call([&](CCrandleProxy& e) { return e.DoSiteComparison(one, nowhere, Archived(request)); }, answer),
              E_FAIL);
    const CComparisonInOut failed = Unarchived(answer);
    EXPECT_EQ(failed.m_nCompleted, 0);
    EXPECT_TRUE(failed.m_reportFiles.empty());
    EXPECT_EQ(failed.m_sComparisonFolder, request.m_sComparisonFolder);
    // No comparison took place: the scan's state stays.
    EXPECT_EQ(after.call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status), S_OK);
    EXPECT_EQ(status, 3);
}

TEST_F(CrandleComparison, AClientComparesItsMapWithTheMapOfAnotherClientsEngine)
{
    CCrandleClient before(*connection);
    ASSERT_EQ(before.status(), S_OK);
    ScanToTheEnd(before, site.path());

    // The site changes: a page is added (and linked), one removed, one rewritten.
    AddLinkedPage(site.path());
    ASSERT_TRUE(fs::remove(site.path() / "f0" / "g0" / "p5.html"));
    std::string changed = testsupport::readFile(site.path() / "f0" / "g0" / "p7.html");
    changed.insert(changed.find("</body>"), "<p>a paragraph more</p>");
    testsupport::writeFile(site.path() / "f0" / "g0" / "p7.html", changed);

    const fs::path answerFile = out.path() / "answer";
    testsupport::ChildProcess other("comparing_client", {site.path().string(), before.objectPath(),
                                                         out.path().string(), answerFile.string()});
    ASSERT_EQ(other.wait(), 0);
    const std::string bytes = testsupport::readFile(answerFile);
    const CComparisonInOut done = Unarchived({bytes.begin(), bytes.end()});
    EXPECT_EQ(done.m_nCompleted, 1);
    EXPECT_EQ(done.m_nResult, -1);
    ASSERT_EQ(done.m_reportFiles.size(), 4u);

    // Each change is listed in its own report and in no other (index.html, changed too, heads
    // every report as the start page).
    const std::string added = testsupport::readFile(out.path() / "comparison_a.htm");
    const std::string deleted = testsupport::readFile(out.path() / "comparison_d.htm");
    const std::string modified = testsupport::readFile(out.path() / "comparison_m.htm");
    const struct {
        const char* file;
        const std::string& listedIn;
    } known[] = {{"added.html", added}, {"p5.html", deleted}, {"p7.html", modified}};
    for (const auto& change : known) {
        SCOPED_TRACE(change.file);
        for (const std::string* report : {&added, &deleted, &modified}) {
            const bool listed = report->find(change.file) != std::string::npos;
            EXPECT_EQ(listed, report == &change.listedIn);
        }
    }
    // Pages that did not change are in no list.
    for (const char* same : {"p3.html", "p9.html"}) {
        for (const std::string* report : {&added, &deleted, &modified})
            EXPECT_EQ(report->find(same), std::string::npos) << same;
    }
}

}  // namespace
