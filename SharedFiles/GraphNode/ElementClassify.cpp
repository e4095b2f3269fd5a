// How a raw link becomes an element: resolution against its page, clean-up, URI creation,
// and classification by scheme, site membership, extension and query.

#include "Element.h"

#include "SiteFileChecks.h"
#include "SiteManagerServices.h"
#include "TextMatch.h"
#include "UriFactory.h"
#include "UriUtils.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

void lowerInPlace(std::string& text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
}

// Scheme, authority and leading folder: the parts that put an address inside the site.
constexpr unsigned kInsideSiteParts = kUriCompareScheme | kUriCompareAuthority | kUriComparePathPrefix;

// The path and query the extension rules look at, as views into the URI. A file address
// keeps a "?" and what follows it in its path; the rules take that part as its query.
void splitPathAndQuery(const CUri& uri, std::string_view& path, std::string_view& query)
{
    path = uri.path();
    query = uri.query();
    if (query.empty() && uri.kind == kUriKindFile) {
        const std::size_t mark = path.find('?');
        if (mark != std::string_view::npos) {
            query = path.substr(mark + 1);
            path = path.substr(0, mark);
        }
    }
}

// True when the path's last segment ends in an SVG drawing's extension. The crawl checks
// such a file without reading it, so the ids in it are unknown.
bool namesSvgDrawing(std::string_view path)
{
    const std::string_view name = path.substr(path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    std::string extension(name.substr(dot + 1));
    lowerInPlace(extension);
    return extension == "svg" || extension == "svgz";
}

const std::string& emptyText()
{
    static const std::string kEmpty;
    return kEmpty;
}

}  // namespace

bool CElement::is_case_insensitive_scan() const
{
    return m_pSiteManager != nullptr && !m_pSiteManager->case_sensitive();
}

void CElement::parse(const char* rawLink, const char* parent, std::uint32_t cookieState)
{
    if (m_pURI) {
        // A link parsed again is requested in the state its last response left.
        if (cookieState == 0)
            cookieState = m_pURI->newCookieState() != 0 ? m_pURI->newCookieState() : m_pURI->cookieState;
        m_pURI.reset();
    }

    if (const std::optional<ResolvedLink> link = resolve_link(rawLink, parent, m_pSiteManager))
        make_uri(*link, cookieState);
}

std::optional<CElement::LinkBase> CElement::resolve_base(const char* parent, ISiteManagerServices* siteManager)
{
    LinkBase base;
    const std::string* startFolder = &emptyText();
    if (siteManager != nullptr) {
        // The root bounds absolute paths of a local site, so it is the root's path form
        // (the original text of a file URI is its path).
        if (const CUri* root = siteManager->site_root_uri())
            base.siteRoot = root->original();
        if (const CUri* folder = siteManager->start_folder_uri())
            startFolder = &folder->fullOriginal();
    }
    base.parent = parent != nullptr ? parent : "";
    if (uriUtils::resolveRelativePath(*startFolder, base.parent, base.base, "") & kResolveFailed) {
        RuntimeWarning(crG20, "CElement::parse() Failed to resolve base path, Ignoring URI:\n%s & %s", startFolder->c_str(),
                       base.parent);
        return std::nullopt;
    }
    return base;
}

std::optional<CElement::ResolvedLink> CElement::resolve_link(const char* rawLink, const char* parent,
                                                             ISiteManagerServices* siteManager)
{
    const std::optional<LinkBase> base = resolve_base(parent, siteManager);
    if (!base)
        return std::nullopt;
    return resolve_link(rawLink, *base);
}

std::optional<CElement::ResolvedLink> CElement::resolve_link(const char* rawLink, const LinkBase& base)
{
    const char* const raw = rawLink != nullptr ? rawLink : "";
    ResolvedLink link;
    link.cleaned = raw;
    cleanupUri(link.cleaned);
    if (link.cleaned != raw)
        RuntimeTrace(crGeneral2, "Cleaned up URI of bad characters:\nOriginal = %s\nCleaned = %s", raw,
                     link.cleaned.c_str());

    if (uriUtils::resolveRelativePath(base.base, link.cleaned, link.absolute, base.siteRoot) & kResolveFailed) {
        RuntimeWarning(crG20, "CElement::parse() Failed to resolve full path, Ignoring URI:\n%s & %s", base.base.c_str(),
                       link.cleaned.c_str());
        return std::nullopt;
    }
    RuntimeTrace(crGeneral3, "Cellement::parse()\r\nroot = %.*s\r\nparent = %s\r\nraw url = %s\r\nstrFullUrl = %s",
                 static_cast<int>(base.siteRoot.size()), base.siteRoot.data(), base.parent, raw, link.absolute.c_str());
    return link;
}

void CElement::make_uri(const ResolvedLink& link, std::uint32_t cookieState)
{
    m_pURI = createURIObject(link.cleaned, link.absolute, is_case_insensitive_scan(), false, cookieState);
    // A scheme the scan does not follow still makes a link the report can list.
    if (!m_pURI)
        m_pURI = createOtherSchemeURIObject(link.cleaned, link.absolute);
    if (m_pURI && m_pSiteManager != nullptr && m_pSiteManager->has_xml_parameters())
        m_pURI->applyAgentRules(m_pSiteManager->agent());
}

void CElement::classify()
{
    if (!m_pURI)
        return;
    const std::string* startFolderText = &emptyText();
    std::string localRoot;
    const CUri* siteRoot = nullptr;
    if (m_pSiteManager != nullptr) {
        if (const CUri* folder = m_pSiteManager->start_folder_uri())
            startFolderText = &folder->fullOriginal();
        localRoot = m_pSiteManager->local_root_of();
        siteRoot = m_pSiteManager->site_root_uri();
    }
    const std::string& startFolder = *startFolderText;
    const bool caseInsensitive = is_case_insensitive_scan();
    const auto insideSiteRoot = [&] { return siteRoot != nullptr && siteRoot->compareParts(*m_pURI, kInsideSiteParts); };
    const std::uint32_t uriKind = m_pURI->kind;

    switch (uriKind) {
    case kUriKindGeneric:
        RuntimeTrace(crGeneral3, "WARNING!! Generic URI:\noriginal=%s\nnormalized=%s\nURI deleted and ignored",
                     std::string(m_pURI->original()).c_str(), m_pURI->normalized().c_str());
        m_pURI.reset();
        return;
    case kUriKindHttp:
        if (m_pURI->fullOriginal().find("shtml.") != std::string::npos) {
            RuntimeTrace(crGeneral2, "Marking Front page extention link as valid:\n%s", m_pURI->fullOriginal().c_str());
            set_state(kElementFrontPageLink, 0, kLinkNotVerified);
        } else if (insideSiteRoot() || (m_pSiteManager != nullptr && m_pSiteManager->is_known_server(m_pURI->fullOriginal()))) {
            m_nKind = kElementUnknown;
            apply_internal_extension_rule(startFolder, localRoot);
            if (caseInsensitive)
                m_pURI->makeCaseInsensitive();
            set_state(m_nKind, 0, kLinkNotVerified);
        } else {
            m_pURI->makeAbsolute();
            set_state(kElementUnknown, 1, kLinkNotVerified);
        }
        break;
    case kUriKindMailto:
        set_state(kElementMailto, 0, kLinkValid);
        if (caseInsensitive)
            m_pURI->makeCaseInsensitive();
        break;
    case kUriKindFile:
        if (m_pSiteManager != nullptr && m_pSiteManager->has_xml_parameters() && m_pSiteManager->home_page_type() == 1) {
            // A local file cannot belong to a site scanned over HTTP.
            m_nLinkState = kLinkBroken;
        } else {
            // A file above or beside the site's folder is no file of the site: it is checked
            // like an external file, under its own address.
            const bool localSite = m_pSiteManager != nullptr && m_pSiteManager->site_kind() == 2;
            if (localSite && siteRoot != nullptr && !insideSiteRoot())
                m_bExternal = 1;
            if (insideSiteRoot() && caseInsensitive)
                m_pURI->makeCaseInsensitive();
            // A link to a folder reaches the folder's index page, as on a web server.
            if (localSite)
                use_folder_index_page();
            apply_internal_extension_rule(startFolder, localRoot);
            // Without a web server to answer it, a link with a query names the file itself
            // ("style.css?v=2" is style.css).
            if (m_bParse == 0 && drop_query_of_local_file()) {
                m_nKind = kElementUnknown;
                apply_internal_extension_rule(startFolder, localRoot);
            }
            if (m_pURI->validity == 0)
                m_nLinkState = kLinkBroken;
        }
        break;
    case kUriKindFtp:
        m_pURI->makeAbsolute();
        if (insideSiteRoot()) {
            // A file of an FTP site: a page, an image or another file by its extension.
            m_nKind = kElementUnknown;
            apply_internal_extension_rule(startFolder, localRoot);
            set_state(m_nKind, 0, kLinkNotVerified);
        } else {
            set_state(kElementFtp, 1, kLinkNotVerified);
        }
        break;
    case kUriKindGopher:
    case kUriKindNews:
    case kUriKindTelnet:
        set_state(uriKind == kUriKindGopher ? kElementGopher : uriKind == kUriKindNews ? kElementNews : kElementTelnet, 1,
                  kLinkValid);
        if (caseInsensitive)
            m_pURI->makeCaseInsensitive();
        break;
    case kUriKindOther: {
        // Script code and inline data are no addresses. A near miss of http or https reaches
        // nothing a browser can follow; another scheme (irc:, tel:) is left unchecked.
        const std::string& text = m_pURI->fullOriginal();
        if (UTL::StartsWithNoCase(text, "javascript:") || UTL::StartsWithNoCase(text, "data:")) {
            m_pURI.reset();
            return;
        }
        m_nKind = kElementOtherScheme;
        m_bExternal = 1;
        m_nLinkState = misspeltWebScheme(text).empty() ? kLinkNotVerified : kLinkBroken;
        break;
    }
    default:
        m_nLinkState = kLinkBroken;
        RuntimeWarning(crGeneral2, "Bad scheme ID:\noriginal=%s\nnormalized=%s", std::string(m_pURI->original()).c_str(),
                       m_pURI->normalized().c_str());
        break;
    }

    // Only pages have places a fragment can name. An SVG drawing of the site keeps the
    // unknown kind, but it is not read as a page either.
    if ((m_nKind != kElementUnknown && m_nKind != kElementHtml) ||
        (m_nKind == kElementUnknown && m_bExternal == 0 && namesSvgDrawing(m_pURI->path())))
        m_pURI->setFragment({});
}

void CElement::set_state(std::int32_t kind, std::int32_t external, std::int32_t state)
{
    m_nKind = kind;
    m_bExternal = external;
    if (m_pURI && m_pURI->validity != 0) {
        m_nLinkState = state;
        if (kind == kElementUnknown)
            apply_notes_extension_rule();
    } else {
        m_nLinkState = kLinkBroken;
    }
}

void CElement::use_folder_index_page()
{
    const std::string& text = m_pURI->fullOriginal();
    if (text.find('?') != std::string::npos)
        return;
    std::string folder(m_pURI->path());
    percentDecode(folder);
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec))
        return;
    const std::string index = FolderIndexPage(folder);
    if (index.empty())
        return;
    std::string page = text;
    if (!page.ends_with('/'))
        page += '/';
    page += index;
    std::unique_ptr<CUri> uri = createURIObject(page, page, m_pURI->lowerCase);
    if (!uri || uri->validity == 0)
        return;
    uri->setFragment(m_pURI->fragment());
    m_pURI = std::move(uri);
}

bool CElement::drop_query_of_local_file()
{
    std::string_view path;
    std::string_view query;
    splitPathAndQuery(*m_pURI, path, query);
    const std::size_t mark = m_pURI->fullOriginal().find('?');
    if (query.empty() || mark == std::string::npos)
        return false;
    const std::string plain = m_pURI->fullOriginal().substr(0, mark);
    std::unique_ptr<CUri> uri = createURIObject(plain, plain, m_pURI->lowerCase);
    if (!uri || uri->validity == 0)
        return false;
    uri->setFragment(m_pURI->fragment());
    m_pURI = std::move(uri);
    return true;
}

std::size_t CElement::look_up_path_extension(std::string_view path, std::string& extension)
{
    const std::size_t dot = path.rfind('.');
    extension.clear();
    if (dot == std::string_view::npos)
        return dot;
    const std::size_t slash = path.find('/', dot + 1);
    extension = path.substr(dot + 1, slash == std::string_view::npos ? std::string_view::npos : slash - dot - 1);
    if (slash != std::string_view::npos)
        RuntimeTrace(crGeneral2, "Extension with slashes: %s", std::string(path).c_str());
    lowerInPlace(extension);
    int kind = kElementUnknown;
    if (lookup_extension(extension, kind) != 0)
        m_nKind = kind;
    return dot;
}

void CElement::apply_notes_database_path_rule(std::string_view path, std::size_t extensionDot)
{
    // A Notes database address with further segments names a view, and with two a document.
    if (m_nKind != kElementNotesDatabase)
        return;
    const std::size_t first = path.find('/', extensionDot);
    if (first == std::string_view::npos)
        return;
    m_nKind = path.find('/', first + 1) != std::string_view::npos ? kElementNotesDocument : kElementNotesView;
}

void CElement::apply_internal_extension_rule(const std::string& startFolder, const std::string& localRoot)
{
    std::string_view path;
    std::string_view query;
    splitPathAndQuery(*m_pURI, path, query);
    std::string extension;
    const std::size_t dot = look_up_path_extension(path, extension);
    const bool hasQuery = !query.empty();
    const bool keepsKindWithQuery = m_nKind == kElementGif || m_nKind == kElementJpeg || m_nKind == kElementPng;

    if (hasQuery) {
        if (!UTL::StartsWithNoCase(startFolder, "http") && extension != "nsf") {
            // A local site: images stay images; anything else with a query is a script
            // page, parsed through the web server when the site has a local root.
            if (keepsKindWithQuery)
                return;
            if (m_nKind != kElementHtml)
                m_nKind = kElementQuery;
            if (!localRoot.empty())
                m_bParse = 1;
        } else if (!keepsKindWithQuery && m_nKind != kElementHtml) {
            m_nKind = kElementQuery;
        }
    } else if (dot != std::string::npos) {
        apply_notes_database_path_rule(path, dot);
        if (extension == "asp" && !localRoot.empty())
            m_bParse = 1;
    }
}

void CElement::apply_notes_extension_rule()
{
    std::string_view path;
    std::string_view query;
    splitPathAndQuery(*m_pURI, path, query);
    std::string extension;
    const std::size_t dot = look_up_path_extension(path, extension);
    if (query.empty()) {
        if (dot != std::string::npos)
            apply_notes_database_path_rule(path, dot);
        return;
    }
    if (extension != "nsf") {
        m_nKind = kElementQuery;
        return;
    }
    for (const char* verb : {"Open", "Read", "Save", "Edit", "Create"}) {
        if (UTL::StartsWithNoCase(query, verb)) {
            // The command rule may change the URI the views look at.
            apply_notes_command_rule(std::string(query), std::string(path), dot);
            return;
        }
    }
    m_nKind = kElementQuery;
}
