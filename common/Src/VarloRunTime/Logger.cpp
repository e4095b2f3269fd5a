/*
 * Sends trace lines to a separate log window, found by its title. The switch and the title live in
 * the runtime module and are loaded from the registry; LoggerTrace tests the switch, formats the
 * text and hands it to SendToLoggerWindow, which adds a header and delivers one block of fixed
 * size. Delivery needs a started runtime once a window has been found.
 */
#include "Logger.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unistd.h>

#include "RegistryKey.h"
#include "RuntimeModule.h"
#include "TraceRedaction.h"
#include "ipc/MessageWindow.h"

namespace {

constexpr const char* kLoggerKey = "SOFTWARE\\Varlo Software Inc.\\Logger";
constexpr const char* kUserKey = "SOFTWARE\\VARLO";
constexpr const char* kDefaultTitle = "VARLO Runtime Log";
constexpr std::size_t kTitleSize = 256;  // at most 255 bytes
constexpr std::size_t kBlockSize = 4096;

void writeLogSwitch(platform::registry::Root root, const char* path, bool on)
{
    CRegistryKey key(path, platform::registry::Access::ReadWrite, root);
    if (key.Create() && key.key())
        key.key()->writeDword("Log", on ? 1 : 0);
}

varlo_runtime_detail::RuntimeModule& module()
{
    return varlo_runtime_detail::RuntimeModule::instance();
}

}  // namespace

// Changes the switch in memory only, so logging that a scope forces on does not outlive the
// process in the registry.
void varlo_runtime_detail::setLoggerSwitch(bool on)
{
    module().loggerOn.store(on);
}

void LoadLoggerSettings()
{
    CRegistryKey key(kLoggerKey, platform::registry::Access::ReadWrite, platform::registry::Root::LocalMachine);
    bool on = false;
    std::string title = kDefaultTitle;
    if (key.Create() && key.key()) {
        platform::registry::Value value;
        // Data that is not 4 bytes long is ignored and leaves the logger off.
        if (key.key()->queryValue("Log", value) == platform::registry::Status::Ok && value.data.size() == 4) {
            std::uint32_t word = 0;
            std::memcpy(&word, value.data.data(), 4);
            on = word != 0;
        }
        char buffer[kTitleSize] = {};
        if (key.QueryString("Window", buffer, sizeof buffer))
            title = buffer;
    }
    // The title is set before the switch, so a trace that sees the switch on also finds the loaded
    // title.
    module().setLoggerTitle(title);
    module().loggerOn.store(on);
}

bool IsLoggerOn()
{
    return module().loggerOn.load();
}

void SetLoggerOn(bool on)
{
    module().loggerOn.store(on);
    // Both roots are written, while LoadLoggerSettings reads back the LocalMachine one.
    writeLogSwitch(platform::registry::Root::LocalMachine, kLoggerKey, on);
    writeLogSwitch(platform::registry::Root::CurrentUser, kUserKey, on);
}

std::string GetLoggerWindowTitle()
{
    const std::string title = module().loggerTitle();
    return title.empty() ? kDefaultTitle : title;
}

// True means that the switch was on, not that a window received the line. Formatted text is cut to
// 4095 bytes, and a null format or a formatting error sends an empty message.
bool LoggerTrace(const char* format, ...)
{
    if (!module().loggerOn.load())
        return false;
    char message[kBlockSize];
    va_list args;
    va_start(args, format);
    if (format == nullptr || std::vsnprintf(message, sizeof message, format, args) < 0)
        message[0] = '\0';
    va_end(args);
    SendToLoggerWindow(message);
    return true;
}

int SendToLoggerWindow(const char* text)
{
    // Looked up first, so that without a window the call returns 0 before it reaches the runtime
    // check that can throw.
    const platform::ipc::WindowHandle window = platform::ipc::findWindow(GetLoggerWindowTitle());
    if (window.empty())
        return 0;
    GetRuntime();  // throws when the runtime was not started
    std::string message = RedactTraceText(text ? std::string(text) : std::string());

    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc {};
    gmtime_r(&now.tv_sec, &utc);
    // The whole block is sent whatever the length of the text, so it is zeroed to keep stack
    // leftovers out of the message. The header shares its 4095 usable bytes, so a long message
    // loses its end.
    char block[kBlockSize] = {};
    // The time is UTC. tm_mon counts from 0 and tm_year from 1900, hence the additions; 45000000
    // nanoseconds divided by 1000000 print as "045".
    std::snprintf(block, sizeof block, "-ctrace-\r\n%s\tPID: %d\t\tTID:%d\t\t%d-%d-%d %02d:%02d:%02d.%03d\r\n%s\r\n",
                  CVarloRunTime::GetModuleFileName().c_str(), static_cast<int>(getpid()),
                  varlo_runtime_detail::currentThreadId(), utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900,
                  utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(now.tv_nsec / 1000000), message.c_str());
    return platform::ipc::sendCopyData(window, block, sizeof block) ? 1 : 0;
}
