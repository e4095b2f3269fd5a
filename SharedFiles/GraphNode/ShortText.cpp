#include "ShortText.h"

#include "framework/Archive.h"

#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>

static_assert(sizeof(ShortText) == 16, "a short text takes half a std::string");

void ShortText::assign(std::string_view text)
{
    std::array<std::uint8_t, 16> bytes {};
    if (text.size() <= kInlineCapacity) {
        if (!text.empty())
            std::memcpy(bytes.data(), text.data(), text.size());
        bytes[kTagAt] = static_cast<std::uint8_t>(text.size());
    } else {
        if (text.size() > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("short text too long");
        const auto size = static_cast<std::uint32_t>(text.size());
        char* data = new char[size];
        std::memcpy(data, text.data(), size);
        std::memcpy(bytes.data(), &data, sizeof data);
        std::memcpy(bytes.data() + sizeof data, &size, sizeof size);
        bytes[kTagAt] = kOnHeap;
    }
    // text may lie in the block being replaced: it is let go only once the copy is made.
    release();
    m_bytes = bytes;
}

const char* ShortText::heap_data() const noexcept
{
    const char* data = nullptr;
    std::memcpy(&data, m_bytes.data(), sizeof data);
    return data;
}

std::size_t ShortText::heap_size() const noexcept
{
    std::uint32_t size = 0;
    std::memcpy(&size, m_bytes.data() + sizeof(char*), sizeof size);
    return size;
}

void ShortText::release() noexcept
{
    if (on_heap())
        delete[] heap_data();
    m_bytes = {};
}

std::ostream& operator<<(std::ostream& out, const ShortText& text)
{
    return out << text.view();
}

CArchive& operator<<(CArchive& ar, const ShortText& text)
{
    return ar << text.view();
}

CArchive& operator>>(CArchive& ar, ShortText& text)
{
    text = std::string_view(ar.ReadText());
    return ar;
}
