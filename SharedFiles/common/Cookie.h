#pragma once

// One cookie as a server set it: its name, its value, its attributes (names in lower case)
// and the host that set it. A cookie goes back only with requests it matches: by path (a
// prefix ending at a segment boundary), by host (without a Domain attribute only the host
// that set it; with one, that domain and the hosts below it) and, when it is secure, only
// over https.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class CUri;
class CXTag;

// The three kinds of cookies. All cookies of one response get one type.
enum TCookieType : std::int32_t {
    kCookieNetscape = 0,
    kCookieRfc2109 = 1,
    kCookieRfc2965 = 2,
};

// Lists of isCookieAttribute: the attribute names of each type, and all ten.
enum TCookieAttributeList : int {
    kCookieAttributesNetscape = 0,
    kCookieAttributesRfc2109 = 1,
    kCookieAttributesRfc2965 = 2,
    kCookieAttributesAny = 3,
};

// Bits of TCookie::state.
enum : std::uint32_t {
    kCookieStateSecure = 0x1,   // the cookie carried "secure"
    kCookieStateDiscard = 0x2,  // "discard", or neither "expires" nor "max-age": a session cookie
};

// Attribute name (lower case) to value, in byte order of the names.
using TCookieAttributes = std::map<std::string, std::string>;

// True when the name, lower-cased, is one of the list's attribute names; false for an
// unknown list.
bool isCookieAttribute(std::string_view name, int list);

// A request's host text ("user@host:port", "host:8080", "[::1]:80") split into the host
// name in lower case and the port text (empty without a port).
struct CookieHostText {
    std::string name;
    std::string port;
};
CookieHostText splitCookieHost(std::string_view hostText);

class TCookie {
public:
    TCookie() = default;
    TCookie(std::string_view name, std::string_view value, std::int32_t type);
    // Copies the attributes; sets the secure bit for "secure" and the discard bit for
    // "discard" or when neither "expires" nor "max-age" is present.
    TCookie(std::string_view name, std::string_view value, std::int32_t type, const TCookieAttributes& attributes);

    // Empties name, value, attributes and the origin host; state and type become 0.
    void clear();
    // Adds the attribute unless one of that name is present; true when added.
    bool addDefaultAttribute(const std::string& name, std::string_view value);
    // The attribute's value; empty when the cookie lacks it.
    const std::string& attribute(const std::string& name) const;

    // Netscape cookies: an "expires" date that can be read and lies in the past.
    // RFC 2109 and RFC 2965 cookies: "max-age" is exactly "0".
    bool isExpired() const;

    // True when the cookie goes with a request for path on the host text (the URI's
    // authority, possibly with user information and port) over a channel that is secure
    // (https) or not. The URI and URL forms take all three from the address.
    bool matches(std::string_view path, std::string_view hostText, bool secureChannel) const;
    bool matches(const CUri& uri) const;
    bool matches(std::string_view urlText) const;

    // True when a response from hostName may set this cookie: it has no Domain attribute,
    // or one whose domain is hostName or a parent domain of it with more than one label.
    bool mayBeSetBy(std::string_view hostName) const;

    // The domain the cookie is kept for: the Domain attribute in lower case without its
    // leading dot, or the origin host for a cookie without one.
    std::string domainKey() const;

    // This cookie's part of a Cookie header after a cookie of version previousVersion
    // (empty for the first, and after a Netscape cookie); an empty text when the cookie is
    // left out.
    std::string headerText(const std::string& previousVersion) const;
    // headerText("") with the value written as "*": the form error reports show.
    std::string traceText() const;

    // One line; equal descriptions of sets mean equal cookie states.
    std::string describe() const;

    // Adds a "cookie" element under the most recent element named parentName.
    void toXTag(CXTag& tree, std::string_view parentName) const;
    // Reads the cookie element that is the first element of tree.
    void fromXTag(const CXTag& tree);

    std::string name;
    std::string value;                 // without surrounding double quotes
    TCookieAttributes attributes;
    std::uint32_t state = 0;           // kCookieState... bits
    std::int32_t type = kCookieNetscape;
    std::string originHost;            // lower-case host name of the response that set it
};

// The path a cookie gets when its response gave none, from the request's path.
std::string defaultCookiePath(std::string_view requestPath, std::int32_t type);
