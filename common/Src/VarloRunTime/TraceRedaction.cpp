/*
 * Shortens trace text in place by cutting user information out of URLs and masking values that
 * follow listed names. One pass copies characters from in to out and acts at a ':' or '='. out
 * never overtakes in, since a replacement is no longer than what it replaces. isSecretName() looks
 * back at the text already written.
 */
#include "TraceRedaction.h"

#include <cctype>
#include <cstring>

namespace {

bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

bool endsAuthority(char c)
{
    return c == '/' || c == '?' || c == '#' || c == '"' || c == '\'' || c == '<' || c == '>' ||
           std::isspace(static_cast<unsigned char>(c));
}

// The secret-bearing name that ends just before text[end], as a whole word, or null.
bool isSecretName(const char* text, std::size_t end, char separator)
{
    static const char* const kHeaders[] = {"cookie", "set-cookie", "authorization", "proxy-authorization"};
    static const char* const kPasswords[] = {"password", "passwd", "pwd"};
    std::size_t start = end;
    // The limit of 24 bounds the scan; the longest listed name has 19 characters. A word that goes
    // on beyond the limit is refused by the next test.
    while (start > 0 && isWordChar(text[start - 1]) && end - start < 24)
        --start;
    if (start == end || (start > 0 && isWordChar(text[start - 1])))
        return false;
    const std::size_t length = end - start;
    auto matches = [&](const char* name) { return std::strlen(name) == length && strncasecmp(text + start, name, length) == 0; };
    for (const char* name : kPasswords)
        if (matches(name))
            return true;
    // Header names count only before a colon: "Cookie: a" matches, "cookie=a" does not.
    if (separator == ':')
        for (const char* name : kHeaders)
            if (matches(name))
                return true;
    return false;
}

}  // namespace

std::size_t RedactTraceText(char* text, std::size_t length)
{
    std::size_t in = 0;
    std::size_t out = 0;
    while (in < length) {
        const char c = text[in];
        text[out++] = c;
        ++in;
        if (c != ':' && c != '=')
            continue;
        if (c == ':' && in + 1 < length && text[in] == '/' && text[in + 1] == '/') {
            // URL: drop everything of the authority up to its last '@'.
            text[out++] = '/';
            text[out++] = '/';
            in += 2;
            std::size_t end = in;
            std::size_t at = length;
            while (end < length && !endsAuthority(text[end])) {
                if (text[end] == '@')
                    at = end;
                ++end;
            }
            if (at != length)
                in = at + 1;
            continue;
        }
        if (!isSecretName(text, out - 1, c))
            continue;
        // A value: keep the spaces before it, replace the rest by "*".
        while (in < length && (text[in] == ' ' || text[in] == '\t'))
            text[out++] = text[in++];
        std::size_t end = in;
        // After a colon the value runs to the end of the line; after '=' it also ends at a
        // separator, so "pwd=abc;x=1" becomes "pwd=*;x=1".
        while (end < length && text[end] != '\r' && text[end] != '\n' &&
               (c == ':' || (text[end] != '&' && text[end] != ';' && text[end] != '"' && text[end] != '\'' &&
                             text[end] != ' ')))
            ++end;
        // An empty value gets no "*", which could overwrite a character not yet read.
        if (end > in) {
            text[out++] = '*';
            in = end;
        }
    }
    if (out < length)
        text[out] = '\0';
    return out;
}

std::string RedactTraceText(std::string text)
{
    text.resize(RedactTraceText(text.data(), text.size()));
    return text;
}
