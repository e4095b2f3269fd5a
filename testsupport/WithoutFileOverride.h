#pragma once

// Runs a test's body on a thread without the powers that let root write into read-only
// folders, so that a read-only folder refuses writes for root as for anyone else.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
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

// Bus servers registered in the user's data folder ($XDG_DATA_HOME/dbus-1/services) start
// without those powers from now on, so that a read-only folder refuses their writes too.
inline void serversWithoutOverride()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(data, nullptr);
    const std::filesystem::path services = std::filesystem::path(data) / "dbus-1" / "services";
    for (const auto& entry : std::filesystem::directory_iterator(services)) {
        std::string text;
        {
            std::ifstream in(entry.path());
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const std::size_t exec = text.find("Exec=");
        ASSERT_NE(exec, std::string::npos) << entry.path();
        text.insert(exec + 5, "/usr/bin/setpriv --bounding-set=-dac_override,-dac_read_search,-fowner ");
        std::ofstream(entry.path(), std::ios::trunc) << text;
    }
}

}  // namespace testsupport
