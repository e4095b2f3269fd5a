/*
 * Starts real child processes and checks, from the files they leave behind, that arguments, exit
 * states and error texts come through intact. The test executable doubles as the child:
 * recordArguments writes a log, and writeRecorderProgram wraps it in a shell script that can pose
 * as a viewer, an editor or xdg-open. A test starts a program, reaps it with exitCodeOf and only
 * then reads the log, which is complete only once the child has ended. Commands for file types
 * come from default values that setClassDefault puts into the settings store.
 */
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "ErrorText.h"
#include "ProgramStart.h"
#include "ShellCommands.h"
#include "TestEnvironment.h"
#include "registry/Registry.h"

#include <cerrno>
#include <filesystem>
#include <chrono>
#include <optional>
#include <mutex>
#include <condition_variable>
#include <sys/wait.h>

namespace fs = std::filesystem;
using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;

// Writes the arguments it was given after the log path into that file, each ending with NUL.
VARLO_TEST_CHILD(recordArguments)
{
    std::string log;
    // Index 0 is the log path, so recording starts at 1. The NUL is added as a char, because a
    // "\0" string literal would count as empty and add nothing.
    for (std::size_t i = 1; i < args.size(); ++i)
        log += args[i] + '\0';
    testsupport::writeFile(args.at(0), log);
    return 0;
}

namespace {

// Each entry would change if a shell, a quoting step or a %1 substitution touched it. The empty
// string shows that empty arguments are not dropped, and "; touch injected" would leave a file
// behind if a shell ran it.
const std::vector<std::string> kAwkwardArguments = {
    "two words", "\"quoted\"", "it's", "$HOME", "; touch injected", "*", "", "back\\slash", "line\nbreak", "%1",
};

// Splits the log at its NULs and keeps empty words: "one", NUL, NUL gives "one" and "". The text
// must end with a NUL, as recordArguments writes it, because the scan always moves to one past the
// NUL it found.
std::vector<std::string> recordedArguments(const fs::path& log)
{
    std::vector<std::string> words;
    std::string text = testsupport::readFile(log);
    for (std::size_t start = 0; start < text.size();) {
        const auto end = text.find('\0', start);
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// Waits for the child and reaps it, so call it once per process. A normal end gives the exit
// status and a death by signal gives 128 plus its number, for example 137 for signal 9; -1 means
// the wait itself failed.
int exitCodeOf(pid_t process)
{
    int status = 0;
    if (waitpid(process, &status, 0) != process)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A program that records its arguments in log (through this test executable).
fs::path writeRecorderProgram(const fs::path& program, const fs::path& log)
{
    // The link is resolved here, in the test process; inside the script /proc/self/exe would name
    // another program.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // With exec the recorder replaces the shell, so the process the test waits for is the recorder
    // itself. The single quotes let both paths contain spaces, and "$@" passes the arguments on
    // without splitting them.
    testsupport::writeFile(program, "#!/bin/sh\nexec '" + self + "' --varlo-child=recordArguments '" + log.string() +
                                        "' \"$@\"\n");
    fs::permissions(program, fs::perms::owner_all);
    return program;
}

// Stores the unnamed default value of a key under Software\Classes. A failed ASSERT here only
// leaves this helper: the test is marked as failed but its body goes on.
void setClassDefault(Root root, const std::string& key, const std::string& value)
{
    std::unique_ptr<Key> open;
    ASSERT_EQ(Key::create(root, "Software\\Classes\\" + key, Access::ReadWrite, open), Status::Ok) << key;
    ASSERT_EQ(open->writeString("", value), Status::Ok) << key;
}

}  // namespace

TEST(ProgramStart, ArgumentsReachTheProgramUnchanged)
{
    testsupport::IsolatedEnvironment env;
    const fs::path log = env.root() / "arguments";
    std::vector<std::string> arguments{"--varlo-child=recordArguments", log.string()};
    arguments.insert(arguments.end(), kAwkwardArguments.begin(), kAwkwardArguments.end());
    pid_t process = 0;
    ASSERT_TRUE(StartProgram(fs::read_symlink("/proc/self/exe").string(), arguments, &process));
    ASSERT_EQ(exitCodeOf(process), 0);
    EXPECT_EQ(recordedArguments(log), kAwkwardArguments);
    // The path is relative, so this looks in the working directory, where a shell that ran the
    // awkward argument would have created the file.
    EXPECT_FALSE(fs::exists("injected"));
}

TEST(ProgramStart, AProgramThatCannotStartReportsWhy)
{
    testsupport::IsolatedEnvironment env;
    testsupport::writeFile(env.root() / "not-executable", "#!/bin/sh\n");
    // The file exists but has no execute permission, which must be told apart from a missing one:
    // EACCES instead of ENOENT.
    fs::permissions(env.root() / "not-executable", fs::perms::owner_read | fs::perms::owner_write);
    const struct {
        std::string program;
        int error;
        const char* text;
    } cases[] = {
        {(env.root() / "missing").string(), ENOENT, "No such file or directory"},
        {"varlo-no-such-program", ENOENT, "No such file or directory"},
        {"", ENOENT, "No such file or directory"},
        {(env.root() / "not-executable").string(), EACCES, "Permission denied"},
    };
    for (const auto& c : cases) {
        // Cleared so that the value checked below must come from this call and not from an earlier
        // case.
        errno = 0;
        pid_t process = -1;
        EXPECT_FALSE(StartProgram(c.program, {"x"}, &process)) << c.program;
        EXPECT_EQ(errno, c.error) << c.program;
        EXPECT_STREQ(SpawnErrorText(), c.text) << c.program;
    }
}

TEST(ShellCommands, ShellOpenFileStartsProgramsAndHandsDocumentsToXdgOpen)
{
    testsupport::IsolatedEnvironment env;
    const fs::path bin = env.root() / "bin";
    fs::create_directories(bin);
    const fs::path openLog = env.root() / "opened";
    writeRecorderProgram(bin / "xdg-open", openLog);
    const fs::path programLog = env.root() / "ran";
    const fs::path program = writeRecorderProgram(bin / "viewer", programLog);
    // The bin folder goes first, so the recorder named xdg-open is found before an installed one,
    // and "viewer" can be started by its bare name.
    testsupport::ScopedEnv path("PATH", bin.string() + ":" + std::getenv("PATH"));

    const std::string document = (env.root() / "my \"odd\" page; x.htm").string();
    testsupport::writeFile(document, "<html/>");
    // Documents and web addresses reach xdg-open alone, without the extra arguments, while a
    // program receives them all. The upper-case "OPEN" shows that the verb's case does not matter.
    const struct {
        std::string file;
        const char* verb;
        fs::path log;
        std::vector<std::string> expected;
    } cases[] = {
        {document, nullptr, openLog, {document}},
        {document, "open", openLog, {document}},
        {"http://h/a b?x=1&y=$2", "OPEN", openLog, {"http://h/a b?x=1&y=$2"}},
        {program.string(), nullptr, programLog, kAwkwardArguments},
        {"viewer", nullptr, programLog, kAwkwardArguments},  // found on PATH
    };
    for (const auto& c : cases) {
        // Removing the log first keeps an earlier case's record from passing for this one.
        fs::remove(c.log);
        pid_t process = 0;
        ASSERT_TRUE(ShellOpenFile(c.file, kAwkwardArguments, &process, c.verb)) << c.file;
        ASSERT_EQ(exitCodeOf(process), 0) << c.file;
        EXPECT_EQ(recordedArguments(c.log), c.expected) << c.file;
    }
}

// The opener of a watched open fails after it started: the caller learns why, with the
// last line the opener wrote, once it has ended.
TEST(ShellCommands, AWatchedOpenSaysWhyTheOpenerFailed)
{
    testsupport::IsolatedEnvironment env;
    const fs::path bin = env.root() / "bin";
    fs::create_directories(bin);
    struct Case {
        std::string script;  // the opener's body ("" for no opener at all)
        bool started;
        std::string reason;
    };
    const Case cases[] = {
        {"echo 'looking for a browser' >&2\necho 'no browser could be started' >&2\nexit 4", true,
         "xdg-open ended with exit status 4: no browser could be started"},
        {"exit 3", true, "xdg-open ended with exit status 3"},
        {"kill -9 $$", true, "xdg-open was ended by signal 9"},
        {"", false, "xdg-open could not be started: No such file or directory"},
    };
    for (const Case& c : cases) {
        // The former case's opener has to go, or the case with an empty script would still find
        // one.
        fs::remove(bin / "xdg-open");
        if (!c.script.empty()) {
            testsupport::writeFile(bin / "xdg-open", "#!/bin/sh\n" + c.script + "\n");
            fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        }
        // PATH holds only the bin folder, so an installed xdg-open cannot step in. The scripts get
        // by with echo, exit and kill, which the shell has built in.
        testsupport::ScopedEnv path("PATH", bin.string());
        std::mutex lock;
        std::condition_variable told;
        std::optional<std::string> reason;
        const bool started = ShellOpenFileWatched("file:///reports/summary.html", [&](const std::string& why) {
            std::lock_guard guard(lock);
            reason = why;
            // Notifying while the lock is held keeps the waiting test from going on, and
            // destroying these locals, before notify_all has returned.
            told.notify_all();
        });
        EXPECT_EQ(started, c.started) << c.script;
        std::unique_lock wait(lock);
        // The predicate also covers a callback that ran before the wait began. The time limit
        // turns a callback that never comes into a test failure instead of a hang.
        ASSERT_TRUE(told.wait_for(wait, std::chrono::seconds(60), [&] { return reason.has_value(); })) << c.script;
        EXPECT_EQ(*reason, c.reason) << c.script;
    }
}

TEST(ShellCommands, ShellOpenFileRunsTheCommandRegisteredForAVerb)
{
    testsupport::IsolatedEnvironment env;
    const fs::path log = env.root() / "edited";
    const fs::path editor = writeRecorderProgram(env.root() / "edit tool", log);
    // Lookup takes two steps: the extension's default value names a type, and that type's
    // shell\edit\command key holds the command line. The program's path contains a space, so it is
    // quoted there.
    setClassDefault(Root::CurrentUser, ".vtx", "Varlo.Text");
    setClassDefault(Root::CurrentUser, "Varlo.Text\\shell\\edit\\command", "\"" + editor.string() + "\" --edit \"%1\"");

    const std::string document = (env.root() / "a \"b\" c.vtx").string();
    pid_t process = 0;
    ASSERT_TRUE(ShellOpenFile(document, {}, &process, "edit"));
    ASSERT_EQ(exitCodeOf(process), 0);
    // The whole document path takes the place of %1 as one argument, although it contains spaces
    // and quotes of its own.
    EXPECT_EQ(recordedArguments(log), (std::vector<std::string>{"--edit", document}));

    // Three ways to find no command: a verb without an entry, an extension nobody registered and a
    // name without an extension.
    EXPECT_FALSE(ShellOpenFile(document, {}, &process, "print"));
    EXPECT_FALSE(ShellOpenFile(env.root() / "a.unknown", {}, &process, "edit"));
    EXPECT_FALSE(ShellOpenFile(env.root() / "no-extension", {}, &process, "edit"));
}

TEST(ShellCommands, GetFileTypeCommand)
{
    testsupport::IsolatedEnvironment env;
    // The pairs cover quoted and bare programs, commands with and without %1, repeated spaces and
    // a missing closing quote. ".bad" names a type that has no command at all, while ".empty" has
    // a command that is an empty string.
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {".htm", "htmlfile"},
             {"htmlfile\\shell\\open\\command", "\"/opt/My Prog/Ed\" /e \"%1\""},
             {"htmlfile\\shell\\edit\\command", "/usr/bin/editor --new %1"},
             {".txt", "txtfile"},
             {"txtfile\\shell\\open\\command", "/usr/bin/viewer"},
             {".log", "logfile"},
             {"logfile\\shell\\open\\command", "/usr/bin/pager   -R"},
             {".pre", "prefile"},
             {"prefile\\shell\\open\\command", "/bin/conv --out=%1.bak %1"},
             {".mix", "mixfile"},
             {"mixfile\\shell\\open\\command", "\"/opt/unterminated --x"},
             {".bad", "badfile"},
             {".empty", "emptyfile"},
             {"emptyfile\\shell\\open\\command", ""},
             {".usr", "userfile"},
             {"userfile\\shell\\open\\command", "/user/prog %1"},
         })
        setClassDefault(Root::CurrentUser, key, value);
    // ".usr" is registered for both user and machine with different types, so the result shows
    // which one wins. ".mach" exists only for the machine and must still be found.
    setClassDefault(Root::LocalMachine, ".usr", "machinefile");
    setClassDefault(Root::LocalMachine, "machinefile\\shell\\open\\command", "/machine/prog %1");
    setClassDefault(Root::LocalMachine, ".mach", "machinefile");

    using Words = std::vector<std::string>;
    // Incoming arguments fill %1 or, where the command has none, are added at the end. For ".pre",
    // "--out=%1.bak %1" with "a b" becomes "--out=a b.bak" and "a b", because the command is split
    // into words before the value goes in. Asking for edit falls back to open when no edit command
    // exists, as ".txt" shows.
    const struct {
        const char* extension;
        bool preferEdit;
        Words argumentsIn;
        bool found;
        const char* program;
        Words argumentsOut;
    } cases[] = {
        {".htm", false, {"x.htm"}, true, "/opt/My Prog/Ed", {"/e", "x.htm"}},
        {".htm", false, {"my \"odd\" file.htm"}, true, "/opt/My Prog/Ed", {"/e", "my \"odd\" file.htm"}},
        {".htm", true, {"x.htm"}, true, "/usr/bin/editor", {"--new", "x.htm"}},
        {".htm", false, {}, true, "/opt/My Prog/Ed", {}},  // nothing to fill in: left as they are
        {".txt", true, {"x.txt"}, true, "/usr/bin/viewer", {"x.txt"}},
        {".log", false, {"x.log"}, true, "/usr/bin/pager", {"-R", "x.log"}},
        {".pre", false, {"a b"}, true, "/bin/conv", {"--out=a b.bak", "a b"}},
        {".mix", false, {"x"}, true, "/opt/unterminated --x", {"x"}},
        {".usr", false, {"x"}, true, "/user/prog", {"x"}},  // the user's entry first
        {".mach", false, {"x"}, true, "/machine/prog", {"x"}},
        {".bad", false, {"x"}, false, "", {}},
        {".empty", false, {"x"}, false, "", {}},
        {".none", false, {"x"}, false, "", {}},
    };
    for (const auto& c : cases) {
        std::string program;
        // The list is both input and output of the call, so each case works on a copy.
        Words arguments = c.argumentsIn;
        ASSERT_EQ(GetFileTypeCommand(c.extension, program, arguments, c.preferEdit), c.found) << c.extension;
        if (!c.found)
            continue;
        EXPECT_EQ(program, c.program) << c.extension;
        EXPECT_EQ(arguments, c.argumentsOut) << c.extension;
    }
}
