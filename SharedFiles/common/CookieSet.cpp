/*
 * Turns the cookies of a response into a set, merges a newer set into an older one and picks the
 * cookies that go with a request. The cookies sit in a multiset sorted by path, and a map leads
 * from a cookie's path, name and domain to its position there. Both must change together: single
 * cookies go in through insertCookie and out through erase, while a move takes over the whole
 * multiset and rebuilds the map. The order among equal paths shows in the Cookie header, in
 * describe and in the XML, so code that copies or re-inserts has to mind it.
 */
#include "CookieSet.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "Uri.h"
#include "UriUtils.h"
#include "VarloRunTime.h"
#include "XTag.h"

bool TCookieSet::PathGreater::operator()(const TCookie& a, const TCookie& b) const
{
    const std::string& left = a.attribute("path");
    const std::string& right = b.attribute("path");
    // The arguments are swapped to sort downwards, so "/shop/cart" comes before its own prefix
    // "/shop". "/Shop" and "/shop" are equal here but have different keys in keyOf, so one set can
    // hold both.
    return std::lexicographical_compare(right.begin(), right.end(), left.begin(), left.end(), [](char x, char y) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        // Compared as unsigned, bytes above 0x7F rank over ASCII whether or not char is signed.
        return static_cast<unsigned char>(lower(x)) < static_cast<unsigned char>(lower(y));
    });
}

TCookieSet::TCookieSet(const TCookiePairs& pairs, std::string_view requestPath, std::string_view requestHost,
                       std::int32_t type)
{
    fillFromList(pairs, requestPath, requestHost, type);
}

TCookieSet::TCookieSet(const TCookiePairs& pairs, const CUri& uri, std::int32_t type)
{
    fillFromList(pairs, uri.path(), uri.authority(), type);
}

TCookieSet::TCookieSet(const TCookieSet& other)
{
    assign(other);
}

TCookieSet& TCookieSet::operator=(const TCookieSet& other)
{
    if (this != &other) {
        assign(other);
    }
    return *this;
}

TCookieSet::TCookieSet(TCookieSet&& other) : m_cookies(std::move(other.m_cookies)), m_type(other.m_type)
{
    rebuildIndex();
    // The map of other still points at cookies that now belong to this set; clear drops those
    // entries.
    other.clear();
}

TCookieSet& TCookieSet::operator=(TCookieSet&& other)
{
    if (this != &other) {
        m_cookies = std::move(other.m_cookies);
        m_type = other.m_type;
        // The old map entries refer to cookies that the assignment has just replaced.
        rebuildIndex();
        other.clear();
    }
    return *this;
}

void TCookieSet::assign(const TCookieSet& other)
{
    // Without this test clear would empty the source before the loop reads it.
    if (this == &other) {
        return;
    }
    clear();
    for (const TCookie& cookie : other.m_cookies) {
        insertCookie(cookie);
    }
}

// The path comes first and the domain last, so that cookies of one path and name lie side by side
// in the map; the find by name and path relies on that. The path text is taken as it stands, case
// included.
TCookieSet::Key TCookieSet::keyOf(const TCookie& cookie)
{
    return {cookie.attribute("path"), cookie.name, cookie.domainKey()};
}

void TCookieSet::rebuildIndex()
{
    m_index.clear();
    for (auto position = m_cookies.begin(); position != m_cookies.end(); ++position) {
        m_index.emplace(keyOf(*position), position);
    }
}

void TCookieSet::clear()
{
    m_cookies.clear();
    m_index.clear();
}

void TCookieSet::fillFromList(const TCookiePairs& pairs, std::string_view requestPath, std::string_view requestHost,
                              std::int32_t type)
{
    clear();
    m_type = type;
    try {
        const std::string origin = splitCookieHost(requestHost).name;
        bool collecting = false;
        std::string name;
        std::string value;
        TCookieAttributes collected;

        // Completes the cookie collected so far. The default path has to be in place before
        // insertCookie, which refuses a cookie without one, and so has originHost, because the
        // domain in the key falls back to the host that set the cookie.
        const auto finish = [&] {
            TCookie cookie(name, value, type, collected);
            cookie.addDefaultAttribute("path", defaultCookiePath(requestPath, type));
            if (type != kCookieNetscape) {
                cookie.addDefaultAttribute("version", "1");
            }
            cookie.originHost = origin;
            if (!cookie.mayBeSetBy(origin)) {
                RuntimeError("insertCookie() refused: domain \"%s\" does not cover the responding host \"%s\":\n%s",
                             cookie.attribute("domain").c_str(), origin.c_str(), cookie.traceText().c_str());
                return;
            }
            insertCookie(cookie);
        };

        // A name that is no attribute starts a new cookie and thereby ends the one before. For (a,
        // 1), (Path, /x), (b, 2) the pair b finishes a with the path "/x", and the call after the
        // loop finishes b. Attributes ahead of the first cookie have no owner and are dropped.
        for (const auto& [pairName, pairValue] : pairs) {
            if (isCookieAttribute(pairName, kCookieAttributesAny)) {
                if (collecting) {
                    // Lower case makes "Path" and "path" one entry, in the spelling the lookups
                    // here use; a repeated attribute keeps its last value.
                    std::string lower = pairName;
                    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
                        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
                    });
                    collected[lower] = pairValue;
                }
                continue;
            }
            if (collecting) {
                finish();
            }
            collected.clear();
            name = pairName;
            value = pairValue;
            collecting = true;
        }
        if (collecting) {
            finish();
        }
    } catch (...) {
        // Cookies inserted before the exception stay in the set.
        RuntimeError("Unknown exception thrown in TCookieSet::fillFromList()");
    }
}

bool TCookieSet::insertCookie(const TCookie& cookie)
{
    if (cookie.attribute("path").empty()) {
        RuntimeError("insertCookie() failed: cookie without path attribue:\n %s", cookie.traceText().c_str());
        return false;
    }
    Key key = keyOf(cookie);
    // The first cookie with a given key stays. A caller that wants to replace it must erase it
    // beforehand, as updatedWith does.
    if (m_index.contains(key)) {
        RuntimeError("insertCookie(). Cookie already exists in set, cannot insert it:\n%s",
                     cookie.traceText().c_str());
        return false;
    }
    try {
        // Before the cookies of equal path: the one inserted last comes first.
        const auto position = m_cookies.insert(m_cookies.lower_bound(cookie), cookie);
        m_index.emplace(std::move(key), position);
    } catch (const std::exception&) {
        RuntimeError("insertCookie().  Insertion failed:\n%s", cookie.traceText().c_str());
        return false;
    }
    return true;
}

TCookieSet::const_iterator TCookieSet::find(const TCookie& cookie) const
{
    const auto found = m_index.find(keyOf(cookie));
    return found == m_index.end() ? m_cookies.end() : const_iterator(found->second);
}

TCookieSet::const_iterator TCookieSet::find(std::string_view name, std::string_view path) const
{
    // An empty domain sorts before every other, so lower_bound lands on the first entry of this
    // path and name if there is one. Otherwise it lands on a neighbour or the end, which the next
    // test rejects.
    const auto found = m_index.lower_bound(Key{std::string(path), std::string(name), std::string()});
    if (found == m_index.end() || std::get<0>(found->first) != path || std::get<1>(found->first) != name) {
        return m_cookies.end();
    }
    return found->second;
}

TCookieSet::const_iterator TCookieSet::erase(const_iterator position)
{
    // The map entry goes first, because its key is read from the cookie, which is gone after the
    // second erase. The position must therefore point at a cookie, not at the end.
    m_index.erase(keyOf(*position));
    return m_cookies.erase(position);
}

TCookieSet TCookieSet::updatedWith(const TCookieSet& newer) const
{
    TCookieSet updated(*this);
    for (const TCookie& cookie : newer.m_cookies) {
        const auto stored = updated.find(cookie);
        if (stored != updated.end()) {
            updated.erase(stored);
            if (!cookie.isExpired()) {
                updated.insertCookie(cookie);
            }
        } else if (!updated.insertCookie(cookie)) {
            RuntimeError("Failed to insert cookie into updated cookie set:\n%s", cookie.traceText().c_str());
        }
    }
    // This second copy is needed: the first one reversed the order among equal paths, and this one
    // turns it back. With stored A, B and a new C, all of one path, updated goes from B, A to C,
    // B, A, and the result is A, B, C. Returning updated itself would change the text of describe
    // and with it the identity of the state.
    return TCookieSet(updated);
}

std::string TCookieSet::cookieHeader(std::string_view path, std::string_view hostText, bool secureChannel) const
{
    std::string parts;
    std::string previousVersion;
    for (const TCookie& cookie : m_cookies) {
        // Expiry is tested for each request, since a cookie can run out while its set is stored.
        if (cookie.isExpired() || !cookie.matches(path, hostText, secureChannel)) {
            continue;
        }
        // headerText is given the version of the matching cookie before this one, which is empty
        // for the first.
        const std::string part = cookie.headerText(previousVersion);
        previousVersion = cookie.attribute("version");
        if (part.empty()) {
            continue;
        }
        if (!parts.empty()) {
            parts += "; ";
        }
        parts += part;
    }
    return parts.empty() ? std::string() : "Cookie: " + parts;
}

std::string TCookieSet::cookieHeader(const CUri& uri) const
{
    return cookieHeader(uri.path(), uri.authority(), uri.scheme() == "https");
}

std::string TCookieSet::cookieHeader(std::string_view urlText) const
{
    UriPartList parts;
    // A text that does not parse gives the same empty result as a request that no cookie goes
    // with.
    if (parseUri(urlText, parts) <= 0) {
        return {};
    }
    std::string scheme = parts[kUriScheme];
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return cookieHeader(parts[kUriPath], parts[kUriAuthority], scheme == "https");
}

bool TCookieSet::hasSecureCookieFor(const CUri& uri) const
{
    return std::any_of(m_cookies.begin(), m_cookies.end(), [&](const TCookie& cookie) {
        return (cookie.state & kCookieStateSecure) && cookie.matches(uri);
    });
}

// The text follows set order, so the same cookies in another order among equal paths describe a
// different state.
std::string TCookieSet::describe() const
{
    std::string out;
    for (const TCookie& cookie : m_cookies) {
        out += cookie.describe();
    }
    return out;
}

void TCookieSet::toXTag(CXTag& tree, std::uint32_t number, std::string_view parentName) const
{
    // The element must exist before the cookies are written, because they attach to the most
    // recent "cookie_set", which is then this one.
    tree.insertElementAt("cookie_set", "", parentName, true, {{"ID", std::to_string(number)}});
    for (const TCookie& cookie : m_cookies) {
        cookie.toXTag(tree, "cookie_set");
    }
}

std::uint32_t TCookieSet::fromXTag(const CXTag& tree)
{
    clear();
    const CXTagIterator top = tree.begin();
    if (top.atEnd()) {
        return 0;
    }
    // Read in 64 bits so that a number above 2147483647, such as 4000000000, survives the cast to
    // 32 bits; a text without digits gives 0.
    const auto number = static_cast<std::uint32_t>(std::strtoll(top->getAttribute("ID").c_str(), nullptr, 10));
    std::vector<TCookie> cookies;
    for (CXTagNode* child = top->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (child->getName() != "cookie") {
            continue;
        }
        CXTag one;
        tree.extractSubtree(CXTagIterator(child), one);
        cookies.emplace_back().fromXTag(one);
    }
    // Inserted last to first, so that cookies of equal path come back in the writer's
    // order and the set describes itself as it did when it was written.
    for (auto cookie = cookies.rbegin(); cookie != cookies.rend(); ++cookie) {
        insertCookie(*cookie);
    }
    return number;
}
