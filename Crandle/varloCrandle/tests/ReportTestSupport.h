#pragma once

// What the tests of the engine-side reports share: scanning a local folder or a loopback
// web site with an engine object until the scan completes.

#include "Crandle.h"
#include "EngineTestSupport.h"

#include "EventCodes.h"
#include "NginxPeer.h"
#include "StartupParameters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace reporttest {

using namespace std::chrono_literals;

// Scans with the parameters until the scan completes.
inline void Scan(CCrandle& engine, TStartupParameters params)
{
    auto sink = std::make_shared<enginetest::EventRecorder>();
    ASSERT_NE(engine.Advise(sink), 0u);
    ASSERT_EQ(engine.SetSubscribeList(1, 1, {EVENT_SCAN_COMPLETE}), S_OK);
    std::string xml;
    ASSERT_TRUE(params.WriteXml(xml));
    ASSERT_EQ(engine.StartScan(xml), S_OK);
    ASSERT_TRUE(sink->waitForMessage(MessageOfEvent(EVENT_SCAN_COMPLETE), 60s)) << "the scan did not complete";
    int status = 0;
    ASSERT_EQ(engine.GetScanStatus(status), S_OK);
    ASSERT_EQ(status, 3);
}

inline TStartupParameters LocalParams(const std::filesystem::path& root)
{
    TStartupParameters params;
    params.start_URI = "file://" + (root / "index.html").string();
    params.site_root = "file://" + root.string();
    params.home_page_type = TStartupParameters::kLocalSite;
    params.num_scanning_threads = 2;
    return params;
}

inline TStartupParameters WebParams(const loopback::NginxPeer& peer)
{
    TStartupParameters params;
    params.start_URI = peer.url("/index.html");
    params.site_root = peer.url("/");
    params.home_page_type = TStartupParameters::kHttpSite;
    params.num_scanning_threads = 2;
    return params;
}

}  // namespace reporttest
