#pragma once

// Runs a test's body on a thread without the powers that let root write into read-only
// folders, so that a read-only folder refuses writes for root as for anyone else.

#include <gtest/gtest.h>

#include <functional>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

inline void runWithoutOverride(const std::function<void()>& body)
{
    std::thread worker([&] {
        if (::geteuid() == 0) {
            // Capabilities belong to each thread: only this one loses them.
            __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct data[2] {};
            ASSERT_EQ(::syscall(SYS_capget, &header, data), 0);
            for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                data[cap / 32].effective &= ~(1u << (cap % 32));
            ASSERT_EQ(::syscall(SYS_capset, &header, data), 0);
        }
        body();
    });
    worker.join();
}

}  // namespace testsupport
