/*
 * Spawns a program without waiting for it to end. Somebody has to wait for each child that was
 * started: the caller when it asked for the process id, otherwise a detached thread made for that
 * one child.
 */
#include "ProgramStart.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments, pid_t* process)
{
    if (program.empty()) {
        errno = ENOENT;
        return false;
    }
    std::vector<std::string> words;
    words.reserve(arguments.size() + 1);
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    // These pointers lead into words, which must not change before the spawn.
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    // posix_spawnp reports a failed exec (missing program, no permission) as its result.
    const int error = posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        // posix_spawnp returns its error instead of setting errno, so it is copied there for the
        // callers.
        errno = error;
        return false;
    }
    if (process) {
        *process = child;
    } else {
        std::thread([child] {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    return true;
}
