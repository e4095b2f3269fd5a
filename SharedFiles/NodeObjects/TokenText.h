#pragma once

// A text with its position, as the HTML tokenizer hands it on.

#include <cstdint>
#include <string>

class CTokenText {
public:
    CTokenText() { Clear(); }

    // Empty text, position -1.
    void Clear()
    {
        m_sText.clear();
        m_nPos = -1;
    }

    bool operator==(const CTokenText&) const = default;

    std::string m_sText;
    std::int32_t m_nPos;  // -1 while unset
};
