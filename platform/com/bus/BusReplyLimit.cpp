#include "BusReplyLimit.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform::com::bus {

namespace {

// The protocol's limits (the daemon never accepts more, whatever its configuration says),
// with the message limit less 64 KiB for the header and its fields.
constexpr std::size_t kMessageLimit = (std::size_t {128} << 20) - (std::size_t {64} << 10);
constexpr std::size_t kArrayLimit = std::size_t {64} << 20;

ReplyLimits ReadLimits()
{
    ReplyLimits limits {kMessageLimit, kArrayLimit};
    const char* setting = std::getenv("VARLO_BUS_REPLY_LIMIT");
    if (setting == nullptr || *setting == '\0')
        return limits;
    char* end = nullptr;
    const unsigned long long bytes = std::strtoull(setting, &end, 10);
    if (*end != '\0' || bytes == 0) {
        std::fprintf(stderr, "VARLO_BUS_REPLY_LIMIT=\"%s\" is not a number of bytes; the protocol's limits hold\n",
                     setting);
        return limits;
    }
    if (bytes < limits.message)
        limits.message = static_cast<std::size_t>(bytes);
    if (bytes < limits.array)
        limits.array = static_cast<std::size_t>(bytes);
    return limits;
}

}  // namespace

const ReplyLimits& CurrentReplyLimits()
{
    static const ReplyLimits limits = ReadLimits();
    return limits;
}

void NoteReplyTooLarge(const char* method)
{
    std::fprintf(stderr, "%s: the answer is larger than the bus carries; answered E_REPLY_TOO_LARGE instead\n",
                 method);
}

}  // namespace platform::com::bus
