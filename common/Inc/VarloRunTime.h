#pragma once

// Run-time trace and error reporting. Every program starts the runtime first with its
// component key and stops it last; any thread may report at any time.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

// Trace categories: one bit each, or -1 (kGROUP_ALL) for all.
enum : std::uint32_t {
    crGeneral1 = 0x1,
    crScoping = 0x2,
    crGeneral2 = 0x4,
    crSerialization = 0x8,
    crThreadControl = 0x10,
    crGeneral3 = 0x20,
    crHeavyLoop = 0x40,
    crLightLoop = 0x80,
    crConstruction = 0x100,
    crDestruction = 0x200,
    crMemNew = 0x400,
    crMemDelete = 0x800,
    crG13 = 0x1000,
    crG14 = 0x2000,
    crG15 = 0x4000,
    crG16 = 0x8000,
    crG17 = 0x10000,
    crG18 = 0x20000,
    crG19 = 0x40000,
    crG20 = 0x80000,
    crG21 = 0x100000,
    crG22 = 0x200000,
    crG23 = 0x400000,
    crG24 = 0x800000,
    crG25 = 0x1000000,
    crG26 = 0x2000000,
    crG27 = 0x4000000,
    crG28 = 0x8000000,
    crG29 = 0x10000000,
    crG30 = 0x20000000,
    crG31 = 0x40000000,
    crG32 = 0x80000000u,
    kGROUP_ALL = 0xFFFFFFFFu,
};

// Message levels; a report type (threshold) is the highest level reported.
enum RuntimeLevel : int {
    rlFatal = 0,
    rlError = 1,
    rlWarning = 2,
    rlStamped = 3,  // stamped trace
    rlDetail = 4,   // detail trace: the header is "--\n" alone
};

// Where reported lines go (RunTimeOutput).
enum RuntimeOutput : int {
    roNone = 0,
    roDebugger = 1,  // standard error
    roLogFile = 2,   // the log file shared by all processes
    roLogger = 3,    // the window named by RunTimeLogWindow
    roMailslot = 4,  // the mailslot named by TargetMailslot
};

// The header name of a category: that of its lowest set bit, "kGROUP_ALL" for -1, "crG32"
// for 0.
const char* GetCategoryName(std::uint32_t category);
// "fatal", "error", "warning", "stamped"; "" for the detail level.
const char* GetLevelName(int level);

namespace varlo_runtime_detail {
class RuntimeMonitor;
}

class CVarloRunTime {
public:
    // The runtime's own exception, thrown by value.
    class CRuntimeException : public std::exception {
    public:
        // The text reads "Exception: <message>\nFile: <file name of sourceFile>\nLine: <line>".
        CRuntimeException(const char* message, const char* sourceFile, int line, int code = 0);
        const char* what() const noexcept override { return m_szText; }
        const char* GetText() const { return m_szText; }
        int GetCode() const { return m_nCode; }

    private:
        char m_szText[512];
        int m_nCode;
    };

    CVarloRunTime();
    virtual ~CVarloRunTime();
    CVarloRunTime(const CVarloRunTime&) = delete;
    CVarloRunTime& operator=(const CVarloRunTime&) = delete;

    // The same as the free Runtime... functions.
    void Fatal(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Warning(std::uint32_t category, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Trace(std::uint32_t category, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void TraceDetail(std::uint32_t category, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Filters the message, builds its line and sends it to the configured output; a fatal
    // message on the desktop is also shown in a message box.
    void Report(int level, std::uint32_t category, const char* text);
    // Reports "Error code: %X\n%s" with the code and its system message.
    void ReportSystemError(int level, std::uint32_t category, int code);

    // The machine's host and domain names, or "Unknown".
    static std::string GetComputerNameText();
    static std::string GetDomainNameText();
    static void EnsureComputerInfoValid();

    // Writes the text with its terminating NUL as one message to the mailslot; a null name
    // means the module's own control mailslot. Nothing happens when it cannot be opened.
    static void SendToMailslot(const char* text, const char* mailslotName);
    // Appends a line to the shared log file under the log mutex, switching to the "1" file
    // and trimming as the file grows past 2 MiB.
    static void WriteLogFile(const char* line);

    // The settings in force, for callers that test them before assembling costly text.
    static int GetOutputKind();
    static int GetReportType();
    static bool IsServer();
    static std::uint32_t GetCategoryMask();
    // The file name of the module that started the runtime.
    static std::string GetModuleFileName();
    // True when the monitor thread is listening on the control mailslot.
    bool HasMonitor() const { return m_monitor != nullptr; }

private:
    friend bool StartRuntime(const char*, const char*, const void*);
    std::unique_ptr<varlo_runtime_detail::RuntimeMonitor> m_monitor;
};

// moduleInstance names the module whose file name heads the trace lines (any address inside
// it); null means the program itself.
bool StartRuntime(const char* componentKey, const char* environment, const void* moduleInstance);
void StopRuntime();
// The running runtime; throws CVarloRunTime::CRuntimeException ("StartRuntime() was not
// called!", code 0) when there is none.
CVarloRunTime* GetRuntime();

// True when a message of that level and category would be reported now; costs a few tests.
bool RuntimeWouldReport(int level, std::uint32_t category);

void RuntimeFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RuntimeError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RuntimeWarning(std::uint32_t category, const char* format, ...) __attribute__((format(printf, 2, 3)));
void RuntimeTrace(std::uint32_t category, const char* format, ...) __attribute__((format(printf, 2, 3)));
void RuntimeTraceDetail(std::uint32_t category, const char* format, ...) __attribute__((format(printf, 2, 3)));
void RuntimeTraceGeneral(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The system's message of an error code (errno values here). size is in and out: when the
// message does not fit, the first size - 1 bytes are kept, size is set to the length needed
// and the result is false. An unknown code gives "Error (No name): <code>", size 0, true.
bool GetSystemErrorText(int code, char* buffer, std::uint32_t& size);

// Converts UTF-8 text to UTF-16 in the caller's buffer of bufferSize bytes, terminated.
// Returns 0 on success, -1 when an argument is null or the text is not valid UTF-8, and the
// size needed in bytes (twice the text length plus 2) when the buffer is smaller.
int ToWideText(char16_t* buffer, int bufferSize, const char* text);
