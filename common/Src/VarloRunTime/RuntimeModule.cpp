/*
 * Holds the process-wide state of the runtime: the report filter, the texts that go with it, the
 * logger title, the cached log window and the computer's name. readSettings() builds a filter and
 * a new set of texts from the registry and publishes them, while resetSettings() puts the defaults
 * back. The texts are shared as an immutable snapshot, so a report keeps a consistent set while
 * settings change. The texts, window, computer name and logger title each have their own mutex,
 * and the two configuration strings share one; getters hand out copies.
 */
#include "RuntimeModule.h"

#include <cstdlib>
#include <climits>
#include <ctime>
#include <strings.h>
#include <unistd.h>

#include "RegistryKey.h"
#include "ipc/MessageWindow.h"

namespace varlo_runtime_detail {
namespace {

constexpr std::size_t kShortTextSize = 10;  // texts of at most 9 characters
constexpr std::size_t kPathTextSize = 261;  // texts of at most 260 characters
constexpr std::size_t kHeaderLabelLength = 127;

const char* const kDefaultLogWindow = "CVR Manager";
const char* const kDefaultTargetMailslot = "\\\\*\\mailslot\\cvrmgr";

// The size includes the terminator. On failure out keeps its old content, so the callers supply
// the default themselves.
bool queryText(CRegistryKey& key, const char* name, std::size_t size, std::string& out)
{
    std::string buffer(size, '\0');
    if (!key.QueryString(name, buffer.data(), static_cast<std::uint32_t>(size)))
        return false;
    out = buffer.c_str();
    return true;
}

int reportTypeOf(const std::string& text)
{
    if (strcasecmp(text.c_str(), "fatal") == 0)
        return rlFatal;
    if (strcasecmp(text.c_str(), "warning") == 0)
        return rlWarning;
    if (strcasecmp(text.c_str(), "trace") == 0)
        return rlDetail;
    // Unknown words count as errors, whereas a missing value makes readSettings() choose rlFatal.
    return rlError;
}

int outputOf(const std::string& text)
{
    // Indexed by the ro constants, so the order must follow their values from roNone to
    // roMailslot.
    static const char* const kNames[] = {"none", "debugger", "logfile", "logger", "mailslot"};
    for (int kind = roNone; kind <= roMailslot; ++kind)
        if (strcasecmp(text.c_str(), kNames[kind]) == 0)
            return kind;
    return roNone;
}

}  // namespace

// Packs the filter into one word, so that all its fields can be exchanged together: mask in bits 0
// to 31, report type in 32 to 34, output in 35 to 37, then the two flags. A report type of 3 sets
// bits 32 and 33, an output of 4 sets bit 37. Type and output must stay within 0 to 7, and
// unpack() must use the same layout.
std::uint64_t Filter::pack() const
{
    return std::uint64_t {mask} | (std::uint64_t(reportType & 7) << 32) | (std::uint64_t(output & 7) << 35) |
           (std::uint64_t(server) << 38) | (std::uint64_t(errorAsWarning) << 39);
}

Filter Filter::unpack(std::uint64_t word)
{
    Filter filter;
    filter.mask = static_cast<std::uint32_t>(word);
    filter.reportType = static_cast<int>((word >> 32) & 7);
    filter.output = static_cast<int>((word >> 35) & 7);
    filter.server = ((word >> 38) & 1) != 0;
    filter.errorAsWarning = ((word >> 39) & 1) != 0;
    return filter;
}

RuntimeModule& RuntimeModule::instance()
{
    // Never destroyed: other threads may still report while the program exits.
    static RuntimeModule* const module = new RuntimeModule();
    return *module;
}

RuntimeModule::RuntimeModule() : m_filter(Filter().pack())
{
    // Gives m_texts its first snapshot, so texts() does not return null even before any settings
    // are read.
    resetSettings();
}

std::shared_ptr<const RuntimeTexts> RuntimeModule::texts() const
{
    std::lock_guard guard(m_textsLock);
    return m_texts;
}

void RuntimeModule::setTexts(std::shared_ptr<const RuntimeTexts> texts)
{
    std::lock_guard guard(m_textsLock);
    // The old snapshot moves into the parameter, which outlives the guard, so its strings are not
    // freed while m_textsLock is held.
    m_texts.swap(texts);
    // The replaced snapshot is released here or by the last report still holding it.
}

std::string RuntimeModule::configKeyPath() const
{
    std::lock_guard guard(m_keyLock);
    return m_configKeyPath;
}

std::string RuntimeModule::defaultEnvironment() const
{
    std::lock_guard guard(m_keyLock);
    return m_defaultEnvironment;
}

void RuntimeModule::setConfigKeyPath(const std::string& path)
{
    std::lock_guard guard(m_keyLock);
    m_configKeyPath = path;
}

void RuntimeModule::setDefaultEnvironment(const std::string& environment)
{
    std::lock_guard guard(m_keyLock);
    m_defaultEnvironment = environment;
}

void RuntimeModule::readSettings()
{
    CRegistryKey key(configKeyPath(), platform::registry::Access::ReadWrite, platform::registry::Root::LocalMachine);
    key.Create();

    Filter filter;
    std::string text;
    if (!queryText(key, "RunTimeEnvironment", kShortTextSize, text))
        text = defaultEnvironment();
    // Anything other than "desktop", in any case, counts as a server, including a misspelt value.
    filter.server = strcasecmp(text.c_str(), "desktop") != 0;

    filter.reportType = queryText(key, "RunTimeReportType", kShortTextSize, text) ? reportTypeOf(text) : rlFatal;
    std::uint32_t value = 0;
    filter.errorAsWarning = key.ReadDword("TreatErrorAsWarning", value) && value != 0;
    if (filter.reportType == rlStamped)
        filter.reportType = rlDetail;
    // For a server rlError is the lower bound: a smaller type from the key is raised to it.
    if (filter.server && filter.reportType < rlError)
        filter.reportType = rlError;

    filter.mask = key.ReadDword("RunTimeReportCategories", value) ? value : 0;
    filter.output = queryText(key, "RunTimeOutput", kShortTextSize, text) ? outputOf(text) : roNone;

    auto texts = std::make_shared<RuntimeTexts>();
    if (!queryText(key, "RunTimeLogFile", kPathTextSize, texts->logFile))
        texts->logFile = defaultLogFilePath();
    if (!queryText(key, "RunTimeLogWindow", kPathTextSize, texts->logWindow))
        texts->logWindow = kDefaultLogWindow;
    if (!queryText(key, "TargetMailslot", kPathTextSize, texts->targetMailslot))
        texts->targetMailslot = kDefaultTargetMailslot;
    texts->moduleFileName = moduleFileName;
    // A mailslot message can arrive on another machine, so its label also names the computer it
    // comes from.
    texts->headerLabel = filter.output == roMailslot
                             ? CVarloRunTime::GetComputerNameText() + " - " + moduleFileName
                             : moduleFileName;
    if (texts->headerLabel.size() > kHeaderLabelLength)
        texts->headerLabel.resize(kHeaderLabelLength);

    // Texts first: a report that sees the new filter also finds the new texts.
    setTexts(std::move(texts));
    setFilter(filter);
}

void RuntimeModule::resetSettings()
{
    setFilter(Filter());
    auto texts = std::make_shared<RuntimeTexts>();
    texts->logFile = defaultLogFilePath();
    texts->logWindow = kDefaultLogWindow;
    texts->targetMailslot = kDefaultTargetMailslot;
    setTexts(std::move(texts));
    // The cached handle was found under the earlier title and must not be used with the default
    // one.
    forgetLogWindow();
}

// The title matters only while no handle is cached; a handle once found is returned until
// forgetLogWindow(). A failed search leaves the cache empty, so the next call searches again.
std::string RuntimeModule::cachedLogWindow(const std::string& title)
{
    std::lock_guard guard(m_windowLock);
    if (m_logWindow.empty())
        m_logWindow = platform::ipc::findWindow(title);
    return m_logWindow;
}

void RuntimeModule::forgetLogWindow()
{
    std::lock_guard guard(m_windowLock);
    m_logWindow.clear();
}

void RuntimeModule::computerInfo(std::string& host, std::string& domain)
{
    std::lock_guard guard(m_computerLock);
    if (!m_computerKnown) {
        // Set before the query, so a failure is remembered as well: both names stay empty until
        // forgetComputerInfo() allows another attempt.
        m_computerKnown = true;
        char name[HOST_NAME_MAX + 1] = {};
        // The last byte is held back and stays zero, so the name is terminated even if it was cut.
        if (gethostname(name, sizeof name - 1) == 0) {
            // A qualified host name carries the domain after its first dot.
            const std::string full = name;
            const std::size_t dot = full.find('.');
            // "pc.lab.local" gives the host "pc" and the domain "lab.local". Without a dot
            // substr() takes the whole name and the domain stays empty.
            m_computerName = full.substr(0, dot);
            if (dot != std::string::npos)
                m_domainName = full.substr(dot + 1);
        }
    }
    host = m_computerName;
    domain = m_domainName;
}

void RuntimeModule::forgetComputerInfo()
{
    std::lock_guard guard(m_computerLock);
    m_computerKnown = false;
    m_computerName.clear();
    m_domainName.clear();
}

std::string RuntimeModule::loggerTitle()
{
    std::lock_guard guard(m_loggerLock);
    return m_loggerTitle;
}

void RuntimeModule::setLoggerTitle(const std::string& title)
{
    std::lock_guard guard(m_loggerLock);
    m_loggerTitle = title;
}

std::string defaultLogFilePath()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string folder;
    // A relative XDG_STATE_HOME is ignored, since it would make the log's place depend on the
    // current folder.
    if (state && state[0] == '/') {
        folder = state;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : "") + "/.local/state";
    }
    return folder + "/varlo/VARLORunTimeLog.log";
}

// Returns a pointer into the given path, valid only as long as that text is. Both separators
// count, so "src\\x/a.cpp" gives "a.cpp", and a path that ends in a separator gives "".
const char* fileNamePart(const char* path)
{
    if (!path)
        return "";
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

std::uint32_t tickCount()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Computed in 64 bits and then cut, so it wraps after about 49.7 days: 5000000 seconds give
    // 5000000000 ms and return 705032704. Unsigned differences between two ticks stay right across
    // one wrap.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

int currentThreadId()
{
    // Asked on every lock of a critical section: the kernel is asked once per thread.
    thread_local const int id = static_cast<int>(gettid());
    return id;
}

}  // namespace varlo_runtime_detail
