#pragma once

// The first place at or after from that holds one of a few bytes; the text's size when none.
// Sixteen bytes are compared at a time where SSE2 is at hand, the last few one by one. Inline,
// so that bytes known where it is called stay constants: the tokenizer and the address
// parser ask it several times for every tag and every link.

#include <bit>
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

template <typename... Bytes>
inline std::size_t FindFirstOfBytes(std::string_view text, std::size_t from, Bytes... bytes)
{
    static_assert(sizeof...(Bytes) > 0);
    std::size_t i = from;
#if defined(__SSE2__)
    const auto places = [&](std::size_t at) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        return static_cast<unsigned>(_mm_movemask_epi8((_mm_cmpeq_epi8(block, _mm_set1_epi8(bytes)) | ...)));
    };
    for (; i + 16 <= text.size(); i += 16) {
        if (const unsigned found = places(i); found != 0)
            return i + static_cast<std::size_t>(std::countr_zero(found));
    }
#endif
    for (; i < text.size(); ++i) {
        if (((text[i] == bytes) || ...))
            return i;
    }
    return text.size();
}
