/*
 * Tests for NamedMutex at three levels: threads sharing one object, separate processes that open
 * the same name, and a mutex that could not be set up. The process test starts copies of the child
 * routine, which work on one counter file, and judges exclusion by the final count.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "TestEnvironment.h"
#include "ipc/NamedMutex.h"

using namespace platform::ipc;

namespace {

// A read-modify-write of a counter file: without exclusion, concurrent updates get lost.
void incrementCounterFile(const std::string& file)
{
    // A file that is missing or holds no number counts as 0.
    int value = 0;
    {
        // The inner scope closes the reader before the file is truncated for writing.
        std::ifstream in(file);
        in >> value;
    }
    std::ofstream out(file, std::ios::trunc);
    out << value + 1;
}

}  // namespace

// Takes the counter file and the number of rounds as arguments. Exit code 2 means the lock was not
// obtained, so the parent can tell that from success.
VARLO_TEST_CHILD(count_under_mutex)
{
    NamedMutex mutex("CounterMutex");
    const int rounds = std::stoi(args.at(1));
    for (int i = 0; i < rounds; ++i) {
        NamedMutexLock lock(mutex);
        if (!lock.held())
            return 2;
        incrementCounterFile(args.at(0));
    }
    return 0;
}

TEST(NamedMutex, ExcludesThreadsOfOneProcess)
{
    testsupport::IsolatedEnvironment env;
    NamedMutex mutex("ThreadMutex");
    ASSERT_TRUE(mutex.valid());
    std::atomic<int> inside {0};
    std::atomic<bool> overlapped {false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                NamedMutexLock lock(mutex);
                // Any value but 1 means another thread is between the increment and the decrement;
                // the yield gives it a chance to get there.
                if (++inside != 1)
                    overlapped = true;
                std::this_thread::yield();
                --inside;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(overlapped.load());
}

TEST(NamedMutex, ExcludesProcesses)
{
    testsupport::IsolatedEnvironment env;
    const std::string counter = (env.root() / "counter").string();
    testsupport::writeFile(counter, "0");
    std::vector<std::unique_ptr<testsupport::ChildProcess>> children;
    for (int i = 0; i < 3; ++i)
        children.push_back(std::make_unique<testsupport::ChildProcess>("count_under_mutex",
                                                                       std::vector<std::string>{counter, "200"}));
    for (auto& child : children)
        EXPECT_EQ(child->wait(), 0);
    // Three children add 200 each to the starting 0, so one lost update would leave less than 600.
    EXPECT_EQ(testsupport::readFile(counter), "600");
}

TEST(NamedMutex, InvalidWithoutRuntimeFolder)
{
    testsupport::IsolatedEnvironment env;
    // Neither "missing" nor "deeper" has been created under the root.
    testsupport::ScopedEnv bad("XDG_RUNTIME_DIR", (env.root() / "missing" / "deeper").string());
    NamedMutex mutex("AnyMutex");
    EXPECT_FALSE(mutex.valid());
    NamedMutexLock lock(mutex);
    EXPECT_FALSE(lock.held());
}
