/*
 * Answers small questions about link texts without keeping state. The classifiers look only at how
 * a link begins, and IsAbsoluteLink combines two such tests. The extraction helpers rely on substr
 * accepting npos as "to the end", so a missing delimiter yields the rest of the text.
 * WildcardMatch is the one real algorithm, a table filled row by row.
 */
#include "LinkText.h"

#include "UrlText.h"

#include <algorithm>
#include <vector>

bool WildcardMatch(std::string_view text, std::string_view pattern)
{
    // matches[j] tells whether text from position i on matches pattern from j on; the rows
    // are computed from the end of the text backwards, so no input takes exponential time.
    const std::size_t n = text.size();
    const std::size_t m = pattern.size();
    std::vector<char> next(m + 1, 0);
    std::vector<char> current(m + 1, 0);
    // Row n, the empty rest of the text, comes first; counting from n + 1 lets the unsigned index
    // stop after row 0.
    for (std::size_t i = n + 1; i-- > 0;) {
        const bool more = i < n;
        current[m] = !more;
        for (std::size_t j = m; j-- > 0;) {
            const char p = pattern[j];
            if (p == '*') {
                // A "*" consumes text[i] and then either ends (next[j + 1]) or goes on (next[j]).
                // So "a*b" matches "axb" but not "ab", while a final "*" accepts even an empty
                // rest.
                current[j] = j + 1 == m || (more && (next[j + 1] || next[j]));
            } else if (p == '?') {
                current[j] = more && next[j + 1];
            } else {
                current[j] = more && text[i] == p && next[j + 1];
            }
        }
        // After the swap next holds the row just computed, so once the loop ends next[0] is the
        // answer for the whole text and pattern.
        std::swap(next, current);
    }
    return next[0] != 0;
}

void TextBeforeEquals(std::string& name, std::string_view text)
{
    name.assign(text.substr(0, text.find('=')));
}

int TokenLength(std::string_view text)
{
    int length = 0;
    // Bytes from 128 on are negative as signed char and end the token, just as blanks do.
    while (static_cast<std::size_t>(length) < text.size() && static_cast<signed char>(text[length]) > 32) {
        ++length;
    }
    return length;
}

void TextBetween(std::string& value, std::string_view text, std::string_view marker, char delimiter)
{
    value.clear();
    const std::size_t at = text.find(marker);
    if (at == std::string_view::npos) {
        return;
    }
    const std::string_view rest = text.substr(at + marker.size());
    // For "a=1&b=2" with marker "b=" and delimiter "&" the value is "2".
    value.assign(rest.substr(0, rest.find(delimiter)));
}

void StripQuotes(std::string& text)
{
    const auto isQuote = [](char c) { return c == '"' || c == '\''; };
    if (!text.empty() && isQuote(text.front())) {
        text.erase(0, 1);
    }
    // The second emptiness test is needed because a text of one quote is already empty by now.
    if (!text.empty() && isQuote(text.back())) {
        text.pop_back();
    }
}

void RemoveSpaces(std::string& text)
{
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
}

bool IsAnchorOrScriptLink(std::string_view link)
{
    return link.starts_with('#') || StartsWithNoCase(link, "javascript:");
}

bool IsNonWebScheme(std::string_view link)
{
    for (const std::string_view scheme : {"mailto:", "news:", "telnet:", "gopher:"}) {
        if (StartsWithNoCase(link, scheme)) {
            return true;
        }
    }
    return false;
}

bool IsDriveOrUncPath(std::string_view link)
{
    return (link.size() >= 2 && link[1] == ':') || link.starts_with("//");
}

bool IsAbsoluteLink(std::string_view link)
{
    return IsHttpUrl(link) || IsDriveOrUncPath(link);
}

bool StartsWithCommentOpen(std::string_view text)
{
    return text.starts_with("<!--");
}

bool HasCommentClose(std::string_view text)
{
    return text.find("-->") != std::string_view::npos;
}

std::string GetUrlExtension(std::string_view url)
{
    static constexpr std::string_view kNotesElement = "?OpenElement&FieldElemFormat=";
    const std::size_t query = url.find('?');
    // This test comes before the query is cut off, since here the extension stands in the query:
    // "db.nsf/0/1?OpenElement&FieldElemFormat=gif" gives "gif".
    if (query != std::string_view::npos && StartsWithNoCase(url.substr(query), kNotesElement)) {
        return std::string(url.substr(query + kNotesElement.size()));
    }
    std::string path(url.substr(0, query));
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) {
        return {};
    }
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && (slash > dot || (slash > 0 && path[slash - 1] == '/'))) {
        return {};
    }
    return path.substr(dot + 1);
}
