#include "TransferTime.h"

namespace {

constexpr std::int64_t kModemBitsPerSecond = 28800;
constexpr std::int64_t kBitsPerByte = 10;  // eight data bits with start and stop bit

double secondsAt(std::int64_t bytes, double divisor)
{
    return static_cast<double>(bytes * kBitsPerByte) / divisor;
}

}  // namespace

double SecondsAt28k(std::int64_t bytes)
{
    return secondsAt(bytes, 23040.0);  // 28800 × 0.8
}

double SecondsAtIsdn(std::int64_t bytes)
{
    return secondsAt(bytes, 90560.0);
}

double SecondsAtT1(std::int64_t bytes)
{
    return secondsAt(bytes, 1200000.0);
}

std::int64_t BytesIn28kSeconds(std::int64_t seconds)
{
    // 80 % of the line in whole numbers: 28800 × 0.8 is exactly 23040 bits a second.
    const std::int64_t bits = seconds * kModemBitsPerSecond * 4 / 5;
    return bits / kBitsPerByte;
}
