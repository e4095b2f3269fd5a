#include "TagText.h"

#include "LinkAttribute.h"
#include "LinkTextCoding.h"
#include "UrlText.h"

#include <algorithm>
#include <bit>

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

std::uint32_t NeedleSet::FoundIn(std::string_view text) const
{
    // Most bytes of a tag start no needle, and are passed over with one table look-up.
    std::uint32_t found = 0;
    for (std::size_t at = 0; at < text.size() && found != m_all; ++at) {
        std::uint32_t candidates = m_starting[static_cast<unsigned char>(text[at])] & ~found;
        if (candidates == 0)
            continue;
        // The byte after it rules out most of the rest.
        candidates &= at + 1 < text.size() ? m_second[static_cast<unsigned char>(text[at + 1])] : m_single;
        if (candidates == 0)
            continue;
        const std::string_view rest = text.substr(at);
        for (; candidates != 0; candidates &= candidates - 1) {
            const int i = std::countr_zero(candidates);
            if (StartsWithLower(rest, m_needles[static_cast<std::size_t>(i)]))
                found |= 1u << i;
        }
    }
    return found;
}

std::uint32_t ContainsEachNoCase(std::string_view text, std::span<const std::string_view> lowerNeedles)
{
    return NeedleSet(lowerNeedles).FoundIn(text);
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && StartsWithNoCase(a, b);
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

std::string_view SkipBlanks(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlankOrControl(text[i]))
        ++i;
    return text.substr(i);
}

bool MatchesTagName(std::string_view text, std::string_view keyword)
{
    if (!StartsWithNoCase(text, keyword))
        return false;
    if (text.size() == keyword.size())
        return true;
    const char after = text[keyword.size()];
    return IsWordByteAfterKeyword(after) || after == '>';
}

std::size_t FindAttributeKeyword(std::string_view text, std::string_view keyword)
{
    if (keyword.empty() || text.size() < keyword.size())
        return std::string_view::npos;
    // The places of the keyword's first letter are found by a search for each case (most
    // bytes of a tag start no keyword), the two searches going on from where they stopped.
    const char lower = LowerAscii(keyword[0]);
    const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 'a' + 'A') : lower;
    const std::size_t lastStart = text.size() - keyword.size();
    std::size_t nextLower = text.find(lower);
    std::size_t nextUpper = upper != lower ? text.find(upper) : std::string_view::npos;
    for (;;) {
        const std::size_t at = std::min(nextLower, nextUpper);
        if (at == std::string_view::npos || at > lastStart)
            return std::string_view::npos;
        if (at == nextLower)
            nextLower = text.find(lower, at + 1);
        else
            nextUpper = text.find(upper, at + 1);
        if (!StartsWithNoCase(text.substr(at), keyword))
            continue;
        if (at > 0 && !IsAttributeKeywordBefore(text[at - 1]))
            continue;
        const std::size_t after = at + keyword.size();
        if (after < text.size() && text[after] != '=' && !IsWordByteAfterKeyword(text[after]))
            continue;
        return at;
    }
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
    // Written into the caller's text, whose room is reused from value to value.
    value.assign(text.substr(begin, end - begin));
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
