#include "Uri.h"

#include "CookieStore.h"
#include "SessionIdRules.h"
#include "UriFactory.h"
#include "UriText.h"
#include "UriUtils.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

using uri_text::KeySet;

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// A whole "." or ".." segment (also spelled with escapes) makes a path invalid: resolution
// removes them from every link it makes. Names that merely start or end with a dot
// ("/.well-known", "/dir./x", "/a..b") are ordinary segments.
bool hasDubiousDots(std::string_view path)
{
    if (path.find('.') == std::string_view::npos && path.find('%') == std::string_view::npos) {
        return false;
    }
    if (path.find('\\') == std::string_view::npos) {
        return uri_text::hasDotSegment(path);
    }
    std::string slashes(path);
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    return uri_text::hasDotSegment(slashes);
}

bool hasDubiousSeparators(std::string_view path)
{
    return path.find("\\\\") != std::string_view::npos || path.find("/\\") != std::string_view::npos ||
           path.find("\\/") != std::string_view::npos;
}

void appendCoded(std::string& out, std::string_view text, KeySet set, unsigned coding, bool lower)
{
    if (coding & kUriPathDecode) {
        uri_text::appendKeyForm(out, text, set, lower);
        return;
    }
    if (!lower && !(coding & kUriPathEncode)) {
        out += text;
        return;
    }
    std::string copy(text);
    if (lower) {
        uri_text::lowerAsciiInPlace(copy);
    }
    if (coding & kUriPathEncode) {
        percentEncode(copy);
    }
    out += copy;
}

void cutAtLastHash(std::string& text)
{
    const std::size_t hash = text.rfind('#');
    if (hash != std::string::npos) {
        text.resize(hash);
    }
}

}  // namespace

bool UriParamNameLess::operator()(const std::string& a, const std::string& b) const
{
    const auto plain = [](const std::string& text) {
        return text.find('%') == std::string::npos && text.find('\0') == std::string::npos;
    };
    if (plain(a) && plain(b)) {
        return a < b;
    }
    std::string keyA;
    std::string keyB;
    uri_text::appendKeyForm(keyA, a, KeySet::Param, false);
    uri_text::appendKeyForm(keyB, b, KeySet::Param, false);
    return keyA < keyB;
}

CUri::CUri(bool lowerCaseSite, std::uint32_t kindNumber) : lowerCase(lowerCaseSite), kind(kindNumber) {}

CUri::CUri(std::string_view text, std::string_view fullText, bool lowerCaseSite, std::uint32_t kindNumber)
    : CUri(lowerCaseSite, kindNumber)
{
    takeTexts(text, fullText);
    parseFullOriginal();
    rebuildKey();
}

void CUri::takeTexts(std::string_view text, std::string_view fullText)
{
    original.assign(text);
    if (!fullText.empty()) {
        fullOriginal.assign(fullText);
        validity = 2;
    } else {
        fullOriginal = original;
        validity = 1;
    }
}

void CUri::parseFullOriginal()
{
    // parse reads fullOriginal and changes other parts only.
    parse(fullOriginal);
    cutAtLastHash(fullOriginal);
}

CUri::~CUri() = default;

void CUri::parse(const std::string& text)
{
    uri_text::Spans spans;
    int count = -2;
    try {
        count = uri_text::split(text, spans);
    } catch (...) {
        count = -2;
    }
    if (count < 0) {
        kind = kUriKindNone;
        validity = 0;
        RuntimeWarning(crGeneral2, "Invalid URI or parsing failure: %s", text.c_str());
        return;
    }
    scheme = uri_text::lowerAsciiCopy(spans.part[uri_text::kScheme]);
    if (scheme.empty()) {
        kind = kUriKindNone;
        validity = 0;
        RuntimeError("URI %s has no scheme. This is a programming error.", text.c_str());
    }
    authority = uri_text::lowerAsciiCopy(spans.part[uri_text::kAuthority]);
    parseAuthority();
    if (authority.empty() && kind != kUriKindMailto && kind != kUriKindNews) {
        validity = 0;
    }
    path.assign(spans.part[uri_text::kPath]);
    if (path.empty()) {
        path = "/";
    } else if (hasDubiousDots(path)) {
        validity = 0;
    }
    const std::size_t lastSlash = path.rfind('/');
    const std::size_t lastDot = path.rfind('.');
    if (lastDot != std::string::npos && lastSlash == std::string::npos) {
        fileName = path;
    } else if (lastDot != std::string::npos && lastSlash < lastDot) {
        fileName = path.substr(lastSlash + 1);
    }
    if (hasDubiousSeparators(path)) {
        validity = 0;
        RuntimeWarning(kGROUP_ALL, "CUri::parse() Dubious character sequence in path.\nMarking URI as invalid: %s", path.c_str());
    }
    if (kind != kUriKindMailto && kind != kUriKindNews) {
        parsePath();
    }
    query.assign(spans.part[uri_text::kQuery]);
    fragment.assign(spans.part[uri_text::kFragment]);
    if (original != text) {
        // Made from a link and its absolute text: the link is kept in its path form.
        original = path;
        if (!query.empty()) {
            original += '?';
            original += query;
        }
        if (!fragment.empty()) {
            original += '#';
            original += fragment;
        }
    }
    if (validity == 0) {
        RuntimeWarning(crGeneral2, "Invalid URI:\nOriginal = %s", text.c_str());
    }
    if (kind == kUriKindNone) {
        RuntimeWarning(crGeneral2, "Unknown scheme in URI: %s", text.c_str());
    }
}

void CUri::parseAuthority()
{
    if (authority.empty() || validity == 0) {
        return;
    }
    const std::size_t at = authority.find('@');
    const std::size_t hostStart = at == std::string::npos ? 0 : at + 1;
    userInfo = at == std::string::npos ? std::string() : authority.substr(0, at);
    const std::size_t colon = authority.find(':', hostStart);
    port = colon == std::string::npos ? std::string() : authority.substr(colon + 1);
    host = authority.substr(hostStart, colon == std::string::npos ? std::string::npos : colon - hostStart);
}

void CUri::parseParameters(std::string_view text, UriParamMap& map)
{
    std::size_t end = text.size();
    for (;;) {
        const std::size_t amp = end == 0 ? std::string_view::npos : text.rfind('&', end - 1);
        const std::size_t start = amp == std::string_view::npos ? 0 : amp + 1;
        const std::string_view piece = text.substr(start, end - start);
        if (!piece.empty()) {
            if (matchesSessionIdRule(piece)) {
                hasSessionId = true;
            } else {
                const std::size_t equal = piece.find('=');
                if (equal == std::string_view::npos) {
                    map.emplace(std::string(piece), std::string());
                } else if (equal + 1 == piece.size()) {
                    map.emplace(std::string(piece.substr(0, equal)), std::string("="));
                } else {
                    map.emplace(std::string(piece.substr(0, equal)), std::string(piece.substr(equal + 1)));
                }
            }
        }
        if (amp == std::string_view::npos) {
            break;
        }
        end = amp;
    }
}

void CUri::parsePath()
{
    if (path.empty()) {
        return;
    }
    if (path[0] == '/' && path.find(';') == std::string::npos) {
        // No parameters: the segments are the texts between the slashes, and joined again
        // they give the path as it stands (most addresses of a site).
        segments = std::vector<UriSegment>();
        m_segmentsInPath = true;
        return;
    }
    try {
        segments.clear();
        m_segmentsInPath = false;
        std::string_view rest = path;
        for (std::size_t slash = rest.rfind('/'); slash != std::string_view::npos; slash = rest.rfind('/')) {
            const std::string_view text = rest.substr(slash + 1);
            UriSegment segment;
            const std::size_t semi = text.find(';');
            segment.text.assign(text.substr(0, semi));
            for (std::size_t start = semi; start != std::string_view::npos;) {
                const std::size_t next = text.find(';', start + 1);
                segment.params.emplace_back();
                parseParameters(text.substr(start + 1, next == std::string_view::npos ? std::string_view::npos : next - start - 1),
                                segment.params.back());
                start = next;
            }
            segments.push_back(std::move(segment));
            rest = rest.substr(0, slash);
        }
        std::reverse(segments.begin(), segments.end());
        std::string rebuilt = buildPath(0, 0);
        if (!rebuilt.empty()) {
            path = std::move(rebuilt);
        }
        // Without parameters the segments are the texts between the slashes of the path:
        // an address keeps only its path then (most addresses of a site map).
        if (!segments.empty() && path.find(';') == std::string::npos) {
            segments = std::vector<UriSegment>();
            m_segmentsInPath = true;
        }
    } catch (const std::exception&) {
        const std::string failed = path;
        path.clear();
        RuntimeFatal("Exception thrown parsing URI path: %s\n\nfile: %s\nLine: %s", failed.c_str(), __FILE__,
                     std::to_string(__LINE__).c_str());
    }
}

void CUri::appendParams(std::string& out, const UriParamMap& map, unsigned coding) const
{
    bool first = true;
    for (const auto& [name, value] : map) {
        if (!first) {
            out += '&';
        }
        first = false;
        appendCoded(out, name, KeySet::Param, coding, false);
        if (value == "=") {
            out += '=';
        } else if (!value.empty()) {
            out += '=';
            appendCoded(out, value, KeySet::Param, coding, false);
        }
    }
}

std::string CUri::buildPath(unsigned flags, unsigned coding) const
{
    std::string out;
    out.reserve(path.size() + 8);
    if (m_segmentsInPath) {
        // The path is "/" and the segments joined by "/".
        std::string_view rest = std::string_view(path).substr(1);
        for (;;) {
            const std::size_t slash = rest.find('/');
            out += '/';
            appendCoded(out, rest.substr(0, slash), KeySet::Path, coding, (flags & kUriLowerPath) != 0);
            if (slash == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(slash + 1);
        }
        return out;
    }
    for (const UriSegment& segment : segments) {
        out += '/';
        appendCoded(out, segment.text, KeySet::Path, coding, (flags & kUriLowerPath) != 0);
        if (flags & kUriNoPathParams) {
            continue;
        }
        for (const UriParamMap& map : segment.params) {
            if (!map.empty()) {
                out += ';';
                appendParams(out, map, coding);
            }
        }
    }
    return out;
}

void CUri::appendSchemeAndAuthority(std::string& out, unsigned flags, bool hostKeyForm) const
{
    if (!scheme.empty() && !(flags & kUriNoScheme)) {
        uri_text::appendKeyForm(out, scheme, KeySet::Scheme, false);
        out += ':';
    }
    if (!authority.empty() && !(flags & kUriNoAuthority)) {
        out += "//";
        if (!userInfo.empty()) {
            uri_text::appendKeyForm(out, userInfo, KeySet::UserInfo, false);
            out += '@';
        }
        if (hostKeyForm) {
            uri_text::appendKeyForm(out, host, KeySet::Host, true);
        } else {
            out += host;
        }
        if (!port.empty()) {
            out += ':';
            uri_text::appendKeyForm(out, port, KeySet::Host, false);
        }
    }
}

void CUri::appendFragment(std::string& out, unsigned flags) const
{
    if (!fragment.empty() && (flags & kUriWithFragment)) {
        out += '#';
        out += (flags & kUriFragmentCase) ? fragment : uri_text::lowerAsciiCopy(fragment);
    }
}

std::string CUri::buildText(unsigned flags) const
{
    std::string out;
    out.reserve(fullOriginal.size() + 8);
    appendSchemeAndAuthority(out, flags, false);
    if (!path.empty()) {
        if (kind == kUriKindMailto || kind == kUriKindNews) {
            out += (flags & kUriLowerPath) ? uri_text::lowerAsciiCopy(path) : path;
        } else {
            out += buildPath(flags, kUriPathDecode);
        }
    }
    if (!query.empty() && !(flags & kUriNoQuery)) {
        out += '?';
        uri_text::appendKeyForm(out, query, KeySet::Param, false);
    }
    appendFragment(out, flags);
    return out;
}

void CUri::rebuildKey()
{
    normalized = buildText((lowerCase ? unsigned{kUriLowerPath} : 0u) | m_keyFlags);
}

std::unique_ptr<CUri> CUri::clone() const
{
    return std::unique_ptr<CUri>(new CUri(*this));
}

bool CUri::equals(const CUri& other, unsigned flags) const
{
    if (this == &other) {
        return true;
    }
    if (kind != other.kind) {
        return false;
    }
    if (flags != 0) {
        return buildText(flags) == other.buildText(flags);
    }
    return normalized == other.normalized;
}

bool CUri::equalsText(std::string_view text, unsigned flags) const
{
    const std::unique_ptr<CUri> other = createURIObject(std::string(text), {}, false, false, 0);
    return other && equals(*other, flags);
}

void CUri::applyAgentRules(int) {}

bool CUri::compareParts(const CUri& other, unsigned parts) const
{
    if ((parts & kUriCompareScheme) && scheme != other.scheme) {
        return false;
    }
    if ((parts & kUriCompareAuthority) && authority != other.authority) {
        return false;
    }
    const auto withoutTrailingSeparator = [](const std::string& text) {
        std::string_view view = text;
        if (view.size() > 1 && isSeparator(view.back())) {
            view.remove_suffix(1);
        }
        return view;
    };
    if ((parts & kUriComparePath) && withoutTrailingSeparator(path) != withoutTrailingSeparator(other.path)) {
        return false;
    }
    if (parts & kUriComparePathPrefix) {
        const std::string_view folder = withoutTrailingSeparator(path);
        const std::string_view candidate = other.path;
        if (candidate.substr(0, folder.size()) != folder) {
            return false;
        }
        if (folder != "/" && folder != "\\" && candidate.size() > folder.size() && !isSeparator(candidate[folder.size()])) {
            return false;
        }
    }
    return true;
}

void CUri::makeCaseInsensitive()
{
    if (lowerCase) {
        return;
    }
    lowerCase = true;
    rebuildKey();
}

void CUri::makeAbsolute()
{
    if (original == fullOriginal) {
        return;
    }
    original = fullOriginal;
    if (validity != 0) {
        validity = 1;
    }
    rebuildKey();
}

std::string CUri::textOfParts(unsigned parts) const
{
    // Works on original as written; a fragment written in it is never part of the path or
    // the query.
    const std::string_view text = original;
    const std::string_view body = text.substr(0, text.find('#'));
    std::string out;
    const std::size_t colon = body.find(':');
    if ((parts & 0x01) && colon != std::string_view::npos) {
        out.append(body.substr(0, colon + 1));
    }
    const std::size_t slashes = (parts & 0x01) && colon != std::string_view::npos
                                    ? (body.compare(colon + 1, 2, "//") == 0 ? colon + 1 : std::string_view::npos)
                                    : body.find("//");
    const std::size_t hostSlash = slashes == std::string_view::npos ? body.find('/') : body.find('/', slashes + 2);
    if ((parts & 0x02) && slashes != std::string_view::npos) {
        out.append(body.substr(slashes, hostSlash == std::string_view::npos ? std::string_view::npos : hostSlash + 1 - slashes));
        if (out.empty() || out.back() != '/') {
            out += '/';
        }
    }
    const std::size_t queryMark = body.find('?');
    const auto dropTrailingSlash = [&out] {
        if (!out.empty() && out.back() == '/') {
            out.pop_back();
        }
    };
    if ((parts & 0x04) && path != "/" && hostSlash != std::string_view::npos) {
        dropTrailingSlash();
        const std::size_t end = queryMark == std::string_view::npos || queryMark < hostSlash ? body.size() : queryMark;
        out.append(body.substr(hostSlash, end - hostSlash));
    }
    if ((parts & 0x08) && path != "/" && hostSlash != std::string_view::npos) {
        dropTrailingSlash();
        const std::size_t end = queryMark == std::string_view::npos || queryMark < hostSlash ? body.size() : queryMark;
        const std::size_t lastSlash = body.substr(0, end).rfind('/');
        if (lastSlash == hostSlash) {
            out += '/';
        } else {
            out.append(body.substr(hostSlash, lastSlash - hostSlash));
        }
    }
    if ((parts & 0x10) && !query.empty()) {
        const std::size_t lastMark = body.rfind('?');
        if (lastMark != std::string_view::npos) {
            out.append(body.substr(lastMark));
        }
    }
    if ((parts & 0x20) && !fragment.empty()) {
        out += '#';
        out += fragment;
    }
    return out;
}

std::string CUri::text_of(int form) const
{
    switch (form) {
    case 0:
        if (fileName.empty() || fileName == "<default>") {
            return fullOriginal;
        }
        return query.empty() ? path : path + "?" + query;
    case 1:
        return fullOriginal;
    case 2:
        return fullOriginal + "#" + fragment;
    default:
        return {};
    }
}

bool CUri::getFileName(char* buffer, std::uint32_t* size) const
{
    std::string_view name = fullOriginal;
    name = name.substr(0, name.find('?'));
    const std::size_t separator = name.find_last_of("/\\");
    if (separator != std::string_view::npos && name.find('.', separator) != std::string_view::npos) {
        name = name.substr(separator + 1);
    }
    if (buffer == nullptr || size == nullptr) {
        return false;
    }
    if (name.size() < *size) {
        std::memcpy(buffer, name.data(), name.size());
        buffer[name.size()] = '\0';
        return true;
    }
    if (*size > 0) {
        buffer[0] = '\0';
    }
    *size = static_cast<std::uint32_t>(name.size() + 1);
    return false;
}

void CUri::setCookieContext(std::uint32_t state, std::uint32_t responseSet, std::uint32_t newState)
{
    cookieState = state;
    responseCookieSet = responseSet;
    newCookieState = newState;
    rebuildKey();
}

std::uint32_t CUri::takeCookies(const std::string& responseHeaderText)
{
    const std::shared_ptr<CookieStore> store = GetCookieStore();
    CookieStore::Intake intake;
    if (store) {
        intake = store->takeCookies(responseHeaderText, *this, cookieState);
    }
    responseCookieSet = intake.responseCookieSet;
    newCookieState = intake.newCookieState;
    return newCookieState;
}

void CUri::cookieHeader(std::string& out) const
{
    out.clear();
    if (const std::shared_ptr<CookieStore> store = GetCookieStore()) {
        out = store->cookieHeader(*this, cookieState);
    }
}

bool CUri::isSecure() const
{
    // The scheme alone decides: a secure cookie never turns an http request into an
    // https one (secure cookies are simply not sent over http).
    return kind == kUriKindHttp && scheme == "https";
}
