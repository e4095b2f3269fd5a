// Filtering, line building and output of reported messages.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "RuntimeLogFile.h"
#include "RuntimeModule.h"
#include "TraceRedaction.h"
#include "framework/MessageBoxRouter.h"
#include "ipc/MessageWindow.h"

namespace varlo_runtime_detail {
namespace {

constexpr std::size_t kMessageSize = 4096;
// A server line is no larger than the message buffer, so the header pushes the end of a long
// message out; the desktop size adds 256 bytes for the header.
constexpr std::size_t kServerLineSize = 4096;
constexpr std::size_t kDesktopLineSize = 4352;
constexpr std::size_t kSystemTextSize = 128;

// Appends text to a buffer of size bytes holding length characters, cutting it to fit.
std::size_t appendCut(char* buffer, std::size_t size, std::size_t length, const char* text)
{
    // One byte stays free for the terminator: a size of 4096 holds at most 4095 characters. length
    // must be below size on entry, or the terminator would land outside the buffer.
    while (*text && length + 1 < size)
        buffer[length++] = *text++;
    buffer[length] = '\0';
    return length;
}

// Writes header, message and newline and returns the length without the terminator. rlDetail gets
// just "--" as its header, other levels a UTC stamp. A message that fills the line loses its
// newline.
std::size_t buildLine(char* line, std::size_t size, int level, std::uint32_t category, const char* message,
                      const RuntimeTexts& texts)
{
    std::size_t length = 0;
    if (level == rlDetail) {
        length = appendCut(line, size, 0, "--\n");
    } else {
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        tm utc {};
        gmtime_r(&now.tv_sec, &utc);
        const int written = std::snprintf(line, size, "-cvr-\n%s\tPID: %d\t\tTID:%d\t\t%d-%d-%d %02d:%02d:%02d.%03d | %s - %s\n",
                                          texts.headerLabel.c_str(), static_cast<int>(getpid()), currentThreadId(),
                                          utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                                          utc.tm_sec, static_cast<int>(now.tv_nsec / 1000000), GetLevelName(level),
                                          GetCategoryName(category));
        // snprintf returns the length it wanted, not what fitted, so without the limit a long
        // header label would make the next append start beyond the buffer.
        length = written < 0 ? 0 : std::min(static_cast<std::size_t>(written), size - 1);
    }
    length = appendCut(line, size, length, message);
    return appendCut(line, size, length, "\n");
}

}  // namespace

// Cheap test made before the arguments are formatted. Errors pass on a server whatever the report
// type; levels other than fatal and error also need an output.
bool conditionHolds(const Filter& filter, int level, std::uint32_t category)
{
    switch (level) {
    case rlFatal:
        return true;
    case rlError:
        return filter.server || filter.reportType >= rlError;
    default:
        return filter.output != roNone && filter.reportType >= level && filter.categoryPasses(category);
    }
}

void reportMessage(int level, std::uint32_t category, const char* text)
{
    RuntimeModule& module = RuntimeModule::instance();
    const Filter filter = module.filter();
    // The downgrade comes before the filter, so such an error must pass the report type and
    // category test as a warning.
    if (level == rlError && filter.errorAsWarning)
        level = rlWarning;
    if (level > rlError && (level > filter.reportType || !filter.categoryPasses(category)))
        return;

    char message[kMessageSize];
    std::size_t length = appendCut(message, sizeof message, 0, text ? text : "");
    // Done ahead of the outputs, so the line and the message box both get the redacted text.
    length = RedactTraceText(message, length);

    if (filter.output != roNone) {
        const std::shared_ptr<const RuntimeTexts> texts = module.texts();
        const std::size_t lineSize = filter.server ? kServerLineSize : kDesktopLineSize;
        char line[kDesktopLineSize];
        // The logger window is sent lineSize bytes, not lineLength, so the rest must be zeros
        // instead of stack leftovers.
        std::memset(line, 0, lineSize);
        const std::size_t lineLength = buildLine(line, lineSize, level, category, message, *texts);
        switch (filter.output) {
        case roDebugger:
            if (::write(STDERR_FILENO, line, lineLength) < 0) {
                // Nowhere left to tell.
            }
            break;
        case roLogFile:
            RuntimeLogFile::instance().write(line, lineLength, texts->logFile);
            break;
        case roLogger: {
            const platform::ipc::WindowHandle window = module.cachedLogWindow(texts->logWindow);
            if (!window.empty())
                platform::ipc::sendCopyData(window, line, lineSize);
            break;
        }
        case roMailslot:
            CVarloRunTime::SendToMailslot(line, texts->targetMailslot.c_str());
            break;
        default:
            break;
        }
    }
    // Independent of the output kind: a fatal message on a desktop shows its box even with roNone.
    if (level == rlFatal && !filter.server)
        platform::framework::ShowMessageBox(message, "VARLO RunTime Fatal Error! ",
                                            platform::framework::MB_OK | platform::framework::MB_ICONERROR);
}

void reportFormatted(int level, std::uint32_t category, const char* format, va_list args)
{
    char message[kMessageSize];
    if (std::vsnprintf(message, sizeof message, format ? format : "", args) < 0)
        message[0] = '\0';
    reportMessage(level, category, message);
}

void reportSystemError(int level, std::uint32_t category, int code)
{
    char text[kSystemTextSize];
    std::uint32_t size = sizeof text;
    // The result can be ignored: with 128 bytes given, the text ends up terminated on each path,
    // at worst cut to 127 characters.
    GetSystemErrorText(code, text, size);
    char message[kMessageSize];
    // The code prints in hexadecimal, so 13 appears as D.
    std::snprintf(message, sizeof message, "Error code: %X\n%s", static_cast<unsigned>(code), text);
    reportMessage(level, category, message);
}

}  // namespace varlo_runtime_detail

const char* GetCategoryName(std::uint32_t category)
{
    static const char* const kNames[32] = {
        "crGeneral1",   "crScoping",     "crGeneral2", "crSerialization", "crThreadControl", "crGeneral3",
        "crHeavyLoop",  "crLightLoop",   "crConstruction", "crDestruction", "crMemNew", "crMemDelete",
        "crG13", "crG14", "crG15", "crG16", "crG17", "crG18", "crG19", "crG20", "crG21", "crG22",
        "crG23", "crG24", "crG25", "crG26", "crG27", "crG28", "crG29", "crG30", "crG31", "crG32",
    };
    if (category == kGROUP_ALL)
        return "kGROUP_ALL";
    // The count of trailing zeros below is undefined for 0, so that case must leave here.
    if (category == 0)
        return "crG32";
    // The lowest set bit names a combined category: 12 is binary 1100, its lowest set bit is
    // number 2, giving "crGeneral2".
    return kNames[__builtin_ctz(category)];
}

const char* GetLevelName(int level)
{
    switch (level) {
    case rlFatal: return "fatal";
    case rlError: return "error";
    case rlWarning: return "warning";
    case rlStamped: return "stamped";
    default: return "";
    }
}
