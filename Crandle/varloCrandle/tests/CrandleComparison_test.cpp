// ISite1Manager::DoSiteComparison over the bus: two engine objects of one server scan a
// folder before and after a change, and one of them compares both site maps; a request
// naming an object that does not exist fails with completed 0.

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

TEST(CrandleComparison, OneEngineObjectComparesTheSiteMapsOfTwoOverTheBus)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    testsupport::TempDir site;
    testsupport::TempDir out;
    std::string message;
    ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
    enginetest::WriteSite(site.path(), 12);

    auto connection = sdbus::createSessionBusConnection();
    connection->enterEventLoopAsync();
    CCrandleClient before(*connection);
    CCrandleClient after(*connection);
    ASSERT_EQ(before.status(), S_OK);
    ASSERT_EQ(after.status(), S_OK);
    ScanToTheEnd(before, site.path());
    testsupport::writeFile(site.path() / "added.html", "<html><body>new</body></html>");
    std::string index = testsupport::readFile(site.path() / "index.html");
    index.insert(index.find("</body>"), "<a href=\"added.html\">added</a>");
    testsupport::writeFile(site.path() / "index.html", index);
    ScanToTheEnd(after, site.path());

    CComparisonInOut request;
    request.m_sTemplateFolder = VARLO_TEMPLATE_DIR;
    request.m_sComparisonFolder = out.path().string();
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
}

}  // namespace
