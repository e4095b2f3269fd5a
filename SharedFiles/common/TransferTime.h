#pragma once

// Transfer-time estimates of the report fields. Byte counts and products are 64-bit, so
// files of several gigabytes get correct estimates.

#include <cstdint>

// Seconds to transfer bytes over a 28.8k modem (28800 bit/s at 80 % use, 10 bits a byte):
// bytes × 10 / 23040.
double SecondsAt28k(std::int64_t bytes);
// Over ISDN: bytes × 10 / 90560.
double SecondsAtIsdn(std::int64_t bytes);
// Over a T1 line: bytes × 10 / 1200000.
double SecondsAtT1(std::int64_t bytes);
// The bytes a 28.8k modem transfers in that many seconds: the integer part of
// seconds × 28800 × 0.8, divided by 10 with integer division.
std::int64_t BytesIn28kSeconds(std::int64_t seconds);
