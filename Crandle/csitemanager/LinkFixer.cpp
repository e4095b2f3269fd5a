#include "LinkFixer.h"

#include "Element.h"
#include "ExpanderSupport.h"
#include "FileErrorCode.h"
#include "GraphNode.h"
#include "LinkAttribute.h"
#include "LinkRewrite.h"
#include "LinkTextCoding.h"
#include "Parse.h"
#include "PathHelpers.h"
#include "SiteEditFiles.h"
#include "SiteEditLinks.h"
#include "SiteManager.h"
#include "TagUrlRewrite.h"
#include "Uri.h"
#include "UriFactory.h"
#include "UriUtils.h"
#include "UrlText.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kFixTrace = 0x4;

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The folder of an address, up to and with its last "/" before any query.
std::string FolderOf(const std::string& address)
{
    std::string folder;
    std::string file;
    SplitUrlFolderAndFile(address, folder, file);
    return folder;
}

// The key the site map files an address under, or the text itself when it makes no URI.
std::string KeyOf(const std::string& text, bool caseSensitive)
{
    if (const std::unique_ptr<CUri> uri = createURIObject(text, {}, !caseSensitive))
        return uri->normalized();
    return text;
}

struct Splice {
    std::size_t offset;
    std::size_t length;
    std::string text;
};

// A link written as the value of an attribute quoted with quote (0: either quote): the quote
// and "&" as entities, which the crawl reads back as they were; a space percent-encoded.
std::string AttributeText(const std::string& link, char quote)
{
    std::string text;
    for (const char c : link) {
        if (c == '&')
            text += "&amp;";
        else if (c == '"' && quote != '\'')
            text += "&quot;";
        else if (c == '\'' && quote != '"')
            text += "&#39;";
        else if (c == ' ')
            text += "%20";
        else
            text += c;
    }
    return text;
}

std::string Trimmed(std::string text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Replaces, in the raw text of a tag, the whole value of the first attribute (other than
// alt and title) that reads as value by link, written for its quotes; false when none does.
bool ReplaceAttributeValue(std::string& tag, const std::string& value, const std::string& link)
{
    const std::string wanted = Trimmed(value);
    bool replaced = false;
    std::size_t start = 0;
    std::size_t length = 0;
    std::string text;
    const std::size_t end = !tag.empty() && tag.back() == '>' ? tag.size() - 1 : tag.size();
    ForEachTagAttribute(tag, 0, end, [&](const TagAttribute& attribute) {
        if (replaced || EqualsNoCase(attribute.name, "alt") || EqualsNoCase(attribute.name, "title"))
            return;
        std::string decoded(tag.substr(attribute.valueStart, attribute.valueEnd - attribute.valueStart));
        UnescapeLinkText(decoded);
        if (Trimmed(decoded) != wanted)
            return;
        replaced = true;
        start = attribute.valueStart;
        length = attribute.valueEnd - attribute.valueStart;
        // An unquoted value gets quotes: the new link may hold what ends an unquoted one.
        text = attribute.quote == 0 ? "\"" + AttributeText(link, '"') + "\"" : AttributeText(link, attribute.quote);
    });
    if (!replaced) {
        // A value the parser read otherwise than the attribute scan: its first occurrence.
        std::string decoded;
        std::vector<std::size_t> offsets;
        UnescapeLinkTextMapped(tag, decoded, offsets);
        const std::size_t at = wanted.empty() ? std::string::npos : decoded.find(wanted);
        if (at == std::string::npos)
            return false;
        start = offsets[at];
        length = offsets[at + wanted.size()] - start;
        text = AttributeText(link, 0);
    }
    tag.replace(start, length, text);
    return true;
}

// The query and fragment of an address ("?..." or "#..." to its end); empty without them.
std::string SuffixOf(const std::string& address)
{
    const std::size_t cut = address.find_first_of("?#");
    return cut == std::string::npos ? std::string() : address.substr(cut);
}

}  // namespace

CLinkFixer::CLinkFixer(CSiteManager& manager, std::string_view selected, std::string_view fixed)
    : m_manager(manager), m_selected(selected), m_fixed(fixed), m_bCaseSensitive(manager.case_sensitive())
{
    std::string page = m_selected;
    if (const std::size_t hash = page.find('#'); hash != std::string::npos) {
        m_bAnchor = true;
        m_fragment = page.substr(hash + 1);
        page.erase(hash);
    }
    m_selectedKey = KeyOf(page, m_bCaseSensitive);
}

std::string CLinkFixer::fixed_address_for(const std::string& pageAddress) const
{
    const std::string address = m_fixed.substr(0, m_fixed.find_first_of("?#"));
    std::string resolved;
    if ((uriUtils::resolveRelativePath(pageAddress, address, resolved, m_manager.local_root_of()) & kResolveFailed) != 0)
        return address;
    return resolved;
}

std::string CLinkFixer::fixed_key_for(const std::string& pageAddress) const
{
    const std::size_t query = m_fixed.find('?');
    const std::string withQuery =
        query == std::string::npos ? std::string() : m_fixed.substr(query, m_fixed.find('#', query) - query);
    return KeyOf(fixed_address_for(pageAddress) + withQuery, m_bCaseSensitive);
}

std::string CLinkFixer::replacement_for(const std::string& value, const std::string& pageAddress,
                                        const std::string& baseFolder) const
{
    std::string link;
    MakeRelativeLink(fixed_address_for(pageAddress), baseFolder, link);
    std::string suffix = SuffixOf(m_fixed);
    // A link to a place in the old page keeps that place when the new address names none
    // (unless that place is the one the fix was asked for).
    const std::size_t hash = value.find('#');
    if (!m_bAnchor && hash != std::string::npos && m_fixed.find('#') == std::string::npos)
        suffix += value.substr(hash);
    return link + suffix;
}

bool CLinkFixer::resolves_to_selected(const std::string& link, const std::string& base) const
{
    if (link.empty())
        return false;
    CElement element(link.c_str(), base.c_str(), &m_manager, 0);
    const CUri* uri = element.uri();
    if (uri == nullptr)
        return false;
    if (m_bAnchor)
        return link.find('#') != std::string::npos && uri->normalized() == m_selectedKey && uri->fragment() == m_fragment;
    return uri->normalized() == m_selectedKey;
}

int CLinkFixer::rewrite(std::string& text, const std::string& pageAddress, CError& error) const
{
    CParse parser(&m_manager);
    const std::string document = text;
    parser.initialize_input_buffer(std::string_view(document));

    std::string resolveAgainst = pageAddress;
    std::string baseFolder = FolderOf(pageAddress);
    bool baseTaken = false;
    int replaced = 0;
    std::vector<Splice> splices;
    std::size_t covered = 0;

    CError status;
    while (!parser.at_end() && status.is_ok()) {
        const std::int32_t kind = parser.token_kind_of();
        const std::size_t start = static_cast<std::size_t>(std::max(parser.token_start_of(), 0));
        const std::size_t end = std::min(static_cast<std::size_t>(std::max(parser.read_position_of(), 0)), document.size());
        // The token's bytes as they stand in the file (the parser's copy turns tabs into
        // blanks and is cut at its length limit).
        std::string raw = start < end && start >= covered ? document.substr(start, end - start) : std::string();
        bool changed = false;

        switch (kind) {
        case CParse::JAVA_TOKEN:
        case CParse::ACTIVEX_TOKEN: {
            // APPLET: value 1 CODE, value 2 CODEBASE; OBJECT: value 1 CODEBASE, value 2 the code.
            const std::string code = kind == CParse::JAVA_TOKEN ? parser.token_value_of() : parser.token_value2_of();
            const std::string codebase = kind == CParse::JAVA_TOKEN ? parser.token_value2_of() : parser.token_value_of();
            std::string address;
            AppendPathPart(codebase, code, address);
            if (!raw.empty() && resolves_to_selected(address, resolveAgainst)) {
                std::string link;
                MakeRelativeLink(fixed_address_for(pageAddress), baseFolder, link);
                std::string folder;
                std::string file;
                SplitUrlFolderAndFile(link, folder, file);
                if (folder.empty() && file.empty())
                    file = link;
                FixCodebaseLinks(raw, folder, file);
                ++replaced;
                changed = true;
            }
            break;
        }
        case CParse::CGI_TOKEN:
        case CParse::FRAME_LINK:
        case CParse::HREF_LINK:
        case CParse::SINGLE_LINK:
        case CParse::DOUBLE_LINK:
        case CParse::IMAGE_LINK: {
            // Only the first link value; the second one of a DOUBLE_LINK tag stays.
            const std::string value = parser.token_value_of();
            if (!raw.empty() && resolves_to_selected(value, resolveAgainst)) {
                if (ReplaceAttributeValue(raw, value, replacement_for(value, pageAddress, baseFolder))) {
                    ++replaced;
                    changed = true;
                }
            }
            break;
        }
        case CParse::META_DATA: {
            // A refresh address is never replaced; only a content that cannot be read at
            // all (other than a syntax error) stops the rewrite.
            const std::string content = parser.token_value3_of();
            if (EqualsNoCase(parser.token_value2_of(), "refresh") && !content.empty()) {
                std::string address;
                ParsePrimaryLinkDecoded(address, content, status);
                if (status.code_of() == CError::HTML_SYNTAX_ERROR)
                    status.clear();
            }
            break;
        }
        default:
            break;
        }
        if (changed) {
            splices.push_back({start, end - start, std::move(raw)});
            covered = end;
        }
        if (!baseTaken && kind != CParse::JAVA_TOKEN && kind != CParse::ACTIVEX_TOKEN && kind != CParse::CGI_TOKEN &&
            kind != CParse::FRAME_LINK && kind != CParse::HREF_LINK && kind != CParse::SINGLE_LINK &&
            kind != CParse::DOUBLE_LINK && kind != CParse::IMAGE_LINK && kind != CParse::TITLE_TOKEN &&
            !parser.base_of().empty()) {
            // The first BASE tag decides the folder of every later relative link.
            baseFolder = FolderOf(parser.base_of());
            resolveAgainst = baseFolder;
            baseTaken = true;
        }
        if (status.is_error())
            break;
        parser.next(status);
    }
    if (status.is_error()) {
        error = status;
        return 0;
    }
    for (auto it = splices.rbegin(); it != splices.rend(); ++it)
        text.replace(it->offset, it->length, it->text);
    return replaced;
}

int CLinkFixer::fix_page(const CGraphNode& page, CError& error)
{
    const CUri* uri = page.element.uri();
    const std::string path = uri ? expander::local_path_of(*uri) : std::string();
    const auto fail = [&](int code, const std::string& why) {
        error.set(code, "CTransaction", "replace", path);
        RuntimeTrace(kFixTrace, "CLinkFixer::fix_page() %s: %s", path.c_str(), why.c_str());
        return 0;
    };
    if (uri == nullptr)
        return fail(CError::KEY_NOT_FOUND, "the page has no address");
    // Only the files of a site on a local disk are rewritten.
    if (m_manager.home_page_type() != 2)
        return fail(CError::SITE_READ_ONLY, "not a local site");

    CSiteEditFiles files(m_manager.site_root_of());
    std::string why;
    fs::path resolved;
    if (!files.resolve(path, resolved, why))
        return fail(CError::ACCESS_DENIED, why);
    // A page that is a link out of the site's root is not written through.
    std::error_code ec;
    const fs::path target = fs::weakly_canonical(resolved, ec);
    const fs::path relative = target.lexically_relative(files.root());
    if (ec || relative.empty() || *relative.begin() == "..")
        return fail(CError::ACCESS_DENIED, "the page lies outside the site's root: " + target.string());

    std::string text;
    errno = 0;
    if (!files.read(resolved, text, why))
        return fail(FileErrorCodeOfErrno(errno), why);
    int replaced = rewrite(text, uri->fullOriginal(), error);
    if (error.is_error())
        return 0;
    errno = 0;
    if (!files.write(resolved, text, why))
        return fail(errno != 0 ? FileErrorCodeOfErrno(errno) : CError::ACCESS_DENIED, why);
    files.commit();
    RuntimeTrace(kFixTrace, "CLinkFixer::fix_page() %s: %d links to %s replaced", path.c_str(), replaced,
                 m_selected.c_str());
    return replaced;
}
