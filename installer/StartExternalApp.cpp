// Starts a program, a desktop entry or a document without a shell. A program gets its
// parameters split once at blanks outside double quotes (never expanded) and the folder of
// its file as working folder; a desktop entry (Type=Application) runs its Exec line with the
// field codes dropped; any other file goes to xdg-open as one argument. Success is the exec
// itself, seen through a close-on-exec pipe. With the wait flag the call waits for the
// program (for a document, for the opener only); without it a middle process hands the
// program to the system's reaper at once. Every child of the caller is reaped.

#include "CommandArguments.h"
#include "InstallerExports.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using installer::Arguments;
using installer::DesktopEntryCommand;
using installer::SplitCommand;
using installer::Text;

bool EndsWith(const char* text, const char* tail)
{
    const size_t length = strlen(text);
    const size_t tailLength = strlen(tail);
    return length >= tailLength && strcmp(text + length - tailLength, tail) == 0;
}

// Runs in the child: enters the working folder and starts the program; on failure sends
// errno through the pipe. Calls only what is safe after fork in a threaded process.
[[noreturn]] void RunChild(char* const* argv, const char* workingFolder, int report)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!workingFolder || chdir(workingFolder) == 0) {
        if (strchr(argv[0], '/'))
            execv(argv[0], argv);
        else
            execvp(argv[0], argv);
    }
    const int error = errno;
    [[maybe_unused]] const ssize_t sent = write(report, &error, sizeof error);
    _exit(127);
}

// Starts argv; true once its exec succeeded (and, with wait, the program has ended).
bool Start(char* const* argv, const char* workingFolder, bool wait)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        close(report[0]);
        if (!wait) {
            // The middle process ends at once: the program is then the system reaper's.
            const pid_t program = fork();
            if (program < 0) {
                const int error = errno;
                [[maybe_unused]] const ssize_t sent = write(report[1], &error, sizeof error);
                _exit(127);
            }
            if (program > 0)
                _exit(0);
        }
        RunChild(argv, workingFolder, report[1]);
    }
    close(report[1]);
    int error = 0;
    ssize_t got = 0;
    do
        got = read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    // Waits for the program (wait flag), else reaps the middle process or the failed child.
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return got == 0;
}

}  // namespace

int StartExternalApp(const char* file, const char* parameters, int, int wait) noexcept
{
    if (!file || !*file)
        return 0;
    // A relative path is the caller's: it is made absolute before the child enters the
    // file's folder.
    Text path;
    if (file[0] != '/' && strchr(file, '/')) {
        char* current = getcwd(nullptr, 0);
        const bool ok = current && path.append(current, strlen(current)) && path.append('/');
        free(current);
        if (!ok)
            return 0;
    }
    if (!path.append(file, strlen(file)))
        return 0;
    file = path.c_str();
    // The working folder: the file's folder, none for a bare name.
    Text folder;
    if (const char* slash = strrchr(file, '/'))
        if (!folder.append(file, slash == file ? 1 : static_cast<size_t>(slash - file)))
            return 0;
    const bool bareName = folder.size() == 0;

    struct stat info {};
    const bool exists = stat(file, &info) == 0;
    if (!exists && !bareName)
        return 0;
    const bool regular = exists && S_ISREG(info.st_mode);
    const bool executable = regular && access(file, X_OK) == 0;
    // A program given by a bare name is looked up on PATH, never run from the current
    // folder; a bare name of a document here opens that document.
    const bool program = executable || (bareName && !exists);
    Arguments arguments;
    if (regular && EndsWith(file, ".desktop")) {
        if (!DesktopEntryCommand(file, arguments) || !SplitCommand(parameters ? parameters : "", false, arguments))
            return 0;
    } else if (program) {
        if (!arguments.add(file) || !SplitCommand(parameters ? parameters : "", false, arguments))
            return 0;
    } else {
        if (!arguments.add("xdg-open") || !arguments.add(file))
            return 0;
    }
    return Start(arguments.vector(), bareName ? nullptr : folder.c_str(), wait != 0) ? 1 : 0;
}
