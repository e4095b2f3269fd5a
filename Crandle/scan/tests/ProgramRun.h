#pragma once

// One run of the varlo-scan program with its output in files, and a site large enough to
// stop or kill its scan in the middle, for the tests of the program itself.

#include "FixtureSite.h"
#include "NginxPeer.h"
#include "Patience.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace scantest {

constexpr std::chrono::seconds kProgramPatience {60 * testsupport::kPatienceFactor};

// One run of the program (varlo-scan unless another is named) with its output in files.
class ProgramRun {
public:
    ProgramRun(const testsupport::TempDir& dir, const std::vector<std::string>& args)
        : ProgramRun(VARLO_SCAN_PROGRAM, dir, args)
    {
    }
    ProgramRun(const std::string& program, const testsupport::TempDir& dir, const std::vector<std::string>& args)
        : m_program(program), m_out(dir / "stdout.txt"), m_err(dir / "stderr.txt")
    {
        std::vector<std::string> argv {program};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (std::string& arg : argv)
            pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int rc = posix_spawn(&m_pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            m_pid = -1;
    }
    ~ProgramRun()
    {
        if (m_pid > 0 && m_status < 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    void interrupt() { ::kill(m_pid, SIGINT); }
    void kill() { ::kill(m_pid, SIGKILL); }
    // True while the program runs.
    bool running()
    {
        if (m_status >= 0)
            return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
            return true;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    // The exit code, or -1 (after killing it) when the program did not end in time.
    int exitCode()
    {
        const auto deadline = std::chrono::steady_clock::now() + kProgramPatience;
        while (m_status < 0 && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (m_status < 0)
            ADD_FAILURE() << m_program << " did not end within " << kProgramPatience.count() << " s";
        return m_status;
    }
    std::string out() const { return testsupport::readFile(m_out); }
    std::string err() const { return testsupport::readFile(m_err); }

private:
    std::string m_program;
    std::filesystem::path m_out;
    std::filesystem::path m_err;
    pid_t m_pid = -1;
    int m_status = -1;
};

// A generated site of many small pages served by a private nginx: a scan of it takes long
// enough to be interrupted or killed in the middle.
struct ServedSite {
    static testsupport::FixtureSiteOptions optionsFor(std::size_t pages)
    {
        testsupport::FixtureSiteOptions options;
        options.pages = pages;
        options.fillerBytes = 100;
        return options;
    }
    static loopback::NginxPeer::Options peerOptions(const std::filesystem::path& root)
    {
        loopback::NginxPeer::Options options;
        options.root = root;
        return options;
    }

    explicit ServedSite(std::size_t pages) : site(optionsFor(pages)) { site.write(www.path()); }

    testsupport::FixtureSite site;
    testsupport::TempDir www;
    loopback::NginxPeer peer {peerOptions(www.path())};
};

}  // namespace scantest
