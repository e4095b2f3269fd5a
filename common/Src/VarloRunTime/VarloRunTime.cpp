/*
 * Starts and stops the runtime and gives programs their reporting calls, which test the filter,
 * format the arguments and pass the text to reportMessage(). Starts are counted: the first one
 * sets the key path, reads the settings, starts the monitor on the control mailslot and publishes
 * the runtime object; the last stop ends the monitor, then resets settings and names. The state
 * lives in the RuntimeModule instance, which exists without a start, so the reporting calls do not
 * need one.
 */
#include "VarloRunTime.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <dlfcn.h>
#include <unistd.h>

#include "RuntimeLogFile.h"
#include "RuntimeModule.h"
#include "RuntimeMonitor.h"
#include "ipc/Mailslot.h"

using namespace varlo_runtime_detail;

namespace {

constexpr const char* kMakerKey = "varlo software inc.\\";
constexpr const char* kControlMailslotPrefix = "\\\\.\\mailslot\\runtime\\";
constexpr std::size_t kControlNameLength = 8;

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The path of the module that holds the given address; the program's own path for null.
std::string modulePath(const void* moduleInstance)
{
    if (moduleInstance) {
        Dl_info info {};
        // A bare name without a slash does not tell the folder, so the program's own path is used
        // instead.
        if (dladdr(moduleInstance, &info) != 0 && info.dli_fname && std::string(info.dli_fname).find('/') != std::string::npos)
            return info.dli_fname;
    }
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink() adds no terminator, so the length bounds the text; a failure gives an empty path.
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// "\\.\mailslot\runtime\" and up to 8 characters of the lower-cased key path after the maker's
// key, up to its last backslash ("crandle" for the engine, "scanplan" for "scanplan\1.0").
std::string controlMailslotNameFor(const std::string& configKeyPath)
{
    std::string rest = configKeyPath;
    const std::size_t maker = rest.find(kMakerKey);
    if (maker != std::string::npos)
        rest = rest.substr(maker + std::char_traits<char>::length(kMakerKey));
    // Drops the "runtime" part that StartRuntime() appended: "scanplan\1.0\runtime" becomes
    // "scanplan\1.0", of which 8 characters leave "scanplan".
    const std::size_t last = rest.rfind('\\');
    if (last != std::string::npos)
        rest.resize(last);
    if (rest.size() > kControlNameLength)
        rest.resize(kControlNameLength);
    return kControlMailslotPrefix + rest;
}

}  // namespace

CVarloRunTime::CVarloRunTime() = default;

CVarloRunTime::~CVarloRunTime() = default;

// Tests the filter before touching the arguments, so a filtered message costs no formatting. The
// macro returns from the function around it, whose last named parameter must be called format.
#define VARLO_REPORT_IF(level, category)                                                    \
    do {                                                                                    \
        if (!conditionHolds(RuntimeModule::instance().filter(), (level), (category)))       \
            return;                                                                         \
        va_list args;                                                                       \
        va_start(args, format);                                                             \
        reportFormatted((level), (category), format, args);                                 \
        va_end(args);                                                                       \
    } while (0)

void CVarloRunTime::Fatal(const char* format, ...) { VARLO_REPORT_IF(rlFatal, kGROUP_ALL); }
void CVarloRunTime::Error(const char* format, ...) { VARLO_REPORT_IF(rlError, kGROUP_ALL); }
void CVarloRunTime::Warning(std::uint32_t category, const char* format, ...) { VARLO_REPORT_IF(rlWarning, category); }
void CVarloRunTime::Trace(std::uint32_t category, const char* format, ...) { VARLO_REPORT_IF(rlStamped, category); }
void CVarloRunTime::TraceDetail(std::uint32_t category, const char* format, ...) { VARLO_REPORT_IF(rlDetail, category); }

void RuntimeFatal(const char* format, ...) { VARLO_REPORT_IF(rlFatal, kGROUP_ALL); }
void RuntimeError(const char* format, ...) { VARLO_REPORT_IF(rlError, kGROUP_ALL); }
void RuntimeWarning(std::uint32_t category, const char* format, ...) { VARLO_REPORT_IF(rlWarning, category); }
void RuntimeTrace(std::uint32_t category, const char* format, ...) { VARLO_REPORT_IF(rlStamped, category); }
void RuntimeTraceDetail(std::uint32_t category, const char* format, ...) { VARLO_REPORT_IF(rlDetail, category); }
void RuntimeTraceGeneral(const char* format, ...) { VARLO_REPORT_IF(rlDetail, crGeneral1); }

#undef VARLO_REPORT_IF

// Takes finished text, so percent signs are not interpreted, and skips conditionHolds();
// reportMessage() still applies its own filter.
void CVarloRunTime::Report(int level, std::uint32_t category, const char* text)
{
    reportMessage(level, category, text);
}

void CVarloRunTime::ReportSystemError(int level, std::uint32_t category, int code)
{
    reportSystemError(level, category, code);
}

void CVarloRunTime::EnsureComputerInfoValid()
{
    std::string host, domain;
    RuntimeModule::instance().computerInfo(host, domain);
}

std::string CVarloRunTime::GetComputerNameText()
{
    std::string host, domain;
    RuntimeModule::instance().computerInfo(host, domain);
    return host.empty() ? "Unknown" : host;
}

std::string CVarloRunTime::GetDomainNameText()
{
    std::string host, domain;
    RuntimeModule::instance().computerInfo(host, domain);
    return domain.empty() ? "Unknown" : domain;
}

void CVarloRunTime::SendToMailslot(const char* text, const char* mailslotName)
{
    if (!text)
        return;
    // A null name means the component's own control mailslot, so sending the configuration key
    // path there asks the monitor for a new reading. An empty name, as before the first start,
    // sends nothing.
    const std::string name = mailslotName ? std::string(mailslotName) : RuntimeModule::instance().controlMailslotName;
    if (!name.empty())
        platform::ipc::writeMailslot(name, text, std::char_traits<char>::length(text) + 1);
}

void CVarloRunTime::WriteLogFile(const char* line)
{
    if (line)
        RuntimeLogFile::instance().write(line, std::char_traits<char>::length(line), RuntimeModule::instance().texts()->logFile);
}

int CVarloRunTime::GetOutputKind() { return RuntimeModule::instance().filter().output; }
int CVarloRunTime::GetReportType() { return RuntimeModule::instance().filter().reportType; }
bool CVarloRunTime::IsServer() { return RuntimeModule::instance().filter().server; }
std::uint32_t CVarloRunTime::GetCategoryMask() { return RuntimeModule::instance().filter().mask; }
std::string CVarloRunTime::GetModuleFileName() { return RuntimeModule::instance().texts()->moduleFileName; }

// Returns false for a null or empty key and when an exception stops the setup. Each successful
// start needs its own StopRuntime().
bool StartRuntime(const char* componentKey, const char* environment, const void* moduleInstance)
{
    if (!componentKey || !*componentKey)
        return false;
    RuntimeModule& module = RuntimeModule::instance();
    try {
        std::string path = componentKey;
        if (path.back() != '\\')
            path += '\\';
        // Lower case is needed because controlMailslotNameFor() looks for the maker's key in lower
        // case. Keys "a\B" and "a\B\" both give "a\b\runtime".
        module.setConfigKeyPath(lowerCase(path + "Runtime"));
        if (environment && *environment)
            module.setDefaultEnvironment(environment);
        if (module.runtime.load()) {
            ++module.startCount;
            return true;
        }

        module.startCount = 1;
        auto runtime = std::make_unique<CVarloRunTime>();
        const std::string program = modulePath(moduleInstance);
        const std::size_t slash = program.rfind('/');
        // "/opt/app/scan" gives the name "scan" and the folder "/opt/app/" with its slash; a path
        // without a slash gives an empty folder.
        module.moduleFileName = slash == std::string::npos ? program : program.substr(slash + 1);
        module.moduleFolder = slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
        RuntimeLogFile::instance().openMutex();
        {
            std::lock_guard guard(module.settingsLock());
            module.readSettings();
        }
        module.cachedLogWindow(module.texts()->logWindow);
        module.controlMailslotName = controlMailslotNameFor(module.configKeyPath());
        // Null when the mailslot cannot be created; the start still succeeds, but without a thread
        // that rereads settings on request.
        runtime->m_monitor = RuntimeMonitor::start(module.controlMailslotName);
        // Published last, so GetRuntime() does not hand out a half-built object.
        module.runtime.store(runtime.release());
        return true;
    } catch (...) {
        // A null pointer shows that the first start failed and its setup must be undone; a failed
        // nested start keeps the running runtime and its count.
        if (!module.runtime.load()) {
            module.startCount = 0;
            RuntimeLogFile::instance().reset();
            std::lock_guard guard(module.settingsLock());
            module.resetSettings();
        }
        return false;
    }
}

void StopRuntime()
{
    RuntimeModule& module = RuntimeModule::instance();
    // A stop without a start is ignored, and a nested stop only lowers the count.
    if (module.startCount <= 0 || --module.startCount > 0)
        return;
    // Deleting the runtime stops its monitor thread before the settings go back.
    std::unique_ptr<CVarloRunTime> runtime(module.runtime.exchange(nullptr));
    // The settings lock must not be held here: the monitor thread may need it to finish a reading,
    // and the destructor would then wait its full 5000 ms. GetRuntime() already throws, as the
    // pointer was exchanged for null.
    runtime.reset();
    {
        std::lock_guard guard(module.settingsLock());
        module.resetSettings();
    }
    module.setConfigKeyPath({});
    module.setDefaultEnvironment("server");
    module.controlMailslotName.clear();
    module.moduleFileName.clear();
    module.moduleFolder.clear();
    RuntimeLogFile::instance().reset();
    module.forgetComputerInfo();
}

// The module keeps ownership: callers must not delete the pointer or use it after the last
// StopRuntime().
CVarloRunTime* GetRuntime()
{
    CVarloRunTime* runtime = RuntimeModule::instance().runtime.load();
    if (!runtime)
        throw CVarloRunTime::CRuntimeException("StartRuntime() was not called!", __FILE__, __LINE__, 0);
    return runtime;
}

// Repeats both tests a message meets, conditionHolds() and then the filter in reportMessage(), and
// must change along with them.
bool RuntimeWouldReport(int level, std::uint32_t category)
{
    const Filter filter = RuntimeModule::instance().filter();
    if (!conditionHolds(filter, level, category))
        return false;
    if (level == rlError && filter.errorAsWarning)
        level = rlWarning;
    return level <= rlError || (level <= filter.reportType && filter.categoryPasses(category));
}
