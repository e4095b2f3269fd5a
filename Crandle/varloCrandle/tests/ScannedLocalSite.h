#pragma once

// An engine object holding the finished scan of a local folder, for the tests of the
// operations that change a site map and its files.

#include "Crandle.h"
#include "EngineTestSupport.h"

#include "EventCodes.h"
#include "TestEnvironment.h"
#include "UriFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace enginetest {

inline void WritePage(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Scans folder with engine (with the given scan parameters, by default those of
// LocalScanPlans) and waits for the end of the scan; false (with a test failure) when it
// did not complete.
inline bool ScanFolder(CCrandle& engine, const std::filesystem::path& folder, std::string plans = {})
{
    using namespace std::chrono_literals;
    auto sink = std::make_shared<EventRecorder>();
    EXPECT_NE(engine.Advise(sink), 0u);
    EXPECT_EQ(engine.SetSubscribeList(1, 1, {EVENT_SCAN_COMPLETE}), S_OK);
    EXPECT_EQ(engine.StartScan(plans.empty() ? LocalScanPlans(folder) : plans), S_OK);
    const bool completed = sink->waitForMessage(MessageOfEvent(EVENT_SCAN_COMPLETE), 60s);
    EXPECT_TRUE(completed) << "the scan of " << folder << " did not complete";
    int status = 0;
    EXPECT_EQ(engine.GetScanStatus(status), S_OK);
    EXPECT_EQ(status, 3);
    return completed && status == 3;
}

// The address and the key of a file of a local site.
inline std::string FileUrl(const std::filesystem::path& path)
{
    return "file://" + path.string();
}
inline std::string FileKey(const std::filesystem::path& path)
{
    return normalizeUriText(FileUrl(path), false);
}

}  // namespace enginetest
