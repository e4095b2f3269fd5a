#pragma once

// A list of texts handed over as a variant: only an array of texts ("as") is one.

#include <sdbus-c++/Types.h>

#include <optional>
#include <string>
#include <vector>

// The texts of the variant; nothing when it holds anything but an array of texts.
inline std::optional<std::vector<std::string>> TextsOfVariant(const sdbus::Variant& value)
{
    if (value.isEmpty() || !value.containsValueOfType<std::vector<std::string>>())
        return std::nullopt;
    return value.get<std::vector<std::string>>();
}
