// Starting programs, desktop entries and documents through the shell-helper library, loaded
// by name. The children are real programs (small scripts) that record their arguments and
// working folder; a stand-in xdg-open first on PATH records what it was asked to open.

#include "InstallerLibrary.h"
#include "InstallerTestFiles.h"
#include "TestEnvironment.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using installer_test::WaitForFile;
using StartFunction = int(const char*, const char*, int, int);

// Passed as the third argument by every start in these tests; none of them varies it.
constexpr int kShowNormal = 1;

// The body is plain sh after the shebang line. The permissions call replaces the whole mode,
// giving 0744, so the script can be executed by its owner, which is the user running the test.
void WriteProgram(const fs::path& file, const std::string& body)
{
    testsupport::writeFile(file, "#!/bin/sh\n" + body);
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// A program that records its working folder and then each argument in brackets, one a
// line, into record (written whole, then moved in place).
std::string RecorderBody(const fs::path& record)
{
    // WaitForFile looks only at whether the file exists, so the text goes to a ".part" file first
    // and the rename makes a complete record appear at once. The path stands between single quotes
    // in the script and so must not contain one itself.
    return "{ pwd -P; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" + record.string() +
           ".part' && mv '" + record.string() + ".part' '" + record.string() + "'\n";
}

// True when this process has no child left to reap.
bool NoChildLeft()
{
    // With WNOHANG a child still running gives 0 and a finished one gives its pid; only a process
    // with no children at all gets -1 with ECHILD, so both a running child and a zombie make this
    // false.
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

// User plus system time of this process over all its threads; RUSAGE_SELF leaves out the children,
// so a started script's own work does not count.
double CpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The order of the members matters, which is why the access sections alternate: the folder comes
// before the paths built on it and the library before the pointer taken from it. Destruction runs
// in reverse, so PATH is dealt with first, then the library is unloaded, and the folder goes last.
class StartExternalAppTest : public ::testing::Test {
protected:
    StartExternalAppTest()
        : m_library(VARLO_TOCKWELL_LIBRARY), start(m_library.get<StartFunction>("StartExternalApp")),
          folder(m_dir / "program folder"), bin(m_dir / "bin"), record(m_dir / "record"),
          m_path("PATH", bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"))
    {
        fs::create_directories(folder);
        fs::create_directories(bin);
        // The stand-in opener and a program found on PATH record like any other program.
        WriteProgram(bin / "xdg-open", RecorderBody(record));
        WriteProgram(bin / "varlo-recorder", RecorderBody(record));
        WriteProgram(folder / "recorder", RecorderBody(record));
    }

    // Hands over one record and deletes it. Every start in a test writes to the same path, so
    // without the removal the next call could return the previous start's text.
    std::string Recorded()
    {
        EXPECT_TRUE(WaitForFile(record));
        std::string text = testsupport::readFile(record);
        fs::remove(record);
        return text;
    }

    // The scripts report their folder with pwd -P, which resolves links, so expected folders must
    // be resolved too. The path has to exist, or fs::canonical throws.
    std::string Canonical(const fs::path& path) { return fs::canonical(path).string(); }

private:
    testsupport::TempDir m_dir;
    InstallerLibrary m_library;

protected:
    // Points into m_library and is valid only while that is loaded.
    StartFunction* start;
    fs::path folder;
    fs::path bin;
    fs::path record;

private:
    testsupport::ScopedEnv m_path;
};

TEST_F(StartExternalAppTest, AProgramGetsItsParametersSplitOnceAndItsOwnFolder)
{
    // The expected text is what follows the folder line in the record. An empty pair of quotes
    // still counts as an argument, "[]", and quotes inside a word join it: a"b c"d is the single
    // argument "ab cd".
    const struct {
        const char* parameters;
        const char* arguments;
    } cases[] = {
        {nullptr, ""},
        {"one \"two words\" \"\" three", "[one]\n[two words]\n[]\n[three]\n"},
        {"  lead \t trail  ", "[lead]\n[trail]\n"},
        {"a\"b c\"d", "[ab cd]\n"},
        // Nothing is expanded or run: no shell sees the parameters.
        {"$HOME * ; $(touch pwned) `id` >out", "[$HOME]\n[*]\n[;]\n[$(touch]\n[pwned)]\n[`id`]\n[>out]\n"},
    };
    const std::string program = (folder / "recorder").string();
    for (const auto& c : cases) {
        ASSERT_EQ(start(program.c_str(), c.parameters, kShowNormal, 1), 1) << c.parameters;
        EXPECT_EQ(Recorded(), Canonical(folder) + "\n" + c.arguments) << c.parameters;
    }
    // The program runs in its own folder, so a shell expanding the last case would have left these
    // files there.
    EXPECT_FALSE(fs::exists(folder / "pwned"));
    EXPECT_FALSE(fs::exists(folder / "out"));
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(StartExternalAppTest, TheWaitFlagWaitsForTheEndWithoutUsingTheProcessor)
{
    const fs::path program = folder / "slow";
    WriteProgram(program, "sleep 1\necho ended > ended\n");
    const double cpuBefore = CpuSeconds();
    ASSERT_EQ(start(program.c_str(), nullptr, kShowNormal, 1), 1);
    const double cpuUsed = CpuSeconds() - cpuBefore;
    // Checked without waiting: the script writes this file after its sleep, so it can be here only
    // if the call lasted until the end.
    EXPECT_TRUE(fs::exists(folder / "ended"));
    // A second of waiting costs next to nothing; a polling wait would spend it all.
    EXPECT_LT(cpuUsed, 0.3);
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(StartExternalAppTest, WithoutTheWaitFlagItReturnsOnceStartedAndLeavesNoChild)
{
    const fs::path program = folder / "held";
    // The script cannot finish before "release" appears, which is written only after the call has
    // returned. The check that "ended" is absent therefore does not depend on timing.
    WriteProgram(program, "while [ ! -e release ]; do sleep 0.05; done\necho ended > ended\n");
    ASSERT_EQ(start(program.c_str(), nullptr, kShowNormal, 0), 1);
    EXPECT_FALSE(fs::exists(folder / "ended"));
    // The program is not this process's child: nothing is left here to reap.
    EXPECT_TRUE(NoChildLeft());
    testsupport::writeFile(folder / "release", "");
    EXPECT_TRUE(WaitForFile(folder / "ended"));
}

TEST_F(StartExternalAppTest, WhatCannotStartGivesZero)
{
    const fs::path noInterpreter = folder / "no-interpreter";
    testsupport::writeFile(noInterpreter, "#!/nonexistent/interpreter\n");
    fs::permissions(noInterpreter, fs::perms::owner_all);
    const fs::path link = folder / "link.desktop";
    testsupport::writeFile(link, "[Desktop Entry]\nType=Link\nURL=file:///\n");
    const fs::path noExec = folder / "no-exec.desktop";
    testsupport::writeFile(noExec, "[Desktop Entry]\nType=Application\nName=x\n[Other]\nExec=/bin/true\n");
    const fs::path missingProgram = folder / "missing.desktop";
    testsupport::writeFile(missingProgram, "[Desktop Entry]\nType=Application\nExec=/nonexistent/program %f\n");

    // Both wait values are tried because a failed start has to be reported even when the caller
    // does not wait for the program.
    for (const std::string& file : {std::string(), (folder / "missing").string(), std::string("varlo-no-such-program"),
                                    noInterpreter.string(), link.string(), noExec.string(), missingProgram.string()})
        for (const int wait : {0, 1})
            EXPECT_EQ(start(file.c_str(), "x", kShowNormal, wait), 0) << file << " wait " << wait;
    EXPECT_EQ(start(nullptr, nullptr, kShowNormal, 0), 0);
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(StartExternalAppTest, ADocumentReachesXdgOpenAsOneArgument)
{
    // A shell would split this name at its spaces and semicolon and run the part in $( ); the
    // record must show it whole.
    const fs::path document = folder / "my \"odd\" report; $(id) 'x'.txt";
    testsupport::writeFile(document, "text");
    ASSERT_EQ(start(document.c_str(), "ignored parameters", kShowNormal, 1), 1);
    EXPECT_EQ(Recorded(), Canonical(folder) + "\n[" + document.string() + "]\n");
    // A folder is opened the same way.
    ASSERT_EQ(start(folder.c_str(), nullptr, kShowNormal, 1), 1);
    EXPECT_EQ(Recorded(), Canonical(folder.parent_path()) + "\n[" + folder.string() + "]\n");
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(StartExternalAppTest, ABareNameIsFoundOnPathAndKeepsTheWorkingFolder)
{
    ASSERT_EQ(start("varlo-recorder", "a b", kShowNormal, 1), 1);
    EXPECT_EQ(Recorded(), Canonical(fs::current_path()) + "\n[a]\n[b]\n");
}

TEST_F(StartExternalAppTest, ARelativePathIsTheCallersAndItsFolderTheWorkingFolder)
{
    testsupport::writeFile(folder / "notes.txt", "text");
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process. Results are kept in variables and compared
    // after it is restored, with no ASSERT in between, whose early return would leave later tests
    // in this folder.
    fs::current_path(folder.parent_path());
    const int program = start("program folder/recorder", "a", kShowNormal, 1);
    const std::string programRecord = Recorded();
    const int document = start("program folder/notes.txt", nullptr, kShowNormal, 1);
    const std::string documentRecord = Recorded();
    fs::current_path(before);
    EXPECT_EQ(program, 1);
    EXPECT_EQ(programRecord, Canonical(folder) + "\n[a]\n");
    EXPECT_EQ(document, 1);
    // The opener runs in the document's folder, where the caller's relative path would no longer
    // lead to the file, so it must receive an absolute one.
    EXPECT_EQ(documentRecord, Canonical(folder) + "\n[" + Canonical(folder) + "/notes.txt]\n");
}

TEST_F(StartExternalAppTest, ADesktopEntryRunsItsExecLine)
{
    const fs::path entry = folder / "recorder.desktop";
    testsupport::writeFile(entry, "# an entry\n[Desktop Entry]\nName=Recorder\nType = Application\n"
                                  "Exec=\"" + (folder / "recorder").string() +
                                      "\" first \"quoted \\\\\"arg\\\\\"\" 100%% %f %U\n"
                                      "[Desktop Action other]\nExec=/bin/false\n");
    ASSERT_EQ(start(entry.c_str(), "extra", kShowNormal, 1), 1);
    EXPECT_EQ(Recorded(),
              Canonical(folder) + "\n[first]\n[quoted \"arg\"]\n[100%]\n[extra]\n");
    EXPECT_TRUE(NoChildLeft());
}

}  // namespace
