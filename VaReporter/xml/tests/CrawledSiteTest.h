#pragma once

// A test fixture with the engine server registered on a private bus and a generated site
// written to a folder, ready for a client to scan it.

#include "BusTestSupport.h"
#include "EngineRegistration.h"
#include "EngineTestSupport.h"

#include "CrandleClient.h"
#include "FixtureSite.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"
#include "UriFactory.h"

#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>

#include <memory>
#include <string>

namespace reportxml_test {

class CrawledSiteTest : public ::testing::Test {
protected:
    // Registers the server and writes the site of the options.
    void prepare(const testsupport::FixtureSiteOptions& options)
    {
        std::string message;
        ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
        site = std::make_unique<testsupport::FixtureSite>(options);
        site->write(work.path());
        connection = bustest::RunningConnection();
    }

    // Scans the site as a local site through the engine object until the scan completes.
    void scan(CCrandleClient& engine)
    {
        ASSERT_EQ(engine.status(), S_OK);
        ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.StartScan(enginetest::LocalScanPlans(work.path())); }),
                  S_OK);
        ASSERT_EQ(bustest::WaitForScanStatus(engine, 3), 3) << "the scan did not complete";
    }

    // The key of a site path as the engine files it.
    std::string key(const std::string& path) const
    {
        return normalizeUriText("file://" + work.path().string() + path, false);
    }

    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    testsupport::TempDir work;
    std::unique_ptr<testsupport::FixtureSite> site;
    std::unique_ptr<sdbus::IConnection> connection;
};

}  // namespace reportxml_test
