// The engine-side reports and web-service queries through a private bus: a client has the
// engine write the problem report of its scan and gets the result code, a refused report
// name fails with code 0, and the web-service calls answer the description and the names.

#include "CrandleClient.h"
#include "EngineRegistration.h"
#include "EngineTestSupport.h"

#include "NginxPeer.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The parts share one engine and run in order: the scan has to finish before a report can describe
// it, and the web-service calls come last because they need the site root sent to that same
// engine.
TEST(CrandleReportsBus, AClientHasTheReportWrittenAndQueriesAWebService)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    testsupport::TempDir site;
    testsupport::TempDir work;
    std::string message;
    // The isolated environment and the private bus already exist here, so the registration and the
    // session connection below work inside them.
    ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
    enginetest::WriteSite(site.path(), 6);  // with broken links and an orphan

    auto connection = sdbus::createSessionBusConnection();
    // The event loop runs on its own thread, which leaves the test thread free to poll.
    connection->enterEventLoopAsync();
    CCrandleClient engine(*connection);
    ASSERT_EQ(engine.status(), S_OK);
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.StartScan(enginetest::LocalScanPlans(site.path())); }),
              S_OK);
    std::int32_t status = 0;
    // The loop has no step expression: its condition makes the call and ends on S_OK with status
    // 3. A failed call counts as not finished yet, and the assertion after the loop reports a
    // timeout.
    for (auto deadline = std::chrono::steady_clock::now() + 60s;
         std::chrono::steady_clock::now() < deadline &&
         (engine.call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status) != S_OK || status != 3);)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(status, 3) << "the scan did not complete";

    const fs::path report = work.path() / "report.txt";
    // Neither outcome expects -1, so a 104 or a 0 must have been written by the call.
    std::int32_t code = -1;
    EXPECT_EQ(engine.call([&](CCrandleProxy& e) { return e.GenerateReports(report.string()); }, code), S_OK);
    EXPECT_EQ(code, 104);
    const std::string text = testsupport::readFile(report);
    EXPECT_NE(text.find("     Result: Warning\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nPages with Broken Internal Links\r\n"), std::string::npos) << text;
    code = -1;
    // A bare file name is refused, while the full path above was accepted.
    EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.GenerateReports("report.txt"); }, code), E_INVALIDARG);
    EXPECT_EQ(code, 0);

    testsupport::TempDir root;
    testsupport::writeFile(root.path() / "calc.xml", "<definitions name=\"Calc\"/>");
    loopback::NginxPeer::Options options;
    options.root = root.path();
    loopback::NginxPeer peer(options);
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) {
                  return e.SetXScanSettings("<scan_parameters><internet_site_root>" + peer.url("/") +
                                            "</internet_site_root></scan_parameters>");
              }),
              S_OK);
    std::string description;
    EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.WebServiceQuery("calc.xml"); }, description), S_OK);
    EXPECT_EQ(description, "<definitions name=\"Calc\"/>");
    // The string still holds the Calc text, so an empty value shows that the failed call cleared
    // it.
    EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.WebServiceQuery("none.xml"); }, description), E_FAIL);
    EXPECT_EQ(description, "");
    std::string names = "untouched";
    EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.EnumWebServices(); }, names), S_OK);
    EXPECT_EQ(names, "");
}

}  // namespace
