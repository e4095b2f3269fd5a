// Crash recovery of the site manager: a save every N processed files through the engine, a
// failed save that the scan survives, and no saves without an engine or a file.

#include "CrawlTestSupport.h"

#include "SiteManager.h"
#include "StartupParameters.h"
#include "StartupParms.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace crawltest;

bool waitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

class CrashRecovery : public ::testing::Test {
protected:
    void processFiles(CSiteManager& manager, int count)
    {
        for (int i = 0; i < count; ++i)
            manager.check_crash_recovery();
    }

    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir dir;
    TestEngine engine;
    CStartupParms legacy;
    TStartupParameters params;
};

TEST_F(CrashRecovery, EveryTenthFileWritesTheMapAndAFailedSaveIsSurvived)
{
    CSiteManager manager(&engine, &legacy, &params);
    const std::string first = (dir / "recovery" / "first.vts").string();
    manager.SetCrashRecovery(10, first);
    processFiles(manager, 9);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(manager.crash_saves_written(), 0);
    processFiles(manager, 1);
    ASSERT_TRUE(waitFor([&] { return manager.crash_saves_written() == 1; }));
    EXPECT_NE(testsupport::readFile(first).find("site map body"), std::string::npos);

    // A file that cannot be written (its folder is a file) is reported; the thread goes on.
    manager.SetCrashRecovery(10, (dir / "recovery" / "first.vts" / "inner.vts").string());
    processFiles(manager, 10);
    ASSERT_TRUE(waitFor([&] { return manager.crash_saves_failed() == 1; }));
    const std::string second = (dir / "second.vts").string();
    manager.SetCrashRecovery(5, second);
    processFiles(manager, 10);  // files 21 to 30: saves at 25 and 30, possibly as one
    ASSERT_TRUE(waitFor([&] { return manager.crash_saves_written() >= 2; }));
    EXPECT_TRUE(std::filesystem::exists(second));
    EXPECT_EQ(manager.files_done_of(), 30);
}

TEST_F(CrashRecovery, ASaveAskedForJustBeforeTheEndIsStillWritten)
{
    // The last file of a short crawl asks for a save and the process ends at once, before
    // the recovery thread may have woken: the save is written all the same, every time.
    for (int round = 0; round < 20; ++round) {
        const std::string path = (dir / ("last" + std::to_string(round) + ".vts")).string();
        CSiteManager manager(&engine, &legacy, &params);
        manager.SetCrashRecovery(1, path);
        processFiles(manager, 1);
        manager.end_before_process_exit();
        EXPECT_EQ(manager.crash_saves_written(), 1) << "round " << round;
        EXPECT_TRUE(std::filesystem::exists(path)) << "round " << round;
    }
}

TEST_F(CrashRecovery, NoFrequencyNoFileOrNoEngineWritesNothing)
{
    const std::string path = (dir / "never.vts").string();
    {
        CSiteManager manager(&engine, &legacy, &params);
        manager.SetCrashRecovery(0, path);
        processFiles(manager, 20);
        manager.SetCrashRecovery(10, "");
        processFiles(manager, 20);
        EXPECT_EQ(manager.files_done_of(), 40);
    }
    {
        CSiteManager manager(nullptr, &legacy, &params);
        manager.SetCrashRecovery(10, path);
        processFiles(manager, 30);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(manager.crash_saves_written(), 0);
    }  // the manager ends its recovery thread before it goes
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
