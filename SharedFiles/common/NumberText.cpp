/*
 * Turns numbers and byte counts into display text: the integer overloads share one digit grouper,
 * and the size formatter picks its unit before printing.
 */
#include "NumberText.h"

#include <cstdio>

namespace {

std::string groupDigits(const std::string& digits)
{
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes in where the digits left, n - i, are a multiple of three: in "12345" at i =
        // 2.
        if (i > 0 && (n - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

}  // namespace

std::string FormatWithThousands(std::int32_t number)
{
    if (number < 0) {
        // Widening first keeps the negation of the smallest value, -2147483648, from overflowing.
        return "-" + groupDigits(std::to_string(-static_cast<std::int64_t>(number)));
    }
    return groupDigits(std::to_string(number));
}

std::string FormatWithThousands(std::uint32_t number)
{
    return groupDigits(std::to_string(number));
}

void FormatByteSize(double byteCount, std::string& out, bool twoDecimals)
{
    // From here the value counts KB, so the limits are in KB too: 1572864 bytes are 1536 KB, then
    // 1.50 MB.
    double value = byteCount / 1024.0;
    char unit = 'K';
    if (value >= 1073741824.0) {
        value /= 1073741824.0;
        unit = 'T';
    } else if (value >= 1048576.0) {
        value /= 1048576.0;
        unit = 'G';
    } else if (value >= 1024.0) {
        value /= 1024.0;
        unit = 'M';
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, (twoDecimals || unit != 'K') ? "%-15.2lf" : "%-15.lf", value);
    out = buffer;
    // Drops the padding that the left-aligned 15-column format adds.
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    out += ' ';
    out += unit;
    out += 'B';
}

std::string FormatByteSizeText(double byteCount, bool twoDecimals)
{
    std::string out;
    FormatByteSize(byteCount, out, twoDecimals);
    return out;
}
