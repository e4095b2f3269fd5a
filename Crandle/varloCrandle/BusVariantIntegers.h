#pragma once

// A list of 32-bit integers handed over as a variant: only an array of them ("ai") is one.

#include <sdbus-c++/Types.h>

#include <cstdint>
#include <optional>
#include <vector>

// The integers of the variant; nothing when it holds anything but an array of 32-bit integers.
inline std::optional<std::vector<int>> IntegersOfVariant(const sdbus::Variant& value)
{
    if (value.isEmpty() || !value.containsValueOfType<std::vector<std::int32_t>>())
        return std::nullopt;
    const auto integers = value.get<std::vector<std::int32_t>>();
    return std::vector<int>(integers.begin(), integers.end());
}
