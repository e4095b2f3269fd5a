#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "ipc/SpinningLock.h"

using namespace platform::ipc;

// Threads that take the lock with and without a hint, and a holder that keeps it longer
// than the spin lasts (so that waiters also block): no increment is lost, and a waiter
// whose hint never says free still gets the lock once it is released.
TEST(SpinningLock, ExcludesUnderContentionAndBlocksAfterTheSpin)
{
    std::mutex mutex;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                if (t % 2 == 0)
                    LockSpinning(mutex);
                else
                    LockSpinning(mutex, [] { return true; });
                std::lock_guard lock(mutex, std::adopt_lock);
                ++counter;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 6 * 20000);

    std::atomic<bool> taken {false};
    mutex.lock();
    std::thread waiter([&] {
        LockSpinning(mutex, [] { return false; });
        taken = true;
        mutex.unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(taken.load());
    mutex.unlock();
    waiter.join();
    EXPECT_TRUE(taken.load());
}
