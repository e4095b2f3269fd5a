#include "HugePageHeap.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>

namespace platform::process {

namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr std::string_view kHugePageTunable = "glibc.malloc.hugetlb";
constexpr const char* kMallocConf = "MALLOC_CONF";
constexpr std::string_view kHugePageOption = "thp";
// Set only across the re-exec: the user's value of the allocator's variable ("=" and its
// text) or "-" when it was unset. Its presence also marks the re-executed program, which
// never re-executes.
constexpr const char* kBeforeRestart = "VARLO_TUNABLES_BEFORE_RESTART";

// True when one of the separated entries of text is named `name` (the part before `equals`).
bool NamesEntry(std::string_view text, char separator, char equals, std::string_view name)
{
    while (!text.empty()) {
        const auto end = text.find(separator);
        const auto entry = text.substr(0, end);
        if (entry.substr(0, entry.find(equals)) == name)
            return true;
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return false;
}

void Restore(const char* variable, const char* before)
{
    if (before[0] == '=')
        ::setenv(variable, before + 1, 1);
    else
        ::unsetenv(variable);
    ::unsetenv(kBeforeRestart);
}

using MallctlFunction = int (*)(const char*, void*, std::size_t*, void*, std::size_t);

// jemalloc's control call when jemalloc serves the program's heap; null for glibc's malloc.
MallctlFunction JemallocControl()
{
    return reinterpret_cast<MallctlFunction>(::dlsym(RTLD_DEFAULT, "mallctl"));
}

// True when jemalloc's heap asks for huge pages already (its built-in settings or the user's).
bool JemallocUsesHugePages(MallctlFunction mallctl)
{
    const char* thp = nullptr;
    std::size_t size = sizeof thp;
    return mallctl("opt.thp", &thp, &size, nullptr, 0) == 0 && thp != nullptr && std::string_view(thp) == "always";
}

}  // namespace

std::optional<std::string> TunablesWithHugePageHeap(const char* current)
{
    const std::string_view text = current ? current : "";
    if (NamesEntry(text, ':', '=', kHugePageTunable))
        return std::nullopt;
    std::string tunables(text);
    if (!tunables.empty())
        tunables += ':';
    tunables += kHugePageTunable;
    tunables += "=1";
    return tunables;
}

std::optional<std::string> MallocConfWithHugePageHeap(const char* current)
{
    const std::string_view text = current ? current : "";
    if (NamesEntry(text, ',', ':', kHugePageOption))
        return std::nullopt;
    std::string conf(kHugePageOption);
    conf += ":always";
    if (!text.empty()) {
        conf += ',';
        conf += text;
    }
    return conf;
}

void UseHugePageHeap(char** argv)
{
    const MallctlFunction mallctl = JemallocControl();
    const char* const variable = mallctl ? kMallocConf : kTunables;
    if (const char* before = std::getenv(kBeforeRestart)) {
        // The re-executed program: the allocator has read its setting already.
        const std::string saved(before);
        Restore(variable, saved.c_str());
        return;
    }
    // A set-user-id program's loader drops GLIBC_TUNABLES and jemalloc ignores MALLOC_CONF
    // there; re-executing would change nothing.
    if (::getauxval(AT_SECURE) != 0 || argv == nullptr || argv[0] == nullptr)
        return;
    if (mallctl && JemallocUsesHugePages(mallctl))
        return;
    const char* current = std::getenv(variable);
    const auto setting = mallctl ? MallocConfWithHugePageHeap(current) : TunablesWithHugePageHeap(current);
    if (!setting)
        return;
    const std::string before = current ? std::string("=") + current : std::string("-");
    ::setenv(kBeforeRestart, before.c_str(), 1);
    ::setenv(variable, setting->c_str(), 1);
    ::execv("/proc/self/exe", argv);
    const int error = errno;
    Restore(variable, before.c_str());
    std::fprintf(stderr, "%s: could not restart with the huge-page heap (%s); going on without it\n", argv[0],
                 std::strerror(error));
}

}  // namespace platform::process
