/*
 * Decides whether a cookie belongs to a request and whether a server may set it, and writes it
 * into a Cookie header, a description or an XTag tree. The three matches forms end in the one
 * taking path, host text and channel, which compares the lower-cased host with the Domain
 * attribute or the origin host. Attribute lookups are exact, so names have to be in lower case
 * before they reach the map. The state bits come from the constructor that receives the
 * attributes, or from fromXTag, and do not follow later attribute changes.
 */
#include "Cookie.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <string>

#include "Uri.h"
#include "UriUtils.h"
#include "VarloRunTime.h"
#include "XTag.h"

namespace {

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerCopy(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
    return out;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (prefix.size() > text.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lowerAscii(text[i]) != lowerAscii(prefix[i])) {
            return false;
        }
    }
    return true;
}

// The attribute names of each type, in table order; the last list is all ten.
constexpr std::array<std::string_view, 4> kNetscapeNames = {"domain", "path", "secure", "expires"};
constexpr std::array<std::string_view, 6> kRfc2109Names = {"domain", "path", "secure", "max-age", "comment", "version"};
constexpr std::array<std::string_view, 9> kRfc2965Names = {"domain",  "path",       "secure",  "max-age", "comment",
                                                           "version", "commenturl", "discard", "port"};
// fromXTag keeps only attributes named here, whatever the cookie's type, so a name added to a list
// above has to be added here too or it is lost when a stored cookie is read back.
constexpr std::array<std::string_view, 10> kAnyNames = {"domain",  "path",    "secure",     "expires", "max-age",
                                                        "comment", "version", "commenturl", "discard", "port"};

template <std::size_t N>
bool inList(const std::array<std::string_view, N>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

// An IPv4 literal (digits and dots) or an IPv6 one (brackets or colons): such a host has
// no parent domains.
bool isIpAddress(std::string_view host)
{
    if (host.empty()) {
        return false;
    }
    if (host.front() == '[' || host.find(':') != std::string_view::npos) {
        return true;
    }
    return host.find_first_not_of("0123456789.") == std::string_view::npos;
}

// The host name is the domain, or lies below it (a label boundary before it) and is no
// IP address.
bool domainMatches(std::string_view hostName, std::string_view domain)
{
    if (domain.empty() || hostName.empty()) {
        return false;
    }
    if (hostName == domain) {
        return true;
    }
    // For "shop.example.com" and "example.com", index 16 - 11 - 1 = 4 is the dot, so they match;
    // in "myexample.com" index 1 is "y" and they do not. The size test comes first because the
    // subtraction would wrap for a host no longer than the domain.
    return hostName.size() > domain.size() && hostName.ends_with(domain) &&
           hostName[hostName.size() - domain.size() - 1] == '.' && !isIpAddress(hostName);
}

// A Domain attribute as RFC 6265 reads it: lower case, one leading dot dropped; empty
// means none.
std::string normalizedDomain(const std::string& domainAttribute)
{
    std::string_view domain = domainAttribute;
    if (!domain.empty() && domain.front() == '.') {
        domain.remove_prefix(1);
    }
    return lowerCopy(domain);
}

// The quoted form of RFC cookies: name="value"; $Path="..."; $Domain="...".
std::string quotedForm(const TCookie& cookie, std::string_view value)
{
    std::string out = cookie.name;
    out += "=\"";
    out += value;
    out += '"';
    if (const std::string& path = cookie.attribute("path"); !path.empty()) {
        out += "; $Path=\"" + path + '"';
    }
    if (const std::string& domain = cookie.attribute("domain"); !domain.empty()) {
        out += "; $Domain=\"" + domain + '"';
    }
    return out;
}

}  // namespace

bool isCookieAttribute(std::string_view name, int list)
{
    const std::string lower = lowerCopy(name);
    switch (list) {
    case kCookieAttributesNetscape:
        return inList(kNetscapeNames, lower);
    case kCookieAttributesRfc2109:
        return inList(kRfc2109Names, lower);
    case kCookieAttributesRfc2965:
        return inList(kRfc2965Names, lower);
    case kCookieAttributesAny:
        return inList(kAnyNames, lower);
    default:
        return false;
    }
}

CookieHostText splitCookieHost(std::string_view hostText)
{
    // The last "@" ends the user information, so an earlier one inside it is not taken for the
    // start of the host.
    if (const std::size_t at = hostText.rfind('@'); at != std::string_view::npos) {
        hostText.remove_prefix(at + 1);
    }
    CookieHostText out;
    std::size_t cut = std::string_view::npos;
    // Colons inside brackets belong to the address, so the port is looked for from the closing
    // bracket on: "[::1]:80" has the bracket at 4 and the port colon at 5, giving "[::1]" and
    // "80". Without a closing bracket the whole text is the name.
    if (!hostText.empty() && hostText.front() == '[') {
        const std::size_t close = hostText.find(']');
        cut = close == std::string_view::npos ? std::string_view::npos : hostText.find(':', close);
    } else {
        cut = hostText.find(':');
    }
    out.name = lowerCopy(hostText.substr(0, cut));
    if (cut != std::string_view::npos) {
        out.port = std::string(hostText.substr(cut + 1));
    }
    return out;
}

std::string defaultCookiePath(std::string_view requestPath, std::int32_t type)
{
    if (requestPath.empty()) {
        return {};
    }
    // RFC 2965 paths keep or gain a final slash, those of the other types lose it. "/a/b.html"
    // gives "/a/" or "/a", and "/a/b" gives "/a/b/" or "/a/b", because only a dot marks the last
    // segment as a file name. For "/index.html" the other types get an empty path, which matches()
    // accepts for every request path.
    const bool rfc2965 = type == kCookieRfc2965;
    const std::size_t last = requestPath.rfind('/');
    const bool endsWithSlash = requestPath.back() == '/';
    const bool dottedLast =
        last != std::string_view::npos && requestPath.find('.', last + 1) != std::string_view::npos;
    if (dottedLast && !endsWithSlash) {
        return std::string(requestPath.substr(0, rfc2965 ? last + 1 : last));
    }
    if (endsWithSlash) {
        return std::string(rfc2965 ? requestPath : requestPath.substr(0, requestPath.size() - 1));
    }
    return std::string(requestPath) + (rfc2965 ? "/" : "");
}

TCookie::TCookie(std::string_view cookieName, std::string_view cookieValue, std::int32_t cookieType)
    : name(cookieName), value(cookieValue), type(cookieType)
{
}

TCookie::TCookie(std::string_view cookieName, std::string_view cookieValue, std::int32_t cookieType,
                 const TCookieAttributes& cookieAttributes)
    : name(cookieName), value(cookieValue), attributes(cookieAttributes), type(cookieType)
{
    // Only the presence of a name counts, so "secure" with an empty value sets its bit.
    // addDefaultAttribute does not touch the bits.
    if (attributes.contains("secure")) {
        state |= kCookieStateSecure;
    }
    if (attributes.contains("discard") || (!attributes.contains("expires") && !attributes.contains("max-age"))) {
        state |= kCookieStateDiscard;
    }
}

void TCookie::clear()
{
    name.clear();
    value.clear();
    attributes.clear();
    originHost.clear();
    state = 0;
    type = kCookieNetscape;
}

bool TCookie::addDefaultAttribute(const std::string& attributeName, std::string_view attributeValue)
{
    return attributes.try_emplace(attributeName, attributeValue).second;
}

const std::string& TCookie::attribute(const std::string& attributeName) const
{
    // A reference is returned, so the empty result has to outlive the call. Callers that must tell
    // a missing attribute from an empty one ask attributes.contains instead.
    static const std::string kNone;
    const auto found = attributes.find(attributeName);
    return found == attributes.end() ? kNone : found->second;
}

bool TCookie::isExpired() const
{
    if (type == kCookieNetscape) {
        const std::string& expires = attribute("expires");
        if (expires.empty()) {
            return false;
        }
        // curl_getdate answers -1 for a date it cannot read, and such a cookie counts as not
        // expired.
        const time_t when = curl_getdate(expires.c_str(), nullptr);
        return when != -1 && when < std::time(nullptr);
    }
    return attribute("max-age") == "0";
}

bool TCookie::matches(std::string_view path, std::string_view hostText, bool secureChannel) const
{
    // Path: a prefix that ends at a segment boundary of the request path.
    const std::string& cookiePath = attribute("path");
    if (!cookiePath.empty() && cookiePath != "/") {
        if (!startsWithNoCase(path, cookiePath)) {
            return false;
        }
        // The cookie path "/shop" covers "/shop" and "/shop/cart" but not "/shopping", whose
        // character at index 5 is "p". The index lies within path, since the prefix matched and
        // the sizes differ.
        if (path.size() != cookiePath.size() && cookiePath.back() != '/' && path[cookiePath.size()] != '/') {
            return false;
        }
    }
    if ((state & kCookieStateSecure) && !secureChannel) {
        return false;
    }

    // Domain: the origin host alone, or the Domain attribute's domain and the hosts below.
    const CookieHostText host = splitCookieHost(hostText);
    const std::string domain = normalizedDomain(attribute("domain"));
    if (domain.empty()) {
        // Without a Domain attribute the names have to be equal, and a cookie with no recorded
        // origin host goes to no host at all.
        if (originHost.empty() || host.name != originHost) {
            return false;
        }
    } else {
        if (!domainMatches(host.name, domain)) {
            return false;
        }
        // RFC 2109 and RFC 2965 reach one level below the domain only.
        if (type != kCookieNetscape && host.name != domain &&
            host.name.find('.') < host.name.size() - domain.size() - 1) {
            // With the domain "example.com", "a.example.com" has its first dot at 1 and 13 - 11 -
            // 1 = 1, so it passes; "a.b.example.com" also has it at 1, but 15 - 11 - 1 = 3, so it
            // is refused.
            return false;
        }
    }
    if (const std::string& ports = attribute("port"); !ports.empty() && ports.find(host.port) == std::string::npos) {
        RuntimeError("TCookie::matches() The RFC is really freaking vague here.  Does this really work?");
        return false;
    }
    return true;
}

bool TCookie::matches(const CUri& uri) const
{
    return matches(uri.path(), uri.authority(), uri.scheme() == "https");
}

bool TCookie::matches(std::string_view urlText) const
{
    UriPartList parts;
    if (parseUri(urlText, parts) <= 0) {
        return false;
    }
    return matches(parts[kUriPath], parts[kUriAuthority], lowerCopy(parts[kUriScheme]) == "https");
}

bool TCookie::mayBeSetBy(std::string_view hostName) const
{
    const std::string domain = normalizedDomain(attribute("domain"));
    if (domain.empty()) {
        return true;
    }
    const std::string host = lowerCopy(hostName);
    // The dot test refuses a one-label parent: "example.com" may not set a cookie for "com", while
    // "localhost" may still name itself.
    return domainMatches(host, domain) && (domain.find('.') != std::string::npos || domain == host);
}

std::string TCookie::domainKey() const
{
    const std::string domain = normalizedDomain(attribute("domain"));
    return domain.empty() ? originHost : domain;
}

std::string TCookie::headerText(const std::string& previousVersion) const
{
    if (type == kCookieNetscape) {
        // A Netscape cookie is left out once an RFC cookie has put its version into the header.
        return previousVersion.empty() ? name + "=" + value : std::string();
    }
    const std::string& version = attribute("version");
    std::string out;
    // $Version goes before the first cookie and again only where the version changes, so a second
    // cookie of version "1" starts straight at its name.
    if (previousVersion.empty()) {
        if (attributes.contains("version")) {
            out = "$Version=\"" + version + "\"; ";
        }
    } else if (version != previousVersion) {
        RuntimeWarning(crGeneral2, "Cookie versions dont match: %s vs. %s", version.c_str(), previousVersion.c_str());
        out = "$Version=\"" + version + "\"; ";
    }
    return out + quotedForm(*this, value);
}

std::string TCookie::traceText() const
{
    if (type == kCookieNetscape) {
        return name + "=*";
    }
    std::string out;
    if (attributes.contains("version")) {
        out = "$Version=\"" + attribute("version") + "\"; ";
    }
    return out + quotedForm(*this, "*");
}

std::string TCookie::describe() const
{
    const bool netscape = type == kCookieNetscape;
    const char* separator = netscape ? "=" : "=\"";
    const char* terminator = netscape ? "; " : "\"; ";
    std::string out;
    switch (type) {
    case kCookieNetscape:
        out = "Netscape; ";
        break;
    case kCookieRfc2109:
        out = "RFC2109; ";
        break;
    case kCookieRfc2965:
        out = "RFC2965; ";
        break;
    default:
        break;
    }
    out += name + separator + value + terminator;
    // The map yields attributes in name order, so the order in which they were added does not
    // show. A Netscape cookie sid with the value 42, the path "/" and "secure", set by
    // example.com, reads: Netscape; sid=42; path=/; secure; @example.com;
    for (const auto& [attributeName, attributeValue] : attributes) {
        out += attributeName;
        out += attributeValue.empty() ? std::string("; ") : separator + attributeValue + terminator;
    }
    // The origin decides where a cookie without Domain goes, so it is part of the state.
    if (!originHost.empty()) {
        out += "@" + originHost + "; ";
    }
    out += "\n";
    return out;
}

void TCookie::toXTag(CXTag& tree, std::string_view parentName) const
{
    XTagAttributes xmlAttributes{{"type", std::to_string(type)}};
    if (!originHost.empty()) {
        xmlAttributes.emplace_back("host", originHost);
    }
    tree.insertElementAt("cookie", "", parentName, true, xmlAttributes);
    // fromXTag reads name, value and state by position, so these three have to come first and in
    // this order.
    tree.insertElementAt("name", name, "cookie", true);
    tree.insertElementAt("value", value, "cookie", true);
    tree.insertElementAt("state", std::to_string(state), "cookie", true);
    for (const auto& [attributeName, attributeValue] : attributes) {
        tree.insertElementAt(attributeName, attributeValue, "cookie", true);
    }
}

void TCookie::fromXTag(const CXTag& tree)
{
    clear();
    CXTagIterator position = tree.begin();
    if (position.atEnd()) {
        return;
    }
    type = std::atoi(position->getAttribute("type").c_str());
    originHost = lowerCopy(position->getAttribute("host"));
    // The three elements after the cookie element are name, value and state, whatever
    // their names; every further element named as a cookie attribute is one. The writer
    // writes no other element, and one named otherwise (a "cookie", no name at all) would
    // not be written back as it was read.
    int field = 0;
    for (++position; !position.atEnd(); ++position, ++field) {
        const std::string& text = position->getText();
        switch (field) {
        case 0:
            name = text;
            break;
        case 1:
            value = text;
            break;
        case 2:
            // Bits other than the two known ones are dropped: a stored 7 becomes 3, and text that
            // is no number becomes 0.
            state = static_cast<std::uint32_t>(std::atoi(text.c_str())) & (kCookieStateSecure | kCookieStateDiscard);
            break;
        default:
            if (isCookieAttribute(position->getName(), kCookieAttributesAny)) {
                attributes[lowerCopy(position->getName())] = text;
            }
            break;
        }
    }
}
