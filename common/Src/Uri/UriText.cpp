#include "UriText.h"

#include "ByteSearch.h"

#include <emmintrin.h>

namespace uri_text {

namespace {

// The first of the delimiter characters at or after from; npos when there is none.
template <char... Delimiters>
std::size_t findDelimiter(std::string_view text, std::size_t from)
{
    const std::size_t at = FindFirstOfBytes(text, from, Delimiters...);
    return at < text.size() ? at : std::string_view::npos;
}

// A scheme is a letter followed by letters, digits, "+", "-" and "." (RFC 3986 section 3.1);
// a first segment with a colon that is no scheme ("(http://h/x") makes a relative path. The
// empty text before a leading colon counts, as it always has.
bool isSchemeText(std::string_view text)
{
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (text.empty()) {
        return true;
    }
    if (!letter(text[0])) {
        return false;
    }
    for (const char c : text.substr(1)) {
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

}  // namespace

int split(std::string_view text, Spans& spans)
{
    spans = Spans{};
    if (text.empty()) {
        return 0;
    }
    std::size_t pos = 0;
    const std::size_t first = findDelimiter<':', '/', '?', '#'>(text, 0);
    if (first != std::string_view::npos && text[first] == ':' && isSchemeText(text.substr(0, first))) {
        spans.part[kScheme] = text.substr(0, first);
        spans.found[kScheme] = true;
        spans.count = 1;
        if (first + 1 == text.size()) {
            return spans.count;
        }
        pos = first + 1;
    }
    if (text.compare(pos, 2, "//") == 0) {
        const std::size_t start = pos + 2;
        // Any non-empty authority counts, a one-character host name included.
        if (start >= text.size()) {
            return spans.count;
        }
        const std::size_t end = findDelimiter<'/', '?', '#'>(text, start);
        spans.part[kAuthority] = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        spans.found[kAuthority] = true;
        ++spans.count;
        if (end == std::string_view::npos) {
            return spans.count;
        }
        pos = end;
    }
    const std::size_t end = findDelimiter<'?', '#'>(text, pos);
    spans.part[kPath] = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    spans.found[kPath] = true;
    ++spans.count;
    if (end == std::string_view::npos) {
        return spans.count;
    }
    if (text[end] == '?') {
        const std::size_t hash = text.find('#', end + 1);
        spans.part[kQuery] = text.substr(end + 1, hash == std::string_view::npos ? std::string_view::npos : hash - end - 1);
        spans.found[kQuery] = true;
        ++spans.count;
        if (hash != std::string_view::npos) {
            spans.part[kFragment] = text.substr(hash + 1);
            spans.found[kFragment] = true;
            ++spans.count;
        }
    } else {
        spans.part[kFragment] = text.substr(end + 1);
        spans.found[kFragment] = true;
        ++spans.count;
    }
    return spans.count;
}

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool keptEncoded(KeySet set, unsigned char byte)
{
    if (byte == 0) {
        return true;
    }
    switch (set) {
    case KeySet::Path:
        return byte == '%' || byte == '/' || byte == ';' || byte == '?' || byte == '#';
    case KeySet::Param:
        return byte == '%' || byte == '&' || byte == '=' || byte == ';' || byte == '#' || byte == '+';
    case KeySet::UserInfo:
        return byte == '%' || byte == '@' || byte == ':' || byte == '/';
    case KeySet::Host:
        return byte == '%' || byte == ':' || byte == '/' || byte == '@';
    case KeySet::Scheme:
        return byte == '%' || byte == ':';
    case KeySet::File:
        return false;
    }
    return false;
}

void appendEscape(std::string& out, unsigned char byte)
{
    out += '%';
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0xF];
}

// 0: an ordinary segment, 1: ".", 2: ".." (a dot may be spelled %2e).
int dotSegmentKind(std::string_view segment)
{
    auto isDot = [&](std::size_t& i) {
        if (i < segment.size() && segment[i] == '.') {
            ++i;
            return true;
        }
        if (i + 2 < segment.size() && segment[i] == '%' && segment[i + 1] == '2' &&
            (segment[i + 2] == 'e' || segment[i + 2] == 'E')) {
            i += 3;
            return true;
        }
        return false;
    };
    if (segment.empty() || segment.size() > 6) {
        return 0;
    }
    std::size_t i = 0;
    int dots = 0;
    while (i < segment.size()) {
        if (!isDot(i)) {
            return 0;
        }
        ++dots;
    }
    return dots <= 2 ? dots : 0;
}

// Whether a segment of path starts with "." or "%", as a dot segment does: nearly every path
// has none, and is then known to have no dot segment in one pass (16 bytes at a time, each
// byte beside the one before it).
bool mayHoldDotSegment(std::string_view path)
{
    if (path.empty()) {
        return false;
    }
    if (path[0] == '.' || path[0] == '%') {
        return true;
    }
    const char* const data = path.data();
    std::size_t i = 1;
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i dot = _mm_set1_epi8('.');
    const __m128i percent = _mm_set1_epi8('%');
    for (; i + 16 <= path.size(); i += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i - 1));
        const __m128i starts = _mm_or_si128(_mm_cmpeq_epi8(here, dot), _mm_cmpeq_epi8(here, percent));
        if (_mm_movemask_epi8(_mm_and_si128(starts, _mm_cmpeq_epi8(before, slash))) != 0) {
            return true;
        }
    }
    for (; i < path.size(); ++i) {
        if ((path[i] == '.' || path[i] == '%') && path[i - 1] == '/') {
            return true;
        }
    }
    return false;
}

void dropLastSegment(std::string& out)
{
    const std::size_t slash = out.rfind('/');
    out.resize(slash == std::string::npos ? 0 : slash);
}

}  // namespace

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

void appendKeyForm(std::string& out, std::string_view text, KeySet set, bool lower)
{
    const bool keepPercent = keptEncoded(set, '%');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
            const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
            if (low >= 0) {
                const auto byte = static_cast<unsigned char>(high * 16 + low);
                if (keptEncoded(set, byte)) {
                    appendEscape(out, byte);
                } else {
                    out += lower ? lowerAscii(static_cast<char>(byte)) : static_cast<char>(byte);
                }
                i += 2;
            } else if (keepPercent) {
                appendEscape(out, '%');
            } else {
                out += '%';
            }
        } else if (c == '\0') {
            appendEscape(out, 0);
        } else {
            out += lower ? lowerAscii(c) : c;
        }
    }
}

void removeDotSegments(std::string_view path, std::string& out)
{
    if (!mayHoldDotSegment(path)) {
        out.assign(path);
        return;
    }
    out.clear();
    out.reserve(path.size());
    std::size_t i = 0;
    const std::size_t n = path.size();
    while (i < n) {
        if (path[i] == '/') {
            std::size_t end = path.find('/', i + 1);
            if (end == std::string_view::npos) {
                end = n;
            }
            const int kind = dotSegmentKind(path.substr(i + 1, end - i - 1));
            if (kind == 0) {
                out.append(path, i, end - i);
            } else {
                if (kind == 2) {
                    dropLastSegment(out);
                }
                if (end == n) {
                    out += '/';
                }
            }
            i = end;
        } else {
            // A leading segment without "/": "./" and "../" prefixes are dropped.
            std::size_t end = path.find('/', i);
            if (end == std::string_view::npos) {
                end = n;
            }
            if (dotSegmentKind(path.substr(i, end - i)) != 0) {
                i = end == n ? n : end + 1;
            } else {
                out.append(path, i, end - i);
                i = end;
            }
        }
    }
}

bool hasDotSegment(std::string_view path)
{
    if (!mayHoldDotSegment(path)) {
        return false;
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (dotSegmentKind(path.substr(start, end - start)) != 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

void lowerAsciiInPlace(std::string& text)
{
    for (char& c : text) {
        c = lowerAscii(c);
    }
}

std::string lowerAsciiCopy(std::string_view text)
{
    std::string out(text);
    lowerAsciiInPlace(out);
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

void replaceAll(std::string& text, char from, char to)
{
    // Searched by find (a vector search): most texts hold no such byte.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
        text[at] = to;
    }
}

std::size_t replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    std::size_t hit = from.empty() ? std::string::npos : text.find(from);
    if (hit == std::string::npos) {
        return 0;
    }
    std::size_t count = 0;
    if (to.size() <= from.size()) {
        // The text only shrinks, so it is rewritten in place: what is written never
        // reaches the part still to be searched.
        using Traits = std::string::traits_type;
        std::size_t write = 0;
        std::size_t read = 0;
        for (; hit != std::string::npos; hit = text.find(from, read)) {
            Traits::move(text.data() + write, text.data() + read, hit - read);
            write += hit - read;
            Traits::copy(text.data() + write, to.data(), to.size());
            write += to.size();
            read = hit + from.size();
            ++count;
        }
        Traits::move(text.data() + write, text.data() + read, text.size() - read);
        text.resize(write + text.size() - read);
        return count;
    }
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (; hit != std::string::npos; hit = text.find(from, pos)) {
        out.append(text, pos, hit - pos);
        out += to;
        pos = hit + from.size();
        ++count;
    }
    out.append(text, pos, std::string::npos);
    text = std::move(out);
    return count;
}

}  // namespace uri_text

