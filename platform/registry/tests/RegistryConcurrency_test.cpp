/*
 * Stress-tests the registry with writers running at once, first as two child processes and then as
 * six threads of one process. writeValues derives each path, name and text from the writer's name
 * and an index alone, so expectAllValues can compute the same data again and count what was lost.
 * The checks start only after the writers have been waited for or joined.
 */
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "TestEnvironment.h"
#include "registry/Registry.h"

#include <iostream>
#include <string>
#include <thread>
#include <vector>

using namespace platform::registry;

namespace {

constexpr int kGroups = 16;

// The modulo reuses the groups: indexes 0, 16 and 32 all land in Group0, so a group is reached
// again and again while it fills.
std::string groupPath(const std::string& writer, int index)
{
    return "Software\\Race\\" + writer + "\\Group" + std::to_string(index % kGroups);
}

std::string valueName(int index)
{
    return "Value" + std::to_string(index);
}

std::string valueText(const std::string& writer, int index)
{
    // The padding varies the length: index 123 ends in 23 extra characters. A text cut short or
    // swapped with another fails the comparison.
    return writer + " wrote value " + std::to_string(index) + std::string(index % 50, 'x');
}

// Writes count values spread over the writer's own groups, a dword each into one key shared
// by every writer, and opens the shared key chain anew again and again, so that writers
// race to create the same keys. Returns the first failure, or Ok.
Status writeValues(const std::string& writer, int count)
{
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<Key> key;
        if (Status status = Key::create(Root::CurrentUser, groupPath(writer, i), Access::ReadWrite, key);
            status != Status::Ok)
            return status;
        if (Status status = key->writeString(valueName(i), valueText(writer, i)); status != Status::Ok)
            return status;
        std::unique_ptr<Key> shared;
        const std::string sharedPath = "Software\\Race\\Shared\\Chain" + std::to_string(i % 7) + "\\End";
        if (Status status = Key::create(Root::CurrentUser, sharedPath, Access::ReadWrite, shared); status != Status::Ok)
            return status;
        // The writer's name has to be part of the value name, since the writers share these keys
        // and would otherwise overwrite each other's index.
        if (Status status = shared->writeDword(writer + "-" + std::to_string(i), static_cast<std::uint32_t>(i));
            status != Status::Ok)
            return status;
    }
    return Status::Ok;
}

void expectAllValues(const std::string& writer, int count)
{
    int missing = 0;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<Key> key;
        std::string text;
        std::uint32_t number = 0;
        const std::string sharedPath = "Software\\Race\\Shared\\Chain" + std::to_string(i % 7) + "\\End";
        // The order matters: key serves first for the group and then for the shared chain, and ||
        // stops at the first failure, so an index counts as missing at most once.
        if (Key::open(Root::CurrentUser, groupPath(writer, i), Access::Read, key) != Status::Ok ||
            key->readString(valueName(i), text) != Status::Ok || text != valueText(writer, i) ||
            Key::open(Root::CurrentUser, sharedPath, Access::Read, key) != Status::Ok ||
            key->readDword(writer + "-" + std::to_string(i), number) != Status::Ok ||
            number != static_cast<std::uint32_t>(i))
            ++missing;
    }
    EXPECT_EQ(missing, 0) << writer;
}

}  // namespace

VARLO_TEST_CHILD(registryWriter)
{
    const Status status = writeValues(args.at(0), std::stoi(args.at(1)));
    if (status != Status::Ok)
        std::cerr << args.at(0) << ": " << statusText(status) << ": " << lastFailureText() << "\n";
    return status == Status::Ok ? 0 : 1;
}

TEST(RegistryConcurrency, TwoProcessesWritingAtOnceLoseNothing)
{
    testsupport::IsolatedEnvironment env;
    constexpr int kCount = 3000;
    // Neither store file exists yet: the children also race to create it.
    testsupport::ChildProcess first("registryWriter", {"first", std::to_string(kCount)});
    // Started before the first wait, or the two would run one after the other and never race.
    testsupport::ChildProcess second("registryWriter", {"second", std::to_string(kCount)});
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(second.wait(), 0);

    expectAllValues("first", kCount);
    expectAllValues("second", kCount);
    std::unique_ptr<Key> race;
    ASSERT_EQ(Key::open(Root::CurrentUser, "Software\\Race", Access::Read, race), Status::Ok);
    EXPECT_EQ(race->subKeyNames(), (std::vector<std::string>{"first", "second", "Shared"}));
    std::unique_ptr<Key> chain;
    ASSERT_EQ(race->openSubKey("Shared\\Chain0\\End", Access::Read, chain), Status::Ok);
    // Indexes 0, 7, 14 up to 2996 hit Chain0, which is 3000 / 7 rounded up: (3000 + 6) / 7 = 429
    // for each writer, 858 names in all.
    EXPECT_EQ(chain->valueNames().size(), 2u * ((kCount + 6) / 7));
}

TEST(RegistryConcurrency, ThreadsOfOneProcessShareTheStoreSafely)
{
    testsupport::IsolatedEnvironment env;
    constexpr int kThreads = 6;
    constexpr int kCount = 300;
    std::vector<Status> results(kThreads, Status::Failed);
    std::vector<std::thread> threads;
    // Each thread writes only its own element of results, which does not grow meanwhile, so no
    // lock is needed; t is captured by value because the loop changes it.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &results] { results[t] = writeValues("thread" + std::to_string(t), kCount); });
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(results[t], Status::Ok) << t << ": " << lastFailureText();
        expectAllValues("thread" + std::to_string(t), kCount);
    }
}
