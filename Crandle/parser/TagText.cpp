#include "TagText.h"

#include "CpuFeatures.h"
#include "LinkAttribute.h"
#include "LinkTextCoding.h"
#include "UrlText.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The wide search is compiled for AVX2 on its own and chosen at run time; the rest of the
// program keeps the build's instruction set.
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define TAG_TEXT_WIDE_SEARCH 1
#include <immintrin.h>
#endif

namespace tag_text {

namespace {

bool IsWordByteAfterKeyword(char c)
{
    return IsBlankOrControl(c) || static_cast<unsigned char>(c) >= 128;
}

bool IsAttributeKeywordBefore(char c)
{
    return IsWordByteAfterKeyword(c) || c == '#' || c == '"' || c == '\'';
}

// A byte that may stand in an unquoted attribute value.
bool IsValueByte(char c)
{
    return !IsBlankOrControl(c) && c != '>';
}

bool IsControl(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u < 32 || u == 127;
}

// True when the text holds a control character; 16 bytes at a time, as most values hold none.
bool HoldsControl(std::string_view text)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i none = _mm_set1_epi8(-1);
    const __m128i del = _mm_set1_epi8(127);
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        // Bytes below 32 compare below the blank and above -1 as signed bytes.
        const __m128i low = _mm_and_si128(_mm_cmplt_epi8(bytes, space), _mm_cmpgt_epi8(bytes, none));
        if (_mm_movemask_epi8(_mm_or_si128(low, _mm_cmpeq_epi8(bytes, del))) != 0)
            return true;
    }
#endif
    return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), IsControl);
}

// True when text begins with prefix in any case; the prefix given in lower case. Inline, for
// the many candidates of a tag's bytes.
bool StartsWithLower(std::string_view text, std::string_view lowerPrefix)
{
    if (text.size() < lowerPrefix.size())
        return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        if (LowerAscii(text[i]) != lowerPrefix[i])
            return false;
    }
    return true;
}

}  // namespace

inline std::uint32_t NeedleSet::foundAt(std::string_view text, std::size_t at, std::uint32_t found) const
{
    std::uint32_t candidates = m_starting[static_cast<unsigned char>(text[at])] & ~found;
    if (candidates == 0)
        return found;
    // The byte after it rules out most of the rest.
    candidates &= at + 1 < text.size() ? m_second[static_cast<unsigned char>(text[at + 1])] : m_single;
    const std::string_view rest = text.substr(at);
    for (; candidates != 0; candidates &= candidates - 1) {
        const int i = std::countr_zero(candidates);
        if (StartsWithLower(rest, m_needles[static_cast<std::size_t>(i)]))
            found |= 1u << i;
    }
    return found;
}

// Inline in the searches' loops even though each calls it more than once.
[[gnu::always_inline]] inline std::uint32_t NeedleSet::foundAtPlaces(std::string_view text, std::size_t at,
                                                                    std::uint32_t places, std::uint32_t found) const
{
    for (; places != 0; places &= places - 1)
        found = foundAt(text, at + static_cast<std::size_t>(std::countr_zero(places)), found);
    return found;
}

#if defined(__SSE2__)
template <std::size_t Count>
std::uint32_t NeedleSet::foundByPairs(std::string_view text) const
{
    // Sixteen places at a time: only a place whose byte and the byte after it are the first
    // two letters of a needle (in any case) can start one.
    const std::size_t pairCount = Count != 0 ? Count : m_pairCount;
    std::uint32_t found = 0;
    const __m128i caseBit = _mm_set1_epi8(static_cast<char>(kCaseBit));
    // The places of the 16 bytes from bytes[0] whose pair is a needle's.
    const auto pairPlaces = [&](const char* bytes) {
        const __m128i here = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), caseBit);
        const __m128i next = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 1)), caseBit);
        __m128i hits = _mm_setzero_si128();
#pragma GCC unroll 8
        for (std::size_t k = 0; k < pairCount; ++k) {
            const __m128i first = _mm_load_si128(reinterpret_cast<const __m128i*>(m_pairs[k][0]));
            const __m128i second = _mm_load_si128(reinterpret_cast<const __m128i*>(m_pairs[k][1]));
            hits = _mm_or_si128(hits, _mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second)));
        }
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
    };
    std::size_t at = 0;
    for (; at + 17 <= text.size() && found != m_all; at += 16)
        found = foundAtPlaces(text, at, pairPlaces(text.data() + at), found);
    // The text's last byte starts no needle of two letters. The places before it that are
    // left are those of the 16 that end there, less the ones already taken; a text shorter
    // than that is read from a copy with room after it (it may end at the end of readable
    // memory).
    if (at < text.size() && found != m_all) {
        const std::size_t left = text.size() - at;
        if (text.size() >= 17) {
            const std::size_t last = text.size() - 17;
            found = foundAtPlaces(text, last, pairPlaces(text.data() + last) & ~((1u << (at - last)) - 1), found);
        } else {
            alignas(16) char tail[32] {};
            std::memcpy(tail, text.data() + at, left);
            found = foundAtPlaces(text, at, pairPlaces(tail) & ((1u << (left - 1)) - 1), found);
        }
    }
    return found;
}
#endif

#if defined(TAG_TEXT_WIDE_SEARCH)
// No lambda here: it would not be compiled for AVX2.
template <std::size_t Count>
__attribute__((target("avx2"))) std::uint32_t NeedleSet::foundByPairsWide(std::string_view text) const
{
    const std::size_t pairCount = Count != 0 ? Count : m_pairCount;
    const __m256i caseBit = _mm256_set1_epi8(static_cast<char>(kCaseBit));
    std::uint32_t found = 0;
    std::size_t at = 0;
    // Each round reads the 33 bytes from at: the places are those of the first 32. The last
    // round ends at the text's end, and may look at a few places again, which finds nothing new.
    for (std::size_t last = text.size() - 33;; at = std::min(at + 32, last)) {
        const char* bytes = text.data() + at;
        const __m256i here = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)), caseBit);
        const __m256i next = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 1)), caseBit);
        __m256i hits = _mm256_setzero_si256();
#pragma GCC unroll 8
        for (std::size_t k = 0; k < pairCount; ++k) {
            const __m256i first = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m_pairs[k][0])));
            const __m256i second = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m_pairs[k][1])));
            hits = _mm256_or_si256(hits, _mm256_and_si256(_mm256_cmpeq_epi8(here, first), _mm256_cmpeq_epi8(next, second)));
        }
        found = foundAtPlaces(text, at, static_cast<std::uint32_t>(_mm256_movemask_epi8(hits)), found);
        if (at == last || found == m_all)
            return found;
    }
}
#endif

template <std::size_t Count>
std::uint32_t NeedleSet::foundByPairsOf(std::string_view text, bool wide) const
{
#if defined(TAG_TEXT_WIDE_SEARCH)
    if (wide && text.size() >= 33)
        return foundByPairsWide<Count>(text);
#else
    (void)wide;
#endif
    return foundByPairs<Count>(text);
}

bool NeedleSet::WideSearchAvailable()
{
#if defined(TAG_TEXT_WIDE_SEARCH)
    return cpu::HasAvx2();
#else
    return false;
#endif
}

std::uint32_t NeedleSet::FoundIn(std::string_view text, Width width) const
{
#if defined(__SSE2__)
    // Needles of one letter have no pair and are looked for byte by byte below. The sets in
    // use have a few pairs; a larger one is searched with its count read at run time.
    if (m_single == 0) {
        const bool wide = width != Width::Narrow && cpu::HasAvx2();
        switch (m_pairCount) {
        case 1: return foundByPairsOf<1>(text, wide);
        case 2: return foundByPairsOf<2>(text, wide);
        case 3: return foundByPairsOf<3>(text, wide);
        case 4: return foundByPairsOf<4>(text, wide);
        case 5: return foundByPairsOf<5>(text, wide);
        case 6: return foundByPairsOf<6>(text, wide);
        case 7: return foundByPairsOf<7>(text, wide);
        case 8: return foundByPairsOf<8>(text, wide);
        default: return foundByPairsOf<0>(text, wide);
        }
    }
#else
    (void)width;
#endif
    return foundByBytes(text);
}

// Apart from FoundIn, which then only chooses the search and needs no registers of its own.
[[gnu::noinline]] std::uint32_t NeedleSet::foundByBytes(std::string_view text) const
{
    std::uint32_t found = 0;
    // Most bytes of a tag start no needle, and are passed over with one table look-up.
    for (std::size_t at = 0; at < text.size() && found != m_all; ++at)
        found = foundAt(text, at, found);
    return found;
}

std::uint32_t ContainsEachNoCase(std::string_view text, std::span<const std::string_view> lowerNeedles)
{
    return NeedleSet(lowerNeedles).FoundIn(text);
}

void LowerInPlace(std::string& text)
{
    std::transform(text.begin(), text.end(), text.begin(), LowerAscii);
}

void Trim(std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    std::size_t begin = 0;
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    text.erase(end);
    text.erase(0, begin);
}

std::size_t FindAttributeKeyword(std::string_view text, std::string_view keyword)
{
    if (keyword.empty() || text.size() < keyword.size())
        return std::string_view::npos;
    // The places of the keyword's first letter, in either case, are found by a search for
    // both at once (most bytes of a tag start no keyword).
    const char lower = LowerAscii(keyword[0]);
    const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 'a' + 'A') : lower;
    const std::string_view starts = text.substr(0, text.size() - keyword.size() + 1);
    for (std::size_t at = FindEitherByte(starts, 0, lower, upper); at < starts.size();
         at = FindEitherByte(starts, at + 1, lower, upper)) {
        if (!HasPrefixNoCase(text.substr(at), keyword))
            continue;
        if (at > 0 && !IsAttributeKeywordBefore(text[at - 1]))
            continue;
        const std::size_t after = at + keyword.size();
        if (after < text.size() && text[after] != '=' && !IsWordByteAfterKeyword(text[after]))
            continue;
        return at;
    }
    return std::string_view::npos;
}

ValueStatus ReadAttributeValue(std::string_view text, std::string& value)
{
    const std::size_t equals = FindAttributeEquals(text);
    if (equals == std::string_view::npos)
        return ValueStatus::NoEqualSign;
    std::size_t i = equals + 1;
    while (i < text.size() && !IsValueByte(text[i]))
        ++i;
    if (i == text.size()) {
        value.clear();
        return ValueStatus::NoOpeningChar;
    }
    const char quote = text[i];
    std::size_t begin = i;
    std::size_t end = i;
    if (quote == '"' || quote == '\'') {
        begin = i + 1;
        end = text.find(quote, begin);
        if (end == std::string_view::npos)
            end = text.size();
    } else {
        while (end < text.size() && IsValueByte(text[end]))
            ++end;
    }
    // Written into the caller's text, whose room is reused from value to value. Most values
    // hold no control character: their blanks are trimmed before the one copy.
    std::string_view found = text.substr(begin, end - begin);
    if (!HoldsControl(found)) {
        while (!found.empty() && static_cast<unsigned char>(found.back()) <= 32)
            found.remove_suffix(1);
        while (!found.empty() && static_cast<unsigned char>(found.front()) <= 32)
            found.remove_prefix(1);
        value.assign(found);
        return ValueStatus::Ok;
    }
    value.assign(found);
    std::erase_if(value, IsControl);
    Trim(value);
    return ValueStatus::Ok;
}

MapLineStatus ReadMapLineLink(std::string_view line, std::string& link, std::size_t& offset)
{
    link.clear();
    offset = 0;
    std::size_t i = 0;
    while (i < line.size() && !IsBlankOrControl(line[i]))
        ++i;
    if (i == line.size())
        return MapLineStatus::NoBlankAfterWord;
    const auto isSkipped = [](char c) {
        return IsBlankOrControl(c) || (c >= '0' && c <= '9') || c == '(' || c == ')' || c == ',';
    };
    while (i < line.size() && isSkipped(line[i]))
        ++i;
    if (i == line.size() || (line[i - 1] != ' ' && line[i - 1] != '\t'))
        return MapLineStatus::Ok;
    std::size_t end = i;
    while (end < line.size() && !IsBlankOrControl(line[end]))
        ++end;
    link.assign(line.substr(i, end - i));
    Trim(link);
    ::UnescapeLinkText(link);
    offset = i;
    return MapLineStatus::Ok;
}

namespace detail {

bool NextAttribute(std::string_view tag, std::size_t& i, std::string_view& name, std::string_view& value)
{
    const auto skipBlanks = [&] {
        while (i < tag.size() && (IsBlankOrControl(tag[i]) || tag[i] == '/'))
            ++i;
    };
    skipBlanks();
    if (i >= tag.size() || tag[i] == '>')
        return false;
    const std::size_t nameStart = i;
    while (i < tag.size() && !IsBlankOrControl(tag[i]) && tag[i] != '=' && tag[i] != '>' && tag[i] != '/')
        ++i;
    // A stray "=" with no name before it still counts as one byte of name, so the walk moves on.
    if (i == nameStart)
        ++i;
    name = tag.substr(nameStart, i - nameStart);
    value = {};
    std::size_t afterName = i;
    while (afterName < tag.size() && IsBlankOrControl(tag[afterName]))
        ++afterName;
    if (afterName >= tag.size() || tag[afterName] != '=' || name == "=")
        return true;
    i = afterName + 1;
    while (i < tag.size() && IsBlankOrControl(tag[i]))
        ++i;
    if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        const char quote = tag[i];
        const std::size_t begin = i + 1;
        std::size_t end = tag.find(quote, begin);
        if (end == std::string_view::npos)
            end = tag.size();
        value = tag.substr(begin, end - begin);
        i = end < tag.size() ? end + 1 : end;
        return true;
    }
    const std::size_t begin = i;
    while (i < tag.size() && !IsBlankOrControl(tag[i]) && tag[i] != '>')
        ++i;
    value = tag.substr(begin, i - begin);
    return true;
}

}  // namespace detail

}  // namespace tag_text
