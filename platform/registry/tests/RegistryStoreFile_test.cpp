#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "TestEnvironment.h"
#include "registry/Registry.h"
#include "registry/SettingsStore.h"
#include "registry/SqliteDatabase.h"
#include "registry/StoreLocation.h"

#include <fcntl.h>
#include <filesystem>
#include <future>
#include <iostream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace platform::registry;
using detail::SettingsStore;

namespace {

namespace fs = std::filesystem;

constexpr int kValues = 200;
constexpr const char* kKeyPath = "Software\\Store";

std::string valueName(int index)
{
    return "Value" + std::to_string(index);
}

std::string valueText(int index)
{
    return "text of value " + std::to_string(index) + std::string(index % 200, 'v');
}

fs::path walFile(const fs::path& file)
{
    return file.string() + "-wal";
}

fs::path shmFile(const fs::path& file)
{
    return file.string() + "-shm";
}

// Writes every value into one key, each in a transaction of its own as a program would.
void writeValues(const fs::path& file)
{
    SettingsStore store(file.string(), false);
    std::int64_t key = 0;
    ASSERT_EQ(store.reach(SettingsStore::kRootKey, {"Software", "Store"}, SettingsStore::Missing::Create, key),
              Status::Ok);
    for (int i = 0; i < kValues; ++i) {
        const std::string text = valueText(i);
        ASSERT_EQ(store.set(key, valueName(i), ValueType::Binary, text.data(), text.size()), Status::Ok) << i;
    }
}

// Reads every value through the public keys of the current user's store; the number of
// values missing or wrong.
int missingValues()
{
    std::unique_ptr<Key> key;
    if (Status status = Key::open(Root::CurrentUser, kKeyPath, Access::Read, key); status != Status::Ok) {
        std::cerr << "opening the key: " << statusText(status) << ": " << lastFailureText() << "\n";
        return kValues;
    }
    int missing = 0;
    for (int i = 0; i < kValues; ++i) {
        std::vector<std::uint8_t> data;
        const std::string text = valueText(i);
        if (key->readBinary(valueName(i), data) != Status::Ok || std::string(data.begin(), data.end()) != text)
            ++missing;
    }
    return missing;
}

// Lets the user nobody reach the store's folder and read its files, as a user who may only
// read the machine's store can.
void letOthersRead(const fs::path& root, const fs::path& file)
{
    for (fs::path folder = file.parent_path();; folder = folder.parent_path()) {
        fs::permissions(folder, fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec,
                        fs::perm_options::add);
        if (folder == root)
            break;
    }
    for (const fs::path& each : {file, walFile(file), shmFile(file)})
        fs::permissions(each, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read);
}

struct FileState {
    std::string bytes;
    struct timespec modified {};
};

FileState fileState(const fs::path& file)
{
    FileState state;
    state.bytes = testsupport::readFile(file);
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0)
        state.modified = info.st_mtim;
    return state;
}

}  // namespace

// Opens the current user's store through the public keys and checks every value; with the
// argument "nobody", as the user nobody first when started as root: that user may only read.
VARLO_TEST_CHILD(storeReader)
{
    if (!args.empty() && args[0] == "nobody" && ::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) {
            std::cerr << "cannot become nobody\n";
            return 2;
        }
    }
    const int missing = missingValues();
    if (missing != 0)
        std::cerr << missing << " values missing\n";
    return missing == 0 ? 0 : 1;
}

// Creates a key of its own and a value in it, in the current user's store.
VARLO_TEST_CHILD(storeCreator)
{
    std::unique_ptr<Key> key;
    Status status = Key::create(Root::CurrentUser, "Software\\Created\\" + args.at(0), Access::ReadWrite, key);
    if (status == Status::Ok)
        status = key->writeString("Name", args.at(0));
    if (status != Status::Ok)
        std::cerr << args.at(0) << ": " << statusText(status) << ": " << lastFailureText() << "\n";
    return status == Status::Ok ? 0 : 1;
}

TEST(RegistryStoreFile, OpeningAStoreAgainAndAgainChangesNoneOfItsFiles)
{
    testsupport::IsolatedEnvironment env;
    const fs::path file = storeFile(Root::CurrentUser);
    ASSERT_TRUE(detail::createStoreFolder({file}));
    writeValues(file);
    // The last connection to close checkpointed the WAL and emptied it, keeping the files.
    ASSERT_TRUE(fs::exists(walFile(file)));
    ASSERT_TRUE(fs::exists(shmFile(file)));
    EXPECT_EQ(fs::file_size(walFile(file)), 0u);
    const FileState before = fileState(file);

    // Each reader is a process of its own that may write the store, and closes it at exit.
    for (int run = 0; run < 12; ++run)
        ASSERT_EQ(testsupport::runChild("storeReader"), 0) << run;
    for (int run = 0; run < 12; ++run) {
        SettingsStore store(file.string(), false);
        std::int64_t key = 0;
        ASSERT_EQ(store.reach(SettingsStore::kRootKey, {"Software", "Store"}, SettingsStore::Missing::NotFound, key),
                  Status::Ok);
    }

    EXPECT_EQ(fs::file_size(walFile(file)), 0u);
    const FileState after = fileState(file);
    EXPECT_TRUE(after.bytes == before.bytes);
    EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
    EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
    EXPECT_EQ(testsupport::runChild("storeReader"), 0);
}

TEST(RegistryStoreFile, AWalLeftFullShrinksAtTheNextCloseAndEveryValueStaysReadable)
{
    testsupport::IsolatedEnvironment env;
    const fs::path file = storeFile(Root::CurrentUser);
    ASSERT_TRUE(detail::createStoreFolder({file}));
    // While one connection stays open nobody checkpoints the WAL at close: a copy taken then
    // is a store whose WAL holds every commit, as one left by programs that never emptied it.
    const fs::path scratch = env.root() / "scratch.db";
    {
        SettingsStore holder(scratch.string(), false);
        writeValues(scratch);
        fs::copy_file(scratch, file);
        fs::copy_file(walFile(scratch), walFile(file));
    }
    const auto fullSize = fs::file_size(walFile(file));
    ASSERT_GT(fullSize, kValues * 4096u);

    EXPECT_EQ(testsupport::runChild("storeReader"), 0);
    EXPECT_EQ(fs::file_size(walFile(file)), 0u) << "was " << fullSize;

    // A user who may only read opens the store without a WAL to rebuild from.
    letOthersRead(env.root(), file);
    EXPECT_EQ(testsupport::runChild("storeReader", {"nobody"}), 0);
    {
        testsupport::ScopedEnv readOnly("VARLO_SETTINGS_READONLY", "1");
        SettingsStore store(file.string(), true);
        ASSERT_FALSE(store.empty());
        std::int64_t key = 0;
        ASSERT_EQ(store.reach(SettingsStore::kRootKey, {"Software", "Store"}, SettingsStore::Missing::NotFound, key),
                  Status::Ok);
        EXPECT_EQ(store.valueNames(key).size(), static_cast<std::size_t>(kValues));
    }
    EXPECT_EQ(fs::file_size(walFile(file)), 0u);
}

TEST(RegistryStoreFile, WritingBackTheOpenStoresEmptiesTheirWalAsTheirCloseWould)
{
    // A program that ends without closing its stores writes them back first: the store file
    // then holds every value, with an empty WAL, as a closed store does.
    testsupport::IsolatedEnvironment env;
    {
        std::unique_ptr<Key> key;
        ASSERT_EQ(Key::create(Root::CurrentUser, kKeyPath, Access::ReadWrite, key), Status::Ok);
        for (int i = 0; i < kValues; ++i) {
            const std::string text = valueText(i);
            ASSERT_EQ(key->writeBinary(valueName(i), text.data(), text.size()), Status::Ok) << i;
        }
    }
    // The process keeps the store open: every commit is still in the WAL.
    const fs::path file = storeFile(Root::CurrentUser);
    ASSERT_GT(fs::file_size(walFile(file)), kValues * 100u);

    EXPECT_TRUE(writeBackStores());
    EXPECT_EQ(fs::file_size(walFile(file)), 0u);
    EXPECT_GT(fs::file_size(file), kValues * 100u);
    EXPECT_EQ(missingValues(), 0);
    EXPECT_EQ(testsupport::runChild("storeReader"), 0);
}

TEST(RegistryStoreFile, AWalGrownByOneLargeCommitShrinksWithTheNextCommitWhileTheStoreStaysOpen)
{
    testsupport::IsolatedEnvironment env;
    const fs::path file = storeFile(Root::CurrentUser);
    ASSERT_TRUE(detail::createStoreFolder({file}));
    SettingsStore store(file.string(), false);
    std::int64_t key = 0;
    ASSERT_EQ(store.reach(SettingsStore::kRootKey, {"Software", "Store"}, SettingsStore::Missing::Create, key),
              Status::Ok);
    // Large enough that the commit is checkpointed right after it, so the next one restarts
    // the WAL from its beginning.
    const std::string large(6 << 20, 'x');
    ASSERT_EQ(store.set(key, "Large", ValueType::Binary, large.data(), large.size()), Status::Ok);
    const auto grown = fs::file_size(walFile(file));
    ASSERT_GT(grown, large.size());

    ASSERT_EQ(store.set(key, "Small", ValueType::Binary, "s", 1), Status::Ok);
    EXPECT_LT(fs::file_size(walFile(file)), grown / 10);
    Value value;
    ASSERT_EQ(store.query(key, "Large", value), Status::Ok);
    EXPECT_TRUE(std::string(value.data.begin(), value.data.end()) == large);
}

TEST(RegistryStoreFile, ProcessesCreatingANewStoreAtOnceShareOneSchema)
{
    testsupport::IsolatedEnvironment env;
    const std::vector<std::string> names{"a", "b", "c", "d", "e", "f"};
    std::vector<std::unique_ptr<testsupport::ChildProcess>> children;
    for (const auto& name : names)
        children.push_back(std::make_unique<testsupport::ChildProcess>("storeCreator", std::vector{name}));
    for (auto& child : children)
        EXPECT_EQ(child->wait(), 0);

    const fs::path file = storeFile(Root::CurrentUser);
    detail::SqliteDatabase db(file.string(), true);
    const auto number = [&](const char* sql) {
        return db.transaction(false, [&] {
            auto query = db.statement(sql);
            return query.step() ? query.columnInt(0) : -1;
        });
    };
    EXPECT_EQ(number("PRAGMA user_version"), 1);
    EXPECT_EQ(number("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('keys', 'vals')"), 2);
    EXPECT_EQ(number("SELECT count(*) FROM keys WHERE parent IS NULL"), 1);

    std::unique_ptr<Key> created;
    ASSERT_EQ(Key::open(Root::CurrentUser, "Software\\Created", Access::Read, created), Status::Ok);
    EXPECT_EQ(created->subKeyNames(), names);
}

TEST(RegistryStoreFile, AFolderOrAFifoInTheStoresPlaceIsAStoreThatCannotBeReadWithoutAWait)
{
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
        testsupport::IsolatedEnvironment environment;
        const fs::path file = storeFile(Root::CurrentUser);
        fs::create_directories(file.parent_path());
        ASSERT_EQ(fifo ? ::mkfifo(file.c_str(), 0600) : ::mkdir(file.c_str(), 0700), 0);
        auto opened = std::async(std::launch::async, [] {
            std::unique_ptr<Key> key;
            const Status status = Key::create(Root::CurrentUser, kKeyPath, Access::ReadWrite, key);
            return std::make_pair(status, lastFailureText());
        });
        if (opened.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            // A reader waiting on the FIFO ends when a writer comes and goes.
            const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
            ADD_FAILURE() << "opening the store waits on what is in its place";
        }
        const auto [status, failure] = opened.get();
        EXPECT_EQ(status, Status::Failed);
        EXPECT_NE(failure.find("not a regular file"), std::string::npos) << failure;
        EXPECT_EQ(fifo ? fs::is_fifo(file) : fs::is_directory(file), true);
    }
}
