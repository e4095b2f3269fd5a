/*
 * Checks the text helpers directly and runs whole transfers against small shell scripts in the
 * place of the transfer programs. The fixture writes the templates and scripts, registers the
 * script folder and has the program paths read again. The filled request carries the server name
 * to the script, which chooses its behaviour by it: fail, run long, write no file or succeed. The
 * script also copies the request beside the local file, so a test can see what the program was
 * given. Outcomes come back through a completion function on the transfer's thread, under the
 * fixture's lock.
 */
#include "AS400DBMemberTransfer.h"
#include "OutsidePrograms.h"
#include "SiteInfoFolders.h"
#include "TestEnvironment.h"
#include "WorkFiles.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

TEST(AS400DBMemberTransferTexts, HostFileDescriptionFileAndTemplate)
{
    std::string host;
    ASSERT_TRUE(HostFileTextOf("QGPL.LIB/QCLSRC.FILE/HELLO.MBR", host));
    EXPECT_EQ(host, "QGPL/QCLSRC(HELLO)");
    // The first text has 20 characters and its second dot at 15, so the member would start at 21,
    // past the end. "QGPL.LIB" fails at its first dot: 4 + 5 = 9 against 8 characters.
    for (const char* bad : {"QGPL.LIB/QCLSRC.FILE", "QGPL.LIB", "nodots", "A.B"})
        EXPECT_FALSE(HostFileTextOf(bad, host)) << bad;

    EXPECT_EQ(DescriptionFileOf("/data/member.txt"), "/data/member.fdf");
    EXPECT_EQ(DescriptionFileOf("/data/archive.tar.gz"), "/data/archive.tar.fdf");
    EXPECT_EQ(DescriptionFileOf("/data/noextension"), "/data/noextension");
    EXPECT_EQ(DescriptionFileOf("/data.d/noextension"), "/data.d/noextension");  // a folder's dot is no extension

    struct Case {
        std::string text;
        std::string filled;
    };
    // In the fourth text "%REMOTEFILE%" is found at 12 and replaced by one letter, so the search
    // goes on from 13. "%LOCALFILE%" at 0 is then out of reach, while "%SERVER%" is still found.
    const Case cases[] = {
        {"%REMOTEFILE% %LOCALFILE% %LOCALFILEFDF% %SERVER%", "R L F S"},
        // A missing placeholder leaves the search where the previous one was.
        {"%REMOTEFILE% %LOCALFILEFDF%", "R F"},
        // One standing before an earlier one of the order is not replaced.
        {"%SERVER% %REMOTEFILE%", "%SERVER% R"},
        {"%LOCALFILE% %REMOTEFILE% %SERVER%", "%LOCALFILE% R S"},
        // Each once.
        {"%REMOTEFILE%%REMOTEFILE%", "R%REMOTEFILE%"},
        {"no placeholders", "no placeholders"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillTransferTemplate(c.text, "R", "L", "F", "S"), c.filled) << c.text;
}

// Stand-ins for the host-access product's programs: they keep a copy of the request file
// beside the local file and act by the server name the request carries.
constexpr const char* kStandIn = R"sh(#!/bin/sh
value() { sed -n "s/^$1=//p" "$2"; }
local=$(value LOCAL "$1")
cp "$1" "$local.request"
touch "$(value FDF "$1")"
case "$(value HOST "$1")" in
  fail) exit 3 ;;
  slow) exec sleep 30 ;;
  nofile) exit 0 ;;
esac
if [ "$(basename "$0")" = rtopcb.exe ]; then printf 'member data' > "$local"; fi
exit 0
)sh";

// The script looks up LOCAL, FDF and HOST by these names, so renaming one here breaks it. REMOTE
// is only seen in the copied request.
constexpr const char* kTemplate = "REMOTE=%REMOTEFILE%\nLOCAL=%LOCALFILE%\nFDF=%LOCALFILEFDF%\nHOST=%SERVER%\n";

class AS400DBMemberTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test writes the same templates, each by rename, so tests may run at once.
        fs::create_directories(GetTemplateFolder());
        for (const char* name : {"transfer.tto", "transfer.tfr"}) {
            const fs::path target = fs::path(GetTemplateFolder()) / name;
            // The process number in the name keeps test processes running at once from writing the
            // same staged file; the rename then replaces the template in one step.
            const fs::path staged = target.string() + "." + std::to_string(getpid());
            writeFile(staged, kTemplate);
            fs::rename(staged, target);
        }
        // Both programs are the same script, which looks at its own name: only as rtopcb.exe, the
        // download program, does it write the local file.
        for (const char* name : {"rtopcb.exe", "rfrompcb.exe"}) {
            writeFile(programs.path() / name, kStandIn);
            // Without the execute permission the script could not be started.
            fs::permissions(programs.path() / name, fs::perms::owner_all);
        }
        configure(programs.path());
    }

    // Leaves no program configured, as the script folder goes away with the fixture.
    void TearDown() override { configure({}); }

    // Registers the product's open command, from which the program folder is taken; a
    // command without a folder configures no transfer programs.
    static void configure(const fs::path& folder)
    {
        using namespace platform::registry;
        const std::string key = "Software\\Classes\\AS/400 DataBase Member\\Shell\\Open\\Command";
        std::unique_ptr<Key> open;
        ASSERT_EQ(Key::create(Root::CurrentUser, key, Access::ReadWrite, open), Status::Ok);
        const std::string command = folder.empty() ? "cwbtf %1" : "\"" + (folder / "cwbtf.exe").string() + "\" \"%1\"";
        ASSERT_EQ(open->writeString("", command), Status::Ok);
        // Must follow the registry write, because the program folder is taken from the command
        // just stored.
        InitAs400TransferPrograms();
    }

    // Starts the transfer and waits for its completion; the error record it got.
    CError run(CAS400DBMemberTransfer& transfer)
    {
        transfer.set_completion_function([this](CError& error) {
            std::lock_guard guard(lock);
            outcome = error;
            ++completions;
            done.notify_all();
        });
        // The completion function has to be in place before this, since the thread may finish at
        // once.
        transfer.start();
        std::unique_lock guard(lock);
        // The predicate also covers a completion that came before the wait began. It looks at the
        // running count, so a test that calls run() again must set completions to 0 first, or it
        // gets the previous outcome back.
        EXPECT_TRUE(done.wait_for(guard, std::chrono::seconds(30), [this] { return completions > 0; }));
        return outcome;
    }

    std::string local(const std::string& name) const { return (files.path() / name).string(); }

    testsupport::IsolatedEnvironment env;
    testsupport::TempDir programs;
    testsupport::TempDir files;
    // Guards outcome and completions, which the transfer's thread writes. The transfers are locals
    // of the tests and their destructors join that thread, so it has ended before these members
    // are destroyed.
    std::mutex lock;
    std::condition_variable done;
    CError outcome;
    int completions = 0;
};

TEST_F(AS400DBMemberTransferTest, DownloadRunsTheReceiveProgramOnAFilledRequest)
{
    CAS400DBMemberTransfer transfer("QGPL.LIB/QCLSRC.FILE/HELLO.MBR", local("hello.txt"), "as400.example.com");
    const CError error = run(transfer);
    EXPECT_TRUE(error.is_ok()) << error.name_of() << " " << error.text4_of();
    EXPECT_EQ(completions, 1);
    // Certain at this point, as the state is set before the completion function is called.
    EXPECT_EQ(transfer.state(), CAS400DBMemberTransfer::kFinished);
    EXPECT_EQ(readFile(local("hello.txt")), "member data");
    EXPECT_EQ(readFile(local("hello.txt.request")),
              "REMOTE=QGPL/QCLSRC(HELLO)\nLOCAL=" + local("hello.txt") + "\nFDF=" + local("hello.fdf") +
                  "\nHOST=as400.example.com\n");
    // The request and description files are gone.
    EXPECT_FALSE(fs::exists(fs::path(GetTempWorkFolder()) / "temp.tto"));
    // The script had created this file, so its absence shows that the transfer removed it.
    EXPECT_FALSE(fs::exists(local("hello.fdf")));
    transfer.stop();  // a finished transfer stops at once
    // Stopping after the end must not report a second outcome.
    EXPECT_EQ(completions, 1);
}

TEST_F(AS400DBMemberTransferTest, UploadRunsTheSendProgram)
{
    writeFile(local("up.txt"), "to the host");
    CAS400DBMemberTransfer transfer("LIB.LIB/FILE.FILE/MBR.MBR", local("up.txt"), "host");
    transfer.set_direction(CAS400DBMemberTransfer::kUpload);
    // The send script leaves the local file alone and the transfer does not look it up after an
    // upload, so success rests on the exit code.
    const CError error = run(transfer);
    EXPECT_TRUE(error.is_ok()) << error.name_of();
    EXPECT_NE(readFile(local("up.txt.request")).find("REMOTE=LIB/FILE(MBR)"), std::string::npos);
    EXPECT_FALSE(fs::exists(fs::path(GetTempWorkFolder()) / "temp.tfr"));
}

TEST_F(AS400DBMemberTransferTest, FailuresReachTheCompletionFunction)
{
    struct Case {
        const char* what;
        std::string member;
        std::string server;
        int code;
    };
    // Each case ends run() at another point: the path check before any file is made, the exit code
    // 3 of the script, and the lookup of the local file after an exit code of 0.
    const Case cases[] = {
        {"member path with two dots", "LIB.LIB/FILE.FILE", "host", CError::AS400_BADINPUTFILE},
        {"program fails", "LIB.LIB/FILE.FILE/MBR.MBR", "fail", CError::GENERAL_ERROR},
        {"no file downloaded", "LIB.LIB/FILE.FILE/MBR.MBR", "nofile", CError::FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        completions = 0;
        // The local file is named after the case, so a file left by one case cannot pass for the
        // download of another.
        CAS400DBMemberTransfer transfer(c.member, local(std::string(c.what) + ".txt"), c.server);
        const CError error = run(transfer);
        EXPECT_EQ(error.code_of(), c.code) << c.what << ": " << error.name_of() << " " << error.text4_of();
        EXPECT_EQ(completions, 1) << c.what;
    }
    // The script copies its request before anything else, so a missing copy means it did not run.
    EXPECT_FALSE(fs::exists(local("member path with two dots.txt.request")));  // no program was run
}

TEST_F(AS400DBMemberTransferTest, WithoutAConfiguredProgramItFailsClearly)
{
    // Replaces the script folder that SetUp() registered.
    configure({});
    CAS400DBMemberTransfer transfer("LIB.LIB/FILE.FILE/MBR.MBR", local("x.txt"), "host");
    const CError error = run(transfer);
    EXPECT_EQ(error.code_of(), CError::UNABLE_TO_CREATE_PROCESS);
    EXPECT_EQ(error.text4_of(), "no AS/400 receive-to-PC transfer program is configured");

    // A configured folder without the programs: the program cannot be started.
    testsupport::TempDir empty;
    // Now a program path exists but the file behind it does not, so the failure comes from
    // starting the program. The code is the same as above; only the text tells the two apart, here
    // by naming rtopcb.exe.
    configure(empty.path());
    completions = 0;
    CAS400DBMemberTransfer missing("LIB.LIB/FILE.FILE/MBR.MBR", local("y.txt"), "host");
    const CError notStarted = run(missing);
    EXPECT_EQ(notStarted.code_of(), CError::UNABLE_TO_CREATE_PROCESS);
    EXPECT_NE(notStarted.text4_of().find("rtopcb.exe"), std::string::npos) << notStarted.text4_of();
    // The request file had been written before the start failed, so it has to be cleaned up on
    // that path too.
    EXPECT_FALSE(fs::exists(fs::path(GetTempWorkFolder()) / "temp.tto"));
}

// Both calls are expected to end alike, because run() ends the program on any state other than
// running.
TEST_F(AS400DBMemberTransferTest, StopAndPauseEndARunningProgramAsCancelled)
{
    for (const bool pause : {false, true}) {
        completions = 0;
        // For "slow" the script turns into a sleep of 30 seconds by exec, so the signal reaches
        // the sleep itself. Returning within the 10 seconds allowed below shows that the program
        // was ended and not waited out.
        CAS400DBMemberTransfer transfer("LIB.LIB/FILE.FILE/MBR.MBR", local(pause ? "p.txt" : "s.txt"), "slow");
        transfer.set_completion_function([this](CError& error) {
            std::lock_guard guard(lock);
            outcome = error;
            ++completions;
        });
        transfer.start();
        // Wait until the program runs (it copies the request first).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Without this wait the request could arrive before the program was started, and ending a
        // running child would not be tested.
        while (!fs::exists(local(pause ? "p.txt.request" : "s.txt.request")) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto before = std::chrono::steady_clock::now();
        if (pause)
            transfer.pause();
        else
            transfer.stop();
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
        EXPECT_EQ(transfer.state(), CAS400DBMemberTransfer::kFinished);
        std::lock_guard guard(lock);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(outcome.code_of(), CError::AS400_CANCEL) << outcome.name_of();
    }
}

}  // namespace
