/*
 * Checks how a process gets its heap onto huge pages, first through the two functions that build
 * the allocator's variable, then by running real probe programs. The string tests compare results,
 * where no value means that the variable needs no change. The restart tests go through RunProbe,
 * which starts a probe in a child process with a chosen environment and gathers its exit code, its
 * output and its log of starts. The number of starts shows how often the program restarted, the
 * last start shows what the allocator read, and the output shows what the program sees afterwards.
 */
#include "HugePageHeap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using platform::process::MallocConfWithHugePageHeap;
using platform::process::TunablesWithHugePageHeap;

namespace {

struct ProbeRun {
    // Stays -1 until the child has been waited for; a signal is reported as 128 plus its number.
    int exitCode = -1;
    std::string output;
    std::vector<std::string> starts;  // the allocator's variable each time main() began
};

// The kernel puts the active mode in brackets, as in "always [madvise] never". Without that file
// the line stays empty and the answer is false, so the tests leave out their advice checks.
bool ThpModeIsMadvise()
{
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(in, modes);
    return modes.find("[madvise]") != std::string::npos;
}

// Runs probe with exactly `env` as its environment; `args` follow its log and exit code.
ProbeRun RunProbe(const char* probe, const std::vector<std::string>& env, int exitCode,
                  const std::vector<std::string>& args)
{
    // The process id keeps test programs that run side by side from sharing a log.
    const auto log = std::filesystem::temp_directory_path() / ("huge_page_probe." + std::to_string(::getpid()));
    // The probe appends to its log and the name is the same for each run of this process, so a
    // leftover log would add false starts.
    std::filesystem::remove(log);
    std::vector<std::string> argv{probe, log.string(), std::to_string(exitCode)};
    argv.insert(argv.end(), args.begin(), args.end());
    // The pointer arrays are filled before fork(), so the child only makes system calls before
    // execve(). They point into argv and envCopy, which must not change from here on.
    std::vector<char*> argp, envp;
    for (auto& a : argv)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    // execve() takes pointers to non-const characters, hence a copy of the caller's strings.
    auto envCopy = env;
    for (auto& e : envCopy)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execve(argp[0], argp.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ProbeRun run;
    char buffer[4096];
    // Reads to the end before waiting, since a child that fills the pipe would block and never
    // exit. The end comes only when no write end is open, which is why the parent closed its own
    // first.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A probe killed by signal 11 gives 139, and one that could not be executed gives 127 from the
    // _exit() above.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(log);
    // A line reads "main " and then the variable, so the text after the first blank is kept. An
    // empty variable gives an empty string, an unset one "<unset>".
    for (std::string line; std::getline(in, line);)
        run.starts.push_back(line.substr(line.find(' ') + 1));
    std::filesystem::remove(log);
    return run;
}

}  // namespace

TEST(HugePageHeap, AddsTheTunableOnceAndKeepsTheUsersOwn)
{
    struct Case {
        const char* current;
        std::optional<std::string> expected;
    };
    // An unset and an empty variable both give the bare tunable, without a stray ':'. The hugetlbx
    // case shows that a longer name is no match, and the last cases that the name counts in any
    // position, with any value or with none.
    const Case cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2:glibc.malloc.tcache_count=0",
         "glibc.malloc.arena_max=2:glibc.malloc.tcache_count=0:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlbx=1", "glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", std::nullopt},
        {"glibc.malloc.hugetlb=1", std::nullopt},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", std::nullopt},
        {"glibc.malloc.hugetlb", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TunablesWithHugePageHeap(c.current), c.expected) << (c.current ? c.current : "(unset)");
}

TEST(HugePageHeap, PutsTheJemallocOptionFirstAndKeepsTheUsersOwn)
{
    struct Case {
        const char* current;
        std::optional<std::string> expected;
    };
    // Here the option goes in front and ',' separates, unlike the tunables. As above, thpx is
    // another name, while thp at any position or without a value leaves the variable alone.
    const Case cases[] = {
        {nullptr, "thp:always"},
        {"", "thp:always"},
        {"narenas:2", "thp:always,narenas:2"},
        {"narenas:2,stats_print:true", "thp:always,narenas:2,stats_print:true"},
        {"thpx:1", "thp:always,thpx:1"},
        {"thp:never", std::nullopt},
        {"thp:always", std::nullopt},
        {"narenas:2,thp:default", std::nullopt},
        {"thp", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MallocConfWithHugePageHeap(c.current), c.expected) << (c.current ? c.current : "(unset)");
}

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
// Switches off only the advice check below; restarts, variables and arguments are still tested.
constexpr bool kGlibcAllocator = false;
#else
constexpr bool kGlibcAllocator = true;
#endif

TEST(HugePageHeap, ProgramRestartsOnceWithTheTunableAndItsArguments)
{
    // Arguments that are easily lost or split on the way through a restart: an empty one, a blank
    // inside, separators, bytes outside ASCII and a lone dash.
    const std::vector<std::string> args{"", "two words", "--map=a:b.vts", "\xc3\xbc", "-"};
    struct Case {
        // Needs at least one entry, because its front() names the case in failure messages.
        std::vector<std::string> env;
        int restarts;
        const char* startTunables;  // what glibc read
        const char* tunablesAfter;  // what the program and its children see
    };
    const Case cases[] = {
        {{"PATH=/usr/bin"}, 1, "glibc.malloc.hugetlb=1", "<unset>"},
        {{"GLIBC_TUNABLES="}, 1, "glibc.malloc.hugetlb=1", ""},
        {{"GLIBC_TUNABLES=glibc.malloc.arena_max=2"}, 1, "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1",
         "glibc.malloc.arena_max=2"},
        // The user's own choice, and a program started by a restarted one: no restart.
        {{"GLIBC_TUNABLES=glibc.malloc.hugetlb=0"}, 0, "glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0"},
        {{"GLIBC_TUNABLES=glibc.malloc.hugetlb=1"}, 0, "glibc.malloc.hugetlb=1", "glibc.malloc.hugetlb=1"},
    };
    const bool madvise = ThpModeIsMadvise();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env.front());
        // Two codes show that the probe's own result comes through; neither is the 127 of a failed
        // execve() or the 99 for too few arguments.
        for (const int exitCode : {0, 7}) {
            const auto run = RunProbe(VARLO_HUGE_PAGE_PROBE, c.env, exitCode, args);
            EXPECT_EQ(run.exitCode, exitCode);
            // One start is the first run and each restart adds another. This must be an ASSERT,
            // since back() below needs a line to exist.
            ASSERT_EQ(run.starts.size(), 1u + c.restarts);
            EXPECT_EQ(run.starts.back(), c.startTunables);
            const std::string expected =
                std::string("tunables now: ") + c.tunablesAfter + "\nmarker: unset\n";
            // The probe prints these two lines first, so comparing the beginning also fixes their
            // order.
            EXPECT_EQ(run.output.substr(0, expected.size()), expected) << run.output;
            const std::string args_out = "argv[0]: [" VARLO_HUGE_PAGE_PROBE "]\n";
            EXPECT_NE(run.output.find(args_out), std::string::npos) << run.output;
            // Indexes are shifted by 3, because argv[0] is the probe, argv[1] the log and argv[2]
            // the exit code.
            for (std::size_t i = 0; i < args.size(); ++i)
                EXPECT_NE(run.output.find("argv[" + std::to_string(i + 3) + "]: [" + args[i] + "]\n"),
                          std::string::npos)
                    << run.output;
            // With five arguments the last is argv[7], so an argv[8] would mean that the restart
            // added one.
            EXPECT_EQ(run.output.find("argv[" + std::to_string(args.size() + 3) + "]"), std::string::npos);
            // glibc advises huge pages only where the kernel's THP mode is "madvise", and only
            // when its own allocator serves the program (a sanitizer's replaces it).
            if (madvise && kGlibcAllocator) {
                const bool wanted = std::string(c.startTunables).find("hugetlb=1") != std::string::npos;
                EXPECT_NE(run.output.find(wanted ? "huge-page advice: yes" : "huge-page advice: no"),
                          std::string::npos)
                    << run.output;
            }
        }
    }
}

#if defined(VARLO_HUGE_PAGE_PROBE_JEMALLOC)
// A program on jemalloc built without huge pages (as varlo-scan is) gets them by one restart
// with MALLOC_CONF extended, and the user's MALLOC_CONF back afterwards.
TEST(HugePageHeap, JemallocProgramRestartsOnceWithHugePagesAndTheUsersOptions)
{
    const std::vector<std::string> args{"two words", "--load-map=a.vts"};
    struct Case {
        std::vector<std::string> env;
        int restarts;
        const char* startConf;  // what jemalloc read
        const char* confAfter;  // what the program and its children see
        const char* thp;        // the heap's setting
    };
    const Case cases[] = {
        {{"PATH=/usr/bin"}, 1, "thp:always", "<unset>", "always"},
        {{"MALLOC_CONF="}, 1, "thp:always", "", "always"},
        {{"MALLOC_CONF=narenas:2"}, 1, "thp:always,narenas:2", "narenas:2", "always"},
        // The user's own choice: no restart.
        {{"MALLOC_CONF=thp:never"}, 0, "thp:never", "thp:never", "never"},
        {{"MALLOC_CONF=thp:always"}, 0, "thp:always", "thp:always", "always"},
    };
    const bool madvise = ThpModeIsMadvise();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env.front());
        const auto run = RunProbe(VARLO_HUGE_PAGE_PROBE_JEMALLOC, c.env, 3, args);
        EXPECT_EQ(run.exitCode, 3);
        ASSERT_EQ(run.starts.size(), 1u + c.restarts);
        EXPECT_EQ(run.starts.back(), c.startConf);
        // The probe uses the label "tunables now" for MALLOC_CONF too, so the same beginning is
        // expected here.
        const std::string expected = std::string("tunables now: ") + c.confAfter + "\nmarker: unset\n";
        EXPECT_EQ(run.output.substr(0, expected.size()), expected) << run.output;
        EXPECT_NE(run.output.find(std::string("heap thp: ") + c.thp + "\n"), std::string::npos) << run.output;
        // The crawl's large-block setting holds before and after the restart.
        EXPECT_NE(run.output.find("heap oversize_threshold: 1048576\n"), std::string::npos) << run.output;
        for (std::size_t i = 0; i < args.size(); ++i)
            EXPECT_NE(run.output.find("argv[" + std::to_string(i + 3) + "]: [" + args[i] + "]\n"), std::string::npos)
                << run.output;
        if (madvise) {
            // The expectation follows the heap's thp setting, so the "never" case must show no
            // advice at all.
            const bool wanted = std::string_view(c.thp) == "always";
            EXPECT_NE(run.output.find(wanted ? "huge-page advice: yes" : "huge-page advice: no"), std::string::npos)
                << run.output;
        }
    }
}
#endif
