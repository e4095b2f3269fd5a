#include "WorkFiles.h"

#include "DateText.h"
#include "PathHelpers.h"
#include "VarloRunTime.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string environmentFolder(const char* name, const char* fallbackBelowHome)
{
    const char* value = std::getenv(name);
    if (value && *value) {
        return value;
    }
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + fallbackBelowHome;
}

std::string debugTraceFile()
{
    return environmentFolder("XDG_STATE_HOME", "/.local/state") + "/varlo/VSDEBUG.TXT";
}

}  // namespace

std::string GetTempWorkFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    if (folder != "/") {
        folder += '/';
    }
    return folder + "VTS-" + std::to_string(getuid()) + "/";
}

std::string TakeFailuresText()
{
    const std::string file = GetTempWorkFolder() + "failures.txt";
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    if (!stream) {
        return {};
    }
    std::string text;
    char buffer[4096];
    for (std::size_t got = std::fread(buffer, 1, sizeof buffer, stream); got > 0;
         got = std::fread(buffer, 1, sizeof buffer, stream)) {
        text.append(buffer, got);
    }
    const bool failed = std::ferror(stream) != 0;
    const int code = errno;
    std::fclose(stream);
    if (failed) {
        RuntimeTraceGeneral("File: %s, Line: %d\n", "common", 1700);
        RuntimeTraceGeneral("File Error:%s\n", std::strerror(code));
        return std::string(1, '\x01');
    }
    std::remove(file.c_str());
    return text;
}

void WriteDebugTrace(const char* format, ...)
{
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);

    const std::string line =
        "Trace Statement at " + CurrentLocalTimeText("%Y %B %d %H:%M:%S: ") + message + "\r\n";

    const std::string file = debugTraceFile();
    CreatePathFolders(file.substr(0, file.rfind('/') + 1));
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    // Other writers wait for the line to be complete.
    flock(fd, LOCK_EX);
    [[maybe_unused]] const ssize_t written = write(fd, line.data(), line.size());
    flock(fd, LOCK_UN);
    close(fd);
}
