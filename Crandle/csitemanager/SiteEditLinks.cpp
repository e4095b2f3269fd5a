/*
 * Rewrites the link values of a page held in memory after files of its site moved.
 * RewriteMovedLinks looks for the tags, tagEnd finds where one stops, and rewriteTag passes the
 * values of link attributes to PageLinks::rewrite, which answers with a new text or with none. The
 * page is left untouched during the scan: changes are gathered as offsets into it and put in
 * afterwards. Link paths are resolved by their text alone, so symbolic links are not followed.
 */
#include "SiteEditLinks.h"

#include "UriUtils.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The attributes whose values are links to files of the site.
constexpr std::array<std::string_view, 9> kLinkAttributes = {"href",   "src",     "background", "data", "poster",
                                                             "lowsrc", "longdesc", "usemap",     "action"};

bool isBlank(char c)
{
    // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as blanks where char is
    // signed and they would be negative.
    return static_cast<unsigned char>(c) <= 32;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A pending change; offset and length refer to the page as it was before any change was put in.
struct Replacement {
    std::size_t offset;
    std::size_t length;
    std::string text;
};

// The end of the tag that starts at begin (its ">", or the end of the text), quotes skipped.
std::size_t tagEnd(std::string_view page, std::size_t begin)
{
    // The quote mark that is open, or 0. While one is open a ">" is part of the value: in <img
    // alt="a>b"> the tag ends at the second ">".
    char quote = 0;
    for (std::size_t i = begin + 1; i < page.size(); ++i) {
        const char c = page[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return page.size();
}

// Percent escapes for the characters a path cannot carry as they are in a link.
std::string linkTextOf(const std::string& path)
{
    // Each character is looked at once, so the "%" of an escape just written is not escaped again:
    // "a b&c.html" becomes "a%20b&amp;c.html". With quotes and blanks escaped, the text can
    // neither end a quoted value early nor split an unquoted one.
    std::string text;
    for (const char c : path) {
        switch (c) {
        case '%': text += "%25"; break;
        case '#': text += "%23"; break;
        case '?': text += "%3F"; break;
        case ' ': text += "%20"; break;
        case '"': text += "%22"; break;
        case '\'': text += "%27"; break;
        case '&': text += "&amp;"; break;
        default: text += c;
        }
    }
    return text;
}

class PageLinks {
public:
    PageLinks(const fs::path& oldPage, const fs::path& newPage, const MovedPathLookup& moved, const fs::path& root)
        : m_oldFolder(oldPage.parent_path()), m_newFolder(newPage.parent_path()), m_moved(moved), m_root(root)
    {
    }

    // The new text of a link value, or none when it stays.
    std::optional<std::string> rewrite(std::string_view raw) const
    {
        // The query and fragment stay exactly as written.
        const std::size_t cut = std::min(raw.find_first_of("?#"), raw.size());
        const std::string_view suffix = raw.substr(cut);
        std::string path(raw.substr(0, cut));
        // The search goes on behind the "&" just written, so "&amp;amp;" becomes "&amp;" and is
        // not decoded twice.
        for (std::size_t at = path.find("&amp;"); at != std::string::npos; at = path.find("&amp;", at + 1))
            path.replace(at, 5, "&");
        // An empty path is a link to a place in the page itself (or a query alone), and "//"
        // starts a link that names its own host.
        if (path.empty() || path.rfind("//", 0) == 0)
            return std::nullopt;
        bool fileAddress = false;
        const std::size_t colon = path.find(':');
        // A colon before the first "/" marks a scheme; without any "/" find gives npos, so
        // "mailto:x" counts as well, while "a/b:c" does not.
        if (colon != std::string::npos && path.find('/') > colon) {
            if (path.rfind("file://", 0) != 0)
                return std::nullopt;  // another scheme: not a file of the site
            path.erase(0, 7);
            fileAddress = true;
        }
        // Decoded after the scheme test, so that a "%3A" in a file name is not read as the end of
        // a scheme.
        percentDecode(path);
        const bool absolute = !path.empty() && path.front() == '/';
        // The link was written for the page's old folder, so that folder tells which file it
        // meant; m_moved then tells where that file is now.
        const fs::path target = resolve(m_oldFolder, path, absolute);
        const std::optional<fs::path> movedTo = m_moved(target);
        const fs::path wanted = movedTo ? *movedTo : target;
        // The text as written still leads to the right file from the new folder. This also keeps
        // links whose spelling differs from what would be produced below, such as "./a.html".
        if (resolve(m_newFolder, path, absolute) == wanted)
            return std::nullopt;

        std::string text;
        if (absolute) {
            // A link keeps its style. With the root /srv/site and img moved to pics,
            // "/srv/site/img/a.gif" becomes "/srv/site/pics/a.gif", but "/img/a.gif" becomes
            // "/pics/a.gif".
            const bool belowRoot = !fs::path(path).lexically_relative(m_root).empty() &&
                                   *fs::path(path).lexically_relative(m_root).begin() != "..";
            text = belowRoot || fileAddress ? wanted.string() : "/" + wanted.lexically_relative(m_root).string();
            if (fileAddress)
                text = "file://" + text;
        } else {
            // For a page moved from /s/a to /s/b/c, "../img/x.gif" meant /s/img/x.gif and becomes
            // "../../img/x.gif".
            text = wanted.lexically_relative(m_newFolder).string();
        }
        return linkTextOf(text) + std::string(suffix);
    }

private:
    // A link path as the file it names: absolute paths below the root as they are, other
    // absolute paths below the site's root, relative ones below folder.
    fs::path resolve(const fs::path& folder, const std::string& path, bool absolute) const
    {
        if (!absolute)
            return (folder / path).lexically_normal();
        // With the root /srv/site, "/a.html" lies at "../../a.html" from the root; the leading
        // ".." shows that it is outside and has to be taken as relative to the site.
        const fs::path asGiven = fs::path(path).lexically_normal();
        const fs::path relative = asGiven.lexically_relative(m_root);
        if (!relative.empty() && *relative.begin() != "..")
            return asGiven;
        // The leading "/" is cut off because appending an absolute path to m_root would replace
        // m_root.
        return (m_root / path.substr(1)).lexically_normal();
    }

    fs::path m_oldFolder;
    fs::path m_newFolder;
    // Held by reference: the lookup must outlive this object, which RewriteMovedLinks makes for
    // one call.
    const MovedPathLookup& m_moved;
    fs::path m_root;
};

// The link values of one tag's attributes that change.
void rewriteTag(std::string_view page, std::size_t begin, std::size_t end, const PageLinks& links,
                std::vector<Replacement>& replacements)
{
    ForEachTagAttribute(page, begin, end, [&](const TagAttribute& attribute) {
        const bool isLink = std::any_of(kLinkAttributes.begin(), kLinkAttributes.end(), [&](std::string_view known) {
            return equalsIgnoringCase(attribute.name, known);
        });
        if (!isLink)
            return;
        const std::size_t length = attribute.valueEnd - attribute.valueStart;
        if (std::optional<std::string> text = links.rewrite(page.substr(attribute.valueStart, length)))
            replacements.push_back({attribute.valueStart, length, std::move(*text)});
    });
}

}  // namespace

// Walks the tag by position. Attributes without "=" are passed over, an empty value is still
// visited, and no value reaches past end.
void ForEachTagAttribute(std::string_view page, std::size_t begin, std::size_t end,
                         const std::function<void(const TagAttribute&)>& visit)
{
    std::size_t i = begin + 1;
    while (i < end && !isBlank(page[i]))
        ++i;  // the tag's name
    while (i < end) {
        while (i < end && (isBlank(page[i]) || page[i] == '/'))
            ++i;
        const std::size_t nameStart = i;
        while (i < end && !isBlank(page[i]) && page[i] != '=' && page[i] != '/')
            ++i;
        const std::string_view name = page.substr(nameStart, i - nameStart);
        std::size_t j = i;
        while (j < end && isBlank(page[j]))
            ++j;
        if (j >= end || page[j] != '=') {
            if (i == nameStart)
                ++i;
            // Goes on from i, not j, so the word after the blanks is read as an attribute of its
            // own: in <input disabled name=x> "name" is not lost.
            continue;
        }
        ++j;
        while (j < end && isBlank(page[j]))
            ++j;
        std::size_t valueStart = j;
        std::size_t valueEnd = j;
        char quote = 0;
        if (j < end && (page[j] == '"' || page[j] == '\'')) {
            quote = page[j];
            const std::size_t close = page.find(quote, j + 1);
            valueStart = j + 1;
            // A quote that is not closed inside the tag gives a value that runs to end.
            valueEnd = std::min(close == std::string_view::npos ? end : close, end);
            i = valueEnd + 1;
        } else {
            // An unquoted value ends at a blank and not at "/", so href=a/b.html stays whole.
            while (valueEnd < end && !isBlank(page[valueEnd]))
                ++valueEnd;
            i = valueEnd;
        }
        visit({name, valueStart, valueEnd, quote});
    }
}

bool RewriteMovedLinks(std::string& page, const fs::path& oldPage, const fs::path& newPage,
                       const MovedPathLookup& moved, const fs::path& siteRoot)
{
    const PageLinks links(oldPage, newPage, moved, siteRoot);
    std::vector<Replacement> replacements;
    const std::string_view text(page);
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (text.compare(at, 4, "<!--") == 0) {
            const std::size_t close = text.find("-->", at + 4);
            // An unclosed comment takes the rest of the page; changes found before it are still
            // put in.
            if (close == std::string_view::npos)
                break;
            at = close + 2;
            continue;
        }
        // Closing tags, declarations and a bare "<" in the text have no letter here and are
        // skipped.
        if (at + 1 >= text.size() || !std::isalpha(static_cast<unsigned char>(text[at + 1])))
            continue;
        const std::size_t end = tagEnd(text, at);
        rewriteTag(text, at, end, links, replacements);
        // Goes on behind the tag, so a "<" in a quoted value does not start another one. When the
        // tag has no end, the next search starts at the end of the text and finds nothing.
        at = end == text.size() ? end - 1 : end;
    }
    // From the last change to the first: a new text of another length shifts what follows it, and
    // the offsets still to be used lie before it.
    for (auto it = replacements.rbegin(); it != replacements.rend(); ++it)
        page.replace(it->offset, it->length, it->text);
    return !replacements.empty();
}
