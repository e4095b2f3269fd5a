#pragma once

// An automation value: empty, a text, a 32-bit integer, a number or a flag. Callers that
// need text convert it with VariantText.

#include "Bstr.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

using VARIANT = std::variant<std::monostate, BSTR, std::int32_t, double, bool>;

// The value as text: "" for an empty value, the digits of a number (shortest form that
// reads back the same), "True" or "False" for a flag.
inline std::string VariantText(const VARIANT& value)
{
    if (const BSTR* text = std::get_if<BSTR>(&value))
        return *text;
    if (const std::int32_t* number = std::get_if<std::int32_t>(&value))
        return std::to_string(*number);
    if (const double* real = std::get_if<double>(&value)) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.17g", *real);
        for (int digits = 1; digits <= 17; ++digits) {
            char shorter[32];
            std::snprintf(shorter, sizeof shorter, "%.*g", digits, *real);
            if (std::strtod(shorter, nullptr) == *real)
                return shorter;
        }
        return buffer;
    }
    if (const bool* flag = std::get_if<bool>(&value))
        return *flag ? "True" : "False";
    return {};
}
