#include "HugePageHeap.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <sys/auxv.h>
#include <unistd.h>

namespace platform::process {

namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr std::string_view kHugePageTunable = "glibc.malloc.hugetlb";
// Set only across the re-exec: the user's GLIBC_TUNABLES ("=" and its text) or "-" when it
// was unset. Its presence also marks the re-executed program, which never re-executes.
constexpr const char* kBeforeRestart = "VARLO_TUNABLES_BEFORE_RESTART";

bool NamesHugePageTunable(std::string_view tunables)
{
    while (!tunables.empty()) {
        const auto end = tunables.find(':');
        const auto entry = tunables.substr(0, end);
        if (entry.substr(0, entry.find('=')) == kHugePageTunable)
            return true;
        if (end == std::string_view::npos)
            break;
        tunables.remove_prefix(end + 1);
    }
    return false;
}

void RestoreTunables(const char* before)
{
    if (before[0] == '=')
        ::setenv(kTunables, before + 1, 1);
    else
        ::unsetenv(kTunables);
    ::unsetenv(kBeforeRestart);
}

}  // namespace

std::optional<std::string> TunablesWithHugePageHeap(const char* current)
{
    const std::string_view text = current ? current : "";
    if (NamesHugePageTunable(text))
        return std::nullopt;
    std::string tunables(text);
    if (!tunables.empty())
        tunables += ':';
    tunables += kHugePageTunable;
    tunables += "=1";
    return tunables;
}

void UseHugePageHeap(char** argv)
{
    if (const char* before = std::getenv(kBeforeRestart)) {
        // The re-executed program: glibc has read the tunables already.
        const std::string saved(before);
        RestoreTunables(saved.c_str());
        return;
    }
    // A set-user-id program's loader drops GLIBC_TUNABLES; re-executing would change nothing.
    if (::getauxval(AT_SECURE) != 0 || argv == nullptr || argv[0] == nullptr)
        return;
    const char* current = std::getenv(kTunables);
    const auto tunables = TunablesWithHugePageHeap(current);
    if (!tunables)
        return;
    const std::string before = current ? std::string("=") + current : std::string("-");
    ::setenv(kBeforeRestart, before.c_str(), 1);
    ::setenv(kTunables, tunables->c_str(), 1);
    ::execv("/proc/self/exe", argv);
    const int error = errno;
    RestoreTunables(before.c_str());
    std::fprintf(stderr, "%s: could not restart with the huge-page heap (%s); going on without it\n", argv[0],
                 std::strerror(error));
}

}  // namespace platform::process
