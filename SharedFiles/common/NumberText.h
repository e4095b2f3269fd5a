#pragma once

// Numbers and byte counts as display texts.

#include <cstdint>
#include <string>

// The number with a "," before every group of three digits from the right ("1,234,567");
// the sign of a negative number stands before the first group.
std::string FormatWithThousands(std::int32_t number);
std::string FormatWithThousands(std::uint32_t number);

// The count in KB below 1024 KB, then MB, GB and TB: two decimals when asked or the unit is
// not KB, else none ("12 KB", "1.50 MB").
void FormatByteSize(double byteCount, std::string& out, bool twoDecimals);
std::string FormatByteSizeText(double byteCount, bool twoDecimals);
