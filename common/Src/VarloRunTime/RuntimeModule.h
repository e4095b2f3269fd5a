#pragma once

// The module-wide state of the runtime: one per program or library that links it. The
// filters read one packed word without a lock; the texts a report needs are an immutable
// snapshot that a settings reading replaces, so a reporting thread keeps using the texts it
// took even while the monitor thread reads new ones.

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "VarloRunTime.h"

namespace varlo_runtime_detail {

struct Filter {
    std::uint32_t mask = kGROUP_ALL;
    int reportType = rlError;
    int output = roNone;
    bool server = true;
    bool errorAsWarning = false;

    std::uint64_t pack() const;
    static Filter unpack(std::uint64_t word);
    bool categoryPasses(std::uint32_t category) const { return category == kGROUP_ALL || (category & mask) != 0; }
};

struct RuntimeTexts {
    std::string logFile;
    std::string logWindow;
    std::string targetMailslot;
    std::string headerLabel;
    std::string moduleFileName;
};

class RuntimeModule {
public:
    static RuntimeModule& instance();

    Filter filter() const { return Filter::unpack(m_filter.load(std::memory_order_acquire)); }
    void setFilter(const Filter& filter) { m_filter.store(filter.pack(), std::memory_order_release); }

    std::shared_ptr<const RuntimeTexts> texts() const;
    void setTexts(std::shared_ptr<const RuntimeTexts> texts);

    // The configuration key path and default environment: written by StartRuntime, read by
    // settings readings on the monitor thread.
    std::string configKeyPath() const;
    std::string defaultEnvironment() const;
    void setConfigKeyPath(const std::string& path);
    void setDefaultEnvironment(const std::string& environment);

    // Runs under the settings lock, so that a reading and a stop never interleave.
    std::mutex& settingsLock() { return m_settingsLock; }

    // Reads the configuration from the registry and publishes it (settings lock held).
    void readSettings();
    // Back to the values before any start: server, report type 1, all categories, no output.
    void resetSettings();

    // The logger window found for the "logger" output, cached once found.
    std::string cachedLogWindow(const std::string& title);
    void forgetLogWindow();

    // The host and domain names, filled on first use (empty when unknown).
    void computerInfo(std::string& host, std::string& domain);
    void forgetComputerInfo();

    // The logger switch and window title.
    std::atomic<bool> loggerOn {false};
    std::string loggerTitle();
    void setLoggerTitle(const std::string& title);

    // Start bookkeeping, used by the thread that starts and stops the runtime.
    int startCount = 0;
    std::string controlMailslotName;
    std::string moduleFileName;
    std::string moduleFolder;
    std::atomic<CVarloRunTime*> runtime {nullptr};

private:
    RuntimeModule();

    std::atomic<std::uint64_t> m_filter;
    mutable std::mutex m_textsLock;
    std::shared_ptr<const RuntimeTexts> m_texts;
    mutable std::mutex m_keyLock;
    std::string m_configKeyPath;
    std::string m_defaultEnvironment = "server";
    std::mutex m_settingsLock;
    std::mutex m_windowLock;
    std::string m_logWindow;
    std::mutex m_computerLock;
    bool m_computerKnown = false;
    std::string m_computerName;
    std::string m_domainName;
    mutable std::mutex m_loggerLock;
    std::string m_loggerTitle;
};

// Filters, builds and sends one message (the body of CVarloRunTime::Report).
void reportMessage(int level, std::uint32_t category, const char* text);
// Reports "Error code: %X\n%s" with the code and its system message.
void reportSystemError(int level, std::uint32_t category, int code);
// Whether a reporting function's early condition lets a message of that level and category
// be formatted at all.
bool conditionHolds(const Filter& filter, int level, std::uint32_t category);
// Formats into a 4096-byte buffer, cut at 4095 characters, and reports.
void reportFormatted(int level, std::uint32_t category, const char* format, va_list args);

// Switches the logger in memory only (forcing logger scopes).
void setLoggerSwitch(bool on);

// The default log file: $XDG_STATE_HOME/varlo/VARLORunTimeLog.log (~/.local/state without it).
std::string defaultLogFilePath();

// The part of a path after its last slash or backslash.
const char* fileNamePart(const char* path);

// Milliseconds since an arbitrary start, wrapping at 32 bits.
std::uint32_t tickCount();
// The thread id shown in trace lines.
int currentThreadId();

}  // namespace varlo_runtime_detail
