/*
 * Reads and masks single header lines in text form. headerLineValue() tests whether a line carries
 * a given header and extracts its value; redactHeaderText() walks a whole block and replaces the
 * values of the headers listed in kSecretHeaders. Both compare names without regard to ASCII case
 * and ignore blanks around them.
 */
#include "HeaderText.h"

#include <array>

namespace platform::inet {

namespace {

constexpr std::array<std::string_view, 4> kSecretHeaders{"authorization", "proxy-authorization", "cookie",
                                                         "set-cookie"};

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    if (a == b)
        return true;
    // Folds only A to Z, so the result does not depend on the locale, and other bytes must match
    // exactly.
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

bool headerLineValue(std::string_view line, std::string_view name, std::string& value)
{
    // Most lines are told apart by their first byte after blanks, where a trimmed name
    // starts, and then by the byte after the name's length, which ends the name (a colon or
    // a blank). Only a line that passes both is compared, and found without a search for
    // the colon or any trimming.
    const auto endsName = [](char c) { return c == ':' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    // A name that is empty or begins with a blank or colon cannot use the first-byte test and
    // takes the general way below.
    if (!name.empty() && !endsName(name.front())) {
        if (at == line.size() || lowered(line[at]) != lowered(name.front()))
            return false;
        if (!endsName(name.back()) && name.find(':') == std::string_view::npos) {
            // For "Content-Type : text/html" and "content-type", end is 12, a blank; the loop
            // moves on to the colon at 13 and the value is "text/html". Asking for "content" fails
            // at once, because "-" follows it.
            std::size_t end = at + name.size();
            if (line.size() <= end || !endsName(line[end]) || !equalsIgnoringCase(line.substr(at, name.size()), name))
                return false;
            while (end < line.size() && line[end] != ':' && endsName(line[end]))
                ++end;
            // Something other than a colon after the name means the line is not this header; value
            // keeps what it held.
            if (end == line.size() || line[end] != ':')
                return false;
            value.assign(trimmed(line.substr(end + 1)));
            return true;
        }
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !equalsIgnoringCase(trimmed(line.substr(0, colon)), name))
        return false;
    value.assign(trimmed(line.substr(colon + 1)));
    return true;
}

// Copies the text line by line, so "Cookie: a=b" comes out as "Cookie: [redacted]", with the name
// spelled as it was.
std::string redactHeaderText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // Takes the line feed into the line; a last line without one runs to the end of the text.
        end = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(start, end - start);
        std::string_view ending;
        std::string_view body = line;
        while (!body.empty() && (body.back() == '\r' || body.back() == '\n'))
            body.remove_suffix(1);
        // The original line end is kept apart and put back unchanged, be it CR LF, a lone LF or
        // nothing.
        ending = line.substr(body.size());

        const std::size_t colon = body.find(':');
        bool secret = false;
        // Lines without a colon, such as the status line, have no name to test and are copied
        // whole.
        if (colon != std::string_view::npos) {
            const std::string_view name = trimmed(body.substr(0, colon));
            for (std::string_view s : kSecretHeaders)
                secret = secret || equalsIgnoringCase(name, s);
        }
        if (secret) {
            out.append(body.substr(0, colon + 1));
            out.append(" [redacted]");
        } else {
            out.append(body);
        }
        out.append(ending);
        start = end;
    }
    return out;
}

}  // namespace platform::inet
