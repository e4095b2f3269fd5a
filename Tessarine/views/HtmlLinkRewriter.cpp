/*
 * Finds the link values in a loaded page that resolve to a given resource and splices a new link
 * over them. LoadFile fills the text and path that FindLinks needs; FindLinks walks the start
 * tags, picks attribute patterns by tag and lets LinkMatcher compare values with the target.
 * ReplaceLinks sorts the resulting spans and copies the text around them into a separate output,
 * which SaveFile writes, so the loaded text itself stays unedited. CountLinks runs the same search
 * without building an output.
 */
#include "HtmlLinkRewriter.h"

#include "SiteEditFiles.h"
#include "Uri.h"
#include "UriFactory.h"
#include "UriUtils.h"
#include "VarloRunTime.h"

#include <boost/regex.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>

namespace {

constexpr auto kFlags = boost::regex::perl | boost::regex::icase;

// A start tag: "<", a character that opens no comment, declaration or end tag, at least one
// more character, ">".
const boost::regex& TagExpression()
{
    static const boost::regex expression("<[^!|^/)]([^>]+)>", kFlags);
    return expression;
}

struct TagKey {
    const char* key;
    boost::regex attributes;  // the link value is group 2
};

// The attributes that can hold a link, by a key looked for anywhere in the lower-cased tag
// (so one tag may select several keys), in byte order of the keys; compiled once.
const std::vector<TagKey>& TagAttributeTable()
{
    static const std::vector<TagKey> table = [] {
        const std::array<std::pair<const char*, const char*>, 28> source {{
            {"a ", "(?:href|urn)"},
            {"applet", "(?:code|codebase|archive|src)"},
            {"area", "href"},
            {"base", "href"},
            {"bgsound", "src"},
            {"blockquote", "cite"},
            {"body", "background"},
            {"del", "cite"},
            {"embed", "(?:code|codebase|src|pluginspage)"},
            {"form", "action"},
            {"frame", "src"},
            {"head", "profile"},
            {"hr", "src"},
            {"html", "version"},
            {"iframe", "(?:longdesc|src)"},
            {"ilayer", "(?:background|src)"},
            {"img", "(?:longdesc|src|dynsrc|lowsrc)"},
            {"input", "(?:src|usemap|borderimage)"},
            {"ins", "cite"},
            {"isindex", "href"},
            {"layer", "(?:background|src)"},
            {"link", "href"},
            {"meta", nullptr},
            {"object", "(?:archive|codebase|usemap)"},
            {"script", "src"},
            {"table", "background"},
            {"td", "background"},
            {"th", "background"},
        }};
        std::vector<TagKey> keys;
        // Group 1 is the whole attribute and group 2 the value. Alternatives among the names use
        // (?:...) because a capturing group there would shift the value away from group 2.
        for (const auto& [key, names] : source) {
            // A meta refresh's address runs from "url=" to the next double quote.
            const std::string pattern = names ? "(" + std::string(names) + "\\s*=\\s*[\"']([^'\"]+)[\"'])"
                                              : std::string("(url\\s*=\\s*([^\"]*))");
            keys.push_back({key, boost::regex(pattern, kFlags)});
        }
        return keys;
    }();
    return table;
}

std::string AsciiLower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The path of an address, percent escapes decoded, one trailing separator dropped.
std::string ComparablePath(const CUri& uri)
{
    std::string path(uri.path());
    // Decoding comes first so that an escaped trailing separator is dropped as well. "/docs/" and
    // "/docs" become equal, while a lone "/" stays because of the size test.
    percentDecode(path);
    if (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

// What one search compares every link value with.
struct LinkMatcher {
    std::string pageLocation;  // the page's address, against which its links resolve
    std::string rootFolder;    // a local site's folder: links beginning with "/" start there
    bool caseSensitive = false;
    // Must be set before Names is called, which dereferences it without a test.
    std::unique_ptr<CUri> target;

    // Takes the value by copy because it is cut and lower-cased on the way. A value that fails to
    // resolve, or makes a helper throw, counts as not naming the target, so one malformed link
    // does not end the search of the page.
    bool Names(std::string value) const
    {
        try {
            cleanupUri(value);
            // Query and fragment do not matter (a file address would keep them in its path);
            // a link to a place in the same page names no other file.
            value.resize(std::min(value.size(), value.find_first_of("?#")));
            if (value.empty())
                return false;
            std::string resolved;
            if (uriUtils::resolveRelativePath(pageLocation, value, resolved, rootFolder) & kResolveFailed)
                return false;
            // Lower-casing waits until after the resolution, which so works on the value's own
            // case. FindLinks folds the target's texts in the same way, and both sides must agree.
            if (!caseSensitive) {
                value = AsciiLower(value);
                resolved = AsciiLower(resolved);
            }
            const std::unique_ptr<CUri> link = createURIObject(value, resolved, !caseSensitive);
            return link && link->compareParts(*target, kUriCompareScheme | kUriCompareAuthority) &&
                   ComparablePath(*link) == ComparablePath(*target);
        } catch (const std::exception& error) {
            RuntimeTraceGeneral("CHtmlLinkRewriter: link %s skipped: %s\n", value.c_str(), error.what());
            return false;
        }
    }
};

}  // namespace

CHtmlLinkRewriter::CHtmlLinkRewriter(std::string siteFolder, bool caseSensitive)
    : m_siteFolder(std::move(siteFolder)), m_bCaseSensitive(caseSensitive)
{
}

bool CHtmlLinkRewriter::LoadFile(const std::string& path)
{
    // Cleared first, so that after a failed load no earlier page's text can be searched.
    m_strOutput.clear();
    m_strText.clear();
    m_strPath.clear();
    CSiteEditFiles files(m_siteFolder);
    std::filesystem::path file;
    std::string bytes;
    if (!files.usable(m_why) || !files.resolve(path, file, m_why) || !files.read(file, bytes, m_why)) {
        RuntimeTraceGeneral("CHtmlLinkRewriter::LoadFile: %s: %s\n", path.c_str(), m_why.c_str());
        return false;
    }
    m_strText = std::move(bytes);
    m_strPath = file.string();
    return true;
}

std::vector<LinkSpan> CHtmlLinkRewriter::FindLinks(const std::string& target, const std::string& siteRoot) const
{
    std::vector<LinkSpan> spans;
    LinkMatcher matcher;
    matcher.caseSensitive = m_bCaseSensitive;
    // Has to precede the resolutions below, which take rootFolder; for a root that is no file
    // address it stays empty.
    if (siteRoot.rfind("file:", 0) == 0)
        matcher.rootFolder = m_siteFolder;
    const std::string page = m_strPath.starts_with("/") ? "file://" + m_strPath : m_strPath;
    std::string targetText;
    if ((uriUtils::resolveRelativePath(siteRoot, page, matcher.pageLocation, matcher.rootFolder) & kResolveFailed) ||
        (uriUtils::resolveRelativePath(target, target, targetText, matcher.rootFolder) & kResolveFailed))
        return spans;
    const std::string targetLink = m_bCaseSensitive ? target : AsciiLower(target);
    if (!m_bCaseSensitive)
        targetText = AsciiLower(targetText);
    matcher.target = createURIObject(targetLink, targetText, !m_bCaseSensitive);
    if (!matcher.target)
        return spans;

    // Pointer bounds rather than a C string let the scan pass NUL bytes inside the page.
    const char* const begin = m_strText.data();
    const char* const end = begin + m_strText.size();
    try {
        for (boost::cregex_iterator tag(begin, end, TagExpression()), none; tag != none; ++tag) {
            // The value's offset inside the tag is added to this to get its place in the page: for
            // <a href="x"> at 100 the value sits at 9, so its span starts at 109.
            const auto tagOffset = static_cast<std::int32_t>((*tag)[0].first - begin);
            // ASCII lower-casing keeps every byte where it was.
            const std::string lower = AsciiLower(std::string_view((*tag)[0].first, (*tag)[0].second));
            for (const TagKey& key : TagAttributeTable()) {
                if (lower.find(key.key) == std::string::npos)
                    continue;
                for (boost::sregex_iterator value(lower.begin(), lower.end(), key.attributes), last; value != last;
                     ++value) {
                    const auto& link = (*value)[2];
                    const LinkSpan span {tagOffset + static_cast<std::int32_t>(link.first - lower.begin()),
                                         static_cast<std::int32_t>(link.length())};
                    // An "<iframe src=...>" tag contains both "frame" and "iframe", whose patterns
                    // find the same src value; without this test it would be listed twice.
                    const bool known = std::any_of(spans.begin(), spans.end(),
                                                   [&](const LinkSpan& s) { return s.offset == span.offset; });
                    // The value is cut from the page text, not from the lower-cased copy, so a
                    // case-sensitive site compares it as written. The meta pattern can match an
                    // empty address, which the length test drops.
                    if (!known && span.length > 0 &&
                        matcher.Names(m_strText.substr(static_cast<std::size_t>(span.offset),
                                                       static_cast<std::size_t>(span.length))))
                        spans.push_back(span);
                }
            }
        }
    } catch (const std::exception& error) {
        // boost::regex throws when a match grows too complex; the spans found up to then are still
        // returned.
        RuntimeTraceGeneral("CHtmlLinkRewriter: the search of %s stopped: %s\n", m_strPath.c_str(), error.what());
    }
    return spans;
}

std::string CHtmlLinkRewriter::ReplacementOf(std::string_view oldValue, const std::string& newLink)
{
    if (newLink.find_first_of("?#") != std::string::npos)
        return newLink;
    // The old value's tail starts at its first "?" or "#": "old.html?x=1#top" replaced by
    // "new.html" gives "new.html?x=1#top". A new link with either sign has already been returned
    // unchanged, so "new.html#a" drops the old query too.
    const std::size_t rest = oldValue.find_first_of("?#");
    return rest == std::string_view::npos ? newLink : newLink + std::string(oldValue.substr(rest));
}

std::int32_t CHtmlLinkRewriter::ReplaceLinks(const std::string& target, const std::string& newLink,
                                             const std::string& siteRoot)
{
    m_strOutput.clear();
    std::vector<LinkSpan> spans = FindLinks(target, siteRoot);
    // Spans arrive key by key, so inside one tag a later key may add a smaller offset; the copying
    // below needs them ascending.
    std::sort(spans.begin(), spans.end(), [](const LinkSpan& a, const LinkSpan& b) { return a.offset < b.offset; });
    std::int32_t taken = 0;
    std::size_t done = 0;
    std::string output;
    for (const LinkSpan& span : spans) {
        const auto at = static_cast<std::size_t>(span.offset);
        // done is the first byte not yet copied. After a span at 10 of length 5 it is 15, so a
        // span starting at 12 is skipped and one at 15 is taken.
        if (at < done)
            continue;  // overlaps the span before
        output.append(m_strText, done, at - done);
        output += ReplacementOf(std::string_view(m_strText).substr(at, static_cast<std::size_t>(span.length)), newLink);
        done = at + static_cast<std::size_t>(span.length);
        ++taken;
    }
    if (taken > 0) {
        output.append(m_strText, done);
        m_strOutput = std::move(output);
    }
    return taken;
}

std::int32_t CHtmlLinkRewriter::CountLinks(const std::string& target, const std::string& siteRoot)
{
    return static_cast<std::int32_t>(FindLinks(target, siteRoot).size());
}

// Writes whatever the output holds, so it belongs after a ReplaceLinks call that returned more
// than 0; otherwise the output is empty.
bool CHtmlLinkRewriter::SaveFile(const std::string& path)
{
    CSiteEditFiles files(m_siteFolder);
    std::filesystem::path file;
    if (!files.usable(m_why) || !files.resolve(path, file, m_why) || !files.write(file, m_strOutput, m_why)) {
        RuntimeTraceGeneral("CHtmlLinkRewriter::SaveFile: %s: %s\n", path.c_str(), m_why.c_str());
        return false;
    }
    files.commit();
    return true;
}

bool CHtmlLinkRewriter_RewriteFile(const std::string& page, const std::string& target, const std::string& newLink,
                                   const std::string& siteRoot, const std::string& siteFolder, bool caseSensitive)
{
    CHtmlLinkRewriter rewriter(siteFolder, caseSensitive);
    if (!rewriter.LoadFile(page))
        return false;
    // The && keeps the empty output of a page without hits from reaching SaveFile, so false can
    // also mean that nothing matched, not only that a step failed.
    return rewriter.ReplaceLinks(target, newLink, siteRoot) > 0 && rewriter.SaveFile(page);
}
