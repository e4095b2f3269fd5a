/*
 * Small checks on errors, memory and file names. They are independent of each other except that
 * CheckAvailableMemory rests on FreeMemoryAndSwap and keeps its last answer in statics shared by
 * all threads.
 */
#include "SiteFileChecks.h"

#include "Error.h"
#include "HelperSwitches.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <limits>

namespace {

// Compared with a count of bytes, so this is 2 MiB.
constexpr std::uint64_t kLeastFreeMemory = 2097152;
constexpr std::int64_t kMemoryCheckIntervalMs = 1000;

}  // namespace

bool IsFileAccessError(const CError& error)
{
    switch (error.code_of()) {
    case CError::PERMISSION_DENIED:
    case CError::ACCESS_DENIED:
    case CError::WRITE_PROTECT:
    case CError::SHARING_VIOLATION:
    case CError::LOCK_VIOLATION:
        return true;
    default:
        return false;
    }
}

int CheckAvailableMemory()
{
    if (IsWindowsNT())
        return 1;
    // Called for every link a crawl files: the kernel is asked at most once a second and
    // the answer is kept in between (the monotonic clock is read without a system call).
    static std::atomic<std::int64_t> nextCheck {std::numeric_limits<std::int64_t>::min()};
    static std::atomic<int> lastAnswer {1};
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    std::int64_t due = nextCheck.load(std::memory_order_relaxed);
    // When several threads find the check due, the exchange lets one through to ask the kernel;
    // the others return the last stored answer. The starting minimum makes the very first call
    // due.
    if (now < due || !nextCheck.compare_exchange_strong(due, now + kMemoryCheckIntervalMs, std::memory_order_relaxed))
        return lastAnswer.load(std::memory_order_relaxed);
    // Stays 1 when the free memory cannot be read, so a failed query does not count as a shortage.
    int answer = 1;
    if (const std::optional<std::uint64_t> free = FreeMemoryAndSwap())
        answer = *free < kLeastFreeMemory ? 0 : 1;
    lastAnswer.store(answer, std::memory_order_relaxed);
    return answer;
}

std::optional<std::uint64_t> FreeMemoryAndSwap()
{
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return std::nullopt;
    // The counts are in units of mem_unit bytes; widening first keeps the sum and product in 64
    // bits.
    return (static_cast<std::uint64_t>(info.freeram) + info.freeswap) * static_cast<std::uint64_t>(info.mem_unit);
}

bool IsSiteMapFileName(std::string_view fileName)
{
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view extension = fileName.substr(dot + 1);
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    if (extension.size() == 3 && lower(extension[0]) == 'v' && lower(extension[1]) == 't' && lower(extension[2]) == 's')
        return true;
    // Needs at least one digit after the c: "map.c01" matches, "main.c" does not.
    return extension.size() > 1 && lower(extension[0]) == 'c' &&
           std::all_of(extension.begin() + 1, extension.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string FolderIndexPage(const std::filesystem::path& folder)
{
    std::error_code ec;
    for (const char* name : {"index.html", "index.htm", "default.html", "default.htm"}) {
        // The order of names decides when several exist. With ec, a file that cannot be examined
        // is passed over instead of throwing.
        if (std::filesystem::is_regular_file(folder / name, ec))
            return name;
    }
    return {};
}
