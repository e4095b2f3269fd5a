// Making the folders of a path, loaded from the shell-helper library by name.

#include "InstallerLibrary.h"
#include "InstallerTestFiles.h"
#include "TestEnvironment.h"

#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using installer_test::Unwritable;

using EnsureFunction = int(int, const char*);

// One path to make and what should hold afterwards. The cases share one test folder and run in
// order, so each row has to allow for what earlier rows left there.
struct EnsureCase {
    const char* path;  // below the test folder
    int result;
    std::vector<const char*> folders;  // that exist afterwards
    std::vector<const char*> absent;   // that do not
};

TEST(EnsureDirectoryExists, MakesEachFolderThatASlashEndsAndStopsAtTheFirstFailure)
{
    const InstallerLibrary library(VARLO_TOCKWELL_LIBRARY);
    auto* ensure = library.get<EnsureFunction>("EnsureDirectoryExists");
    testsupport::TempDir root;
    fs::create_directories(root / "exists/a");
    testsupport::writeFile(root / "file", "in the way");
    fs::create_directory(root / "locked");
    const Unwritable locked(root / "locked");
    // The last case expects a refusal inside this folder, so the test ends here if the guard is
    // not in force.
    ASSERT_TRUE(locked.active());

    // A last part without a slash is not made: "last/a/b" gives last and last/a, yet still returns
    // 1. A failure does not undo earlier work: "kept/inner/../../file/x/" returns 0 at the regular
    // file, but kept/inner stays.
    const EnsureCase cases[] = {
        {"new/a/b/", 1, {"new", "new/a", "new/a/b"}, {}},
        {"last/a/b", 1, {"last", "last/a"}, {"last/a/b"}},
        {"exists/a/", 1, {"exists/a"}, {}},
        {"exists/a", 1, {"exists/a"}, {}},
        {"doubled//x///y/", 1, {"doubled/x/y"}, {}},
        {"file/x/", 0, {}, {"file/x"}},
        {"file/", 0, {}, {}},
        {"kept/inner/../../file/x/", 0, {"kept/inner"}, {"file/x"}},
        {"locked/new/", 0, {}, {"locked/new"}},
    };
    for (const EnsureCase& c : cases) {
        // Joining as paths keeps the trailing and doubled slashes, which the cases depend on.
        const std::string path = (root.path() / c.path).string();
        EXPECT_EQ(ensure(0, path.c_str()), c.result) << c.path;
        for (const char* folder : c.folders)
            EXPECT_TRUE(fs::is_directory(root / folder)) << c.path << ": " << folder;
        for (const char* folder : c.absent)
            EXPECT_FALSE(fs::exists(root / folder)) << c.path << ": " << folder;
    }
    EXPECT_TRUE(fs::is_regular_file(root / "file"));

    // The unused first argument carries anything; a path without "/" makes nothing.
    EXPECT_EQ(ensure(-1, "varlo-no-folder-here"), 1);
    EXPECT_FALSE(fs::exists("varlo-no-folder-here"));
    EXPECT_EQ(ensure(0, nullptr), 0);
}

TEST(EnsureDirectoryExists, NewFoldersTakeTheUmask)
{
    const InstallerLibrary library(VARLO_TOCKWELL_LIBRARY);
    auto* ensure = library.get<EnsureFunction>("EnsureDirectoryExists");
    testsupport::TempDir root;
    for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
        // The umask belongs to the whole process, so the old one is put back before any assertion
        // can leave the test.
        const mode_t old = ::umask(mask);
        // The mask is written in decimal, so 022 gives "mask18" and 077 gives "mask63", a new
        // folder for each round.
        const fs::path folder = root / ("mask" + std::to_string(mask)) / "inner";
        EXPECT_EQ(ensure(0, (folder.string() + "/").c_str()), 1);
        ::umask(old);
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        // Mask 022 leaves 0755 and mask 077 leaves 0700.
        EXPECT_EQ(info.st_mode & 0777, 0777 & ~mask) << mask;
    }
}

TEST(EnsureDirectoryExists, CallersRacingForTheSamePathAllSucceed)
{
    const InstallerLibrary library(VARLO_TOCKWELL_LIBRARY);
    auto* ensure = library.get<EnsureFunction>("EnsureDirectoryExists");
    testsupport::TempDir root;
    for (int round = 0; round < 20; ++round) {
        // A new number each round means all nine folders, from the number down to h, are missing
        // when the race starts.
        const std::string path = (root / std::to_string(round)).string() + "/a/b/c/d/e/f/g/h/";
        std::atomic<int> ready = 0;
        std::atomic<int> failures = 0;
        std::vector<std::thread> callers;
        for (int i = 0; i < 6; ++i)
            callers.emplace_back([&] {
                ++ready;
                // Spinning until all six threads have arrived makes their calls overlap.
                while (ready < 6) {
                }
                if (ensure(0, path.c_str()) != 1)
                    ++failures;
            });
        // The threads use this round's path and counters by reference, so they must end before
        // those go out of scope.
        for (std::thread& caller : callers)
            caller.join();
        EXPECT_EQ(failures, 0) << path;
        EXPECT_TRUE(fs::is_directory(path));
    }
}

}  // namespace
