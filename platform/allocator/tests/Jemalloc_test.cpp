// The programs' heap allocator: malloc and operator new reach jemalloc, and the settings
// built into the program (JemallocSettings.cpp) are the ones jemalloc runs with.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <jemalloc/jemalloc.h>

namespace {

template <class T>
T ReadSetting(const char* name)
{
    T value{};
    std::size_t size = sizeof(value);
    EXPECT_EQ(mallctl(name, &value, &size, nullptr, 0), 0) << name;
    return value;
}

// Bytes this thread has allocated through jemalloc so far.
std::uint64_t AllocatedByThisThread()
{
    return ReadSetting<std::uint64_t>("thread.allocated");
}

TEST(JemallocTest, MallocAndNewOfEveryThreadGoToJemalloc)
{
    auto check = [] {
        const auto before = AllocatedByThisThread();
        void* block = std::malloc(3000);
        ASSERT_NE(block, nullptr);
        const auto afterMalloc = AllocatedByThisThread();
        auto text = std::make_unique<std::string>(5000, 'x');
        const auto afterNew = AllocatedByThisThread();
        std::free(block);
        EXPECT_GE(afterMalloc - before, 3000u);
        EXPECT_GE(afterNew - afterMalloc, 5000u);
    };
    check();
    std::thread worker(check);
    worker.join();
}

TEST(JemallocTest, BuiltInSettingsAreInEffect)
{
    // MALLOC_CONF in the environment may change them on purpose; the test runs without it.
    if (std::getenv("MALLOC_CONF") != nullptr)
        GTEST_SKIP() << "MALLOC_CONF is set";
    EXPECT_STREQ(ReadSetting<const char*>("opt.thp"), "always");
    EXPECT_EQ(ReadSetting<unsigned>("opt.narenas"), 1u);
    EXPECT_FALSE(ReadSetting<bool>("opt.background_thread"));

    // A slab_sizes value jemalloc cannot read is passed over with a message on stderr and
    // the default left in place: read back the slab of every class up to 4 KiB. A slab
    // holds at most 512 blocks, which keeps the 8- and 16-byte classes below four pages.
    const auto page = ReadSetting<std::size_t>("arenas.page");
    const auto bins = ReadSetting<unsigned>("arenas.nbins");
    unsigned checked = 0;
    for (unsigned bin = 0; bin < bins; ++bin) {
        const std::string prefix = "arenas.bin." + std::to_string(bin);
        const auto size = ReadSetting<std::size_t>((prefix + ".size").c_str());
        if (size > 4096)
            continue;
        const auto slab = ReadSetting<std::size_t>((prefix + ".slab_size").c_str());
        const auto blocks = ReadSetting<std::uint32_t>((prefix + ".nregs").c_str());
        EXPECT_TRUE(slab >= 4 * page || blocks == 512) << size << "-byte blocks: " << slab << " bytes a slab";
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}

}  // namespace
