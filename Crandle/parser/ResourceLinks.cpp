/*
 * Pulls link texts out of srcset lists and style-sheet text with one forward scan each, in which
 * an index only moves ahead. Both scanners hand every candidate to one shared filter, which trims
 * it and decides whether it is kept, so they may pass on empty or padded text. The style-sheet
 * scanner steps over comments and strings as whole units, so a reference written inside one is not
 * taken. Links come back as written: escapes stay undecoded, nothing is resolved against a base,
 * and duplicates remain.
 */
#include "ResourceLinks.h"

#include "TagText.h"

namespace resource_links {

namespace {

bool isCssBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isIdentifierByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

void addLink(std::vector<std::string>& links, std::string_view link)
{
    while (!link.empty() && isCssBlank(link.front()))
        link.remove_prefix(1);
    while (!link.empty() && isCssBlank(link.back()))
        link.remove_suffix(1);
    // The empty case is routine: FromSrcset passes an empty run when only blanks or commas are
    // left at the end.
    if (link.empty() || link.front() == '#' || (link.size() >= 5 && tag_text::EqualsNoCase(link.substr(0, 5), "data:")))
        return;
    links.emplace_back(link);
}

// The quoted text starting at i (at its quote); i moves past the closing quote. A backslash
// escapes the next byte; a line end or the end of the text ends an unclosed string.
std::string_view quoted(std::string_view css, std::size_t& i)
{
    const char quote = css[i++];
    const std::size_t start = i;
    while (i < css.size() && css[i] != quote && css[i] != '\n') {
        if (css[i] == '\\')
            ++i;
        ++i;
    }
    const std::string_view text = css.substr(start, std::min(i, css.size()) - start);
    if (i < css.size() && css[i] == quote)
        ++i;
    return text;
}

void skipBlanks(std::string_view css, std::size_t& i)
{
    while (i < css.size() && isCssBlank(css[i]))
        ++i;
}

bool wordAt(std::string_view css, std::size_t i, std::string_view word)
{
    // The subtraction is unsigned, so i must not exceed css.size().
    return css.size() - i >= word.size() && tag_text::EqualsNoCase(css.substr(i, word.size()), word);
}

}  // namespace

std::vector<std::string> FromSrcset(std::string_view srcset)
{
    std::vector<std::string> links;
    std::size_t i = 0;
    while (i < srcset.size()) {
        while (i < srcset.size() && (isCssBlank(srcset[i]) || srcset[i] == ','))
            ++i;
        const std::size_t start = i;
        while (i < srcset.size() && !isCssBlank(srcset[i]))
            ++i;
        std::string_view url = srcset.substr(start, i - start);
        // A comma ending the run closes the candidate, so no descriptors follow: "a.png, b.png 2x"
        // gives "a.png" here, then "b.png" below. A comma inside the run stays part of the URL.
        if (url.ends_with(',')) {
            while (url.ends_with(','))
                url.remove_suffix(1);
            addLink(links, url);
            continue;
        }
        addLink(links, url);
        // Descriptors ("2x", "480w") run to the next comma outside parentheses.
        int depth = 0;
        for (; i < srcset.size(); ++i) {
            if (srcset[i] == '(')
                ++depth;
            else if (srcset[i] == ')' && depth > 0)
                --depth;
            else if (srcset[i] == ',' && depth == 0)
                break;
        }
    }
    return links;
}

std::vector<std::string> FromStyleSheet(std::string_view css)
{
    std::vector<std::string> links;
    std::size_t i = 0;
    while (i < css.size()) {
        const char c = css[i];
        if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
            const std::size_t end = css.find("*/", i + 2);
            i = end == std::string_view::npos ? css.size() : end + 2;
        } else if (c == '"' || c == '\'') {
            quoted(css, i);
        } else if ((c == 'u' || c == 'U') && wordAt(css, i, "url(") && (i == 0 || !isIdentifierByte(css[i - 1]))) {
            // The byte before was checked, so "myurl(" is not taken. The closing parenthesis is
            // left for the next rounds.
            i += 4;
            skipBlanks(css, i);
            if (i < css.size() && (css[i] == '"' || css[i] == '\'')) {
                addLink(links, quoted(css, i));
            } else {
                const std::size_t start = i;
                while (i < css.size() && css[i] != ')')
                    ++i;
                addLink(links, css.substr(start, i - start));
            }
        } else if (c == '@' && wordAt(css, i, "@import") && (i + 7 >= css.size() || !isIdentifierByte(css[i + 7]))) {
            // Seven is the length of "@import"; a longer word such as "@imported" does not get
            // here.
            i += 7;
            skipBlanks(css, i);
            // "@import url(...)" is taken by the url( branch on the next round.
            if (i < css.size() && (css[i] == '"' || css[i] == '\''))
                addLink(links, quoted(css, i));
        } else {
            ++i;
        }
    }
    return links;
}

}  // namespace resource_links
