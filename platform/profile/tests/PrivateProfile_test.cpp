// Profile files on disk: written by one process and read by another, replaced whole, and
// concurrent writers (threads and processes) that never lose each other's sections.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "TestEnvironment.h"
#include "profile/PrivateProfile.h"

using namespace platform::profile;

namespace {

// Runs the file-level profile functions against real files under each test's own root folder. One
// test hands a file to a child process and takes it back, one lets threads and child processes
// write a single file at once, and one checks the file mode, refused edits and deletions. The
// child entry points report through their return value alone, which the parent expects to be 0.
// WriteOwnSection runs both in the parent's threads and in the writer children, so the final check
// can treat every writer alike.
constexpr int kKeysPerWriter = 20;

// Writes kKeysPerWriter keys into the writer's own section, one file replacement each, and
// counts a shared section up, so that every write races the others.
bool WriteOwnSection(const std::string& file, const std::string& writer)
{
    for (int i = 0; i < kKeysPerWriter; ++i) {
        // The value carries the writer's name, so a value that lands in another section is
        // noticed: writer p0_t1 stores key3=p0_t1-3.
        if (!WritePrivateProfileString(writer, "key" + std::to_string(i), writer + "-" + std::to_string(i), file))
            return false;
        // Reading and raising the count inside one callback is what makes it exact. A separate
        // read followed by a write would let two writers store the same number.
        const bool counted = UpdatePrivateProfile(file, [](ProfileText& text) {
            return text.set("Shared", "count", std::to_string(text.getInt("Shared", "count", 0) + 1));
        });
        if (!counted)
            return false;
    }
    return true;
}

}  // namespace

VARLO_TEST_CHILD(profile_writer)
{
    // args: file, writer name, threads
    const int threads = std::stoi(args.at(2));
    std::vector<std::thread> workers;
    // One int per thread, sized before any thread starts. A vector<bool> packs its elements into
    // shared bits, so threads setting neighbours would race.
    std::vector<int> ok(threads, 0);
    // t is copied because the loop changes it while the threads run; the other captures are
    // references and rely on the join below.
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] { ok[t] = WriteOwnSection(args.at(0), args.at(1) + "_t" + std::to_string(t)); });
    for (std::thread& worker : workers)
        worker.join();
    for (int result : ok) {
        if (!result)
            return 1;
    }
    return 0;
}

VARLO_TEST_CHILD(profile_reader)
{
    // args: file; answers 0 when it reads what the parent wrote.
    const std::string& file = args.at(0);
    // Each check has its own return value, so the number tells which one failed.
    if (GetPrivateProfileString("Layout", "title", "", file) != "Report ~ one")
        return 1;
    // Section and key are spelled in another case than the parent wrote them, and the default -1
    // cannot pass for the stored 3.
    if (GetPrivateProfileInt("layout", "SIZE", -1, file) != 3)
        return 2;
    if (GetPrivateProfileInt("layout", "missing", 17, file) != 17)
        return 3;
    return WritePrivateProfileString("Child", "answer", "42", file) ? 0 : 4;
}

TEST(PrivateProfile, AFileWrittenByOneProcessIsReadByAnother)
{
    testsupport::IsolatedEnvironment environment;
    const std::string file = (environment.root() / "user.ini").string();
    EXPECT_EQ(GetPrivateProfileString("Layout", "title", "none", file), "none");  // no file yet
    EXPECT_EQ(GetPrivateProfileInt("Layout", "size", 9, file), 9);
    ASSERT_TRUE(WritePrivateProfileString("Layout", "title", "Report ~ one", file));
    ASSERT_TRUE(WritePrivateProfileString("Layout", "Size", "3", file));
    ASSERT_EQ(testsupport::runChild("profile_reader", {file}), 0);
    EXPECT_EQ(GetPrivateProfileInt("child", "answer", 0, file), 42);
    // The whole text is compared, which also pins the order of the keys and the blank line before
    // the section the child added.
    EXPECT_EQ(testsupport::readFile(file), "[Layout]\ntitle=Report ~ one\nSize=3\n\n[Child]\nanswer=42\n");
}

TEST(PrivateProfile, ConcurrentWritersNeverLoseEachOthersSections)
{
    testsupport::IsolatedEnvironment environment;
    const std::string file = (environment.root() / "shared.ini").string();
    constexpr int kProcesses = 4;
    constexpr int kThreads = 3;
    {
        std::vector<std::unique_ptr<testsupport::ChildProcess>> children;
        for (int p = 0; p < kProcesses; ++p)
            children.push_back(std::make_unique<testsupport::ChildProcess>(
                "profile_writer", std::vector<std::string> {file, "p" + std::to_string(p), std::to_string(kThreads)}));
        std::vector<std::thread> threads;
        std::vector<int> ok(kThreads, 0);
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] { ok[t] = WriteOwnSection(file, "parent_t" + std::to_string(t)); });
        for (std::thread& thread : threads)
            thread.join();
        // Waiting only after the parent's own threads have joined lets both groups write during
        // the same stretch of time.
        for (auto& child : children)
            EXPECT_EQ(child->wait(), 0);
        for (int result : ok)
            EXPECT_TRUE(result);
    }
    const ProfileText text = ReadPrivateProfile(file);
    std::vector<std::string> writers;
    for (int t = 0; t < kThreads; ++t) {
        // Rebuilds the names the writers gave themselves: parent_t0 to parent_t2 and p0_t0 to
        // p3_t2, 3 + 4 * 3 = 15 in all.
        writers.push_back("parent_t" + std::to_string(t));
        for (int p = 0; p < kProcesses; ++p)
            writers.push_back("p" + std::to_string(p) + "_t" + std::to_string(t));
    }
    for (const std::string& writer : writers) {
        for (int i = 0; i < kKeysPerWriter; ++i)
            EXPECT_EQ(text.value(writer, "key" + std::to_string(i)), writer + "-" + std::to_string(i));
    }
    // 15 writers with 20 rounds each make 300; one lost update would leave the count lower.
    EXPECT_EQ(text.getInt("Shared", "count", 0), static_cast<int>(writers.size()) * kKeysPerWriter);
    // No temporary file stays behind.
    int files = 0;
    // Counts the names that begin with shared.ini, so a leftover that adds a suffix to the file's
    // name raises the count above 1.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(environment.root()))
        files += entry.path().filename().string().find("shared.ini") == 0;
    EXPECT_EQ(files, 1);
}

TEST(PrivateProfile, ReplacingKeepsTheModeAndFailuresLeaveTheFile)
{
    testsupport::IsolatedEnvironment environment;
    const std::string file = (environment.root() / "mode.ini").string();
    testsupport::writeFile(file, "[A]\nx=1\n");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(WritePrivateProfileString("A", "y", "2", file));
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // st_mode also holds the file type, so only the permission bits are compared.
    EXPECT_EQ(status.st_mode & 0777, 0640u);

    // A change that cannot be stored, and an edit that gives up, write nothing.
    EXPECT_FALSE(WritePrivateProfileString("A", "bad", "line\nbreak", file));
    std::string error;
    // The callback changes the text before it gives up, which shows that its result, not the
    // change, decides whether the file is written.
    EXPECT_FALSE(UpdatePrivateProfile(file, [](ProfileText& text) {
        text.set("A", "z", "3");
        return false;
    }, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(testsupport::readFile(file), "[A]\nx=1\ny=2\n");

    // Deleting keeps the rest; deleting from a missing file makes none.
    EXPECT_TRUE(DeletePrivateProfileKey("a", "X", file));
    EXPECT_EQ(testsupport::readFile(file), "[A]\ny=2\n");
    EXPECT_TRUE(DeletePrivateProfileSection("A", file));
    EXPECT_EQ(testsupport::readFile(file), "");
    const std::string missing = (environment.root() / "missing.ini").string();
    EXPECT_TRUE(DeletePrivateProfileSection("A", missing));
    EXPECT_FALSE(std::filesystem::exists(missing));

    // A folder that does not exist: the write fails with its reason.
    const std::string nowhere = (environment.root() / "no" / "such.ini").string();
    EXPECT_FALSE(UpdatePrivateProfile(nowhere, [](ProfileText& text) { return text.set("A", "b", "c"); }, &error));
    // error still holds the text of the earlier failure, so a check for a non-empty string would
    // prove nothing; the path must appear in it.
    EXPECT_NE(error.find(nowhere), std::string::npos) << error;
}
