#pragma once

// A text taken from a page together with the byte position it was found at.

#include <cstdint>
#include <string>

class CTokenText {
public:
    CTokenText() { Clear(); }

    // Empty text, position unset (-1).
    void Clear()
    {
        m_sText.clear();
        m_nPos = -1;
    }

    std::string m_sText;
    std::int32_t m_nPos = -1;
};
