#pragma once

// A text with a number, such as a file path with the code of the error met for it.

#include <cstdint>
#include <string>

class CStringIntPair {
public:
    bool operator==(const CStringIntPair&) const = default;

    std::string m_sText;
    std::int32_t m_nValue = 0;
};
