#pragma once

// One cookie state: the cookies in force for the requests made in it. A set is built from
// the (name, value) pairs of one response's Set-Cookie headers, merged into an older state
// with updatedWith, and gives the Cookie header of a request. Cookies are ordered by path,
// compared without regard to case, longest (greatest) first; among equal paths the cookie
// inserted last comes first, so every copy, which re-inserts in set order, reverses the
// order among equal paths. Within a set a cookie is identified by its path text, its name
// and its domain (the Domain attribute, or the host that set it).
//
// A set is not guarded; the sets of the cookie manager are never changed once registered,
// so several threads may read one at a time.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "Cookie.h"

class CUri;
class CXTag;

// (name, value) pairs in header order, all headers of one response together.
using TCookiePairs = std::vector<std::pair<std::string, std::string>>;

class TCookieSet {
    struct PathGreater {
        bool operator()(const TCookie& a, const TCookie& b) const;
    };
    using Collection = std::multiset<TCookie, PathGreater>;

public:
    using const_iterator = Collection::const_iterator;

    TCookieSet() = default;
    // An empty set filled by fillFromList; the URI form takes the URI's path and authority.
    TCookieSet(const TCookiePairs& pairs, std::string_view requestPath, std::string_view requestHost,
               std::int32_t type);
    TCookieSet(const TCookiePairs& pairs, const CUri& uri, std::int32_t type);
    // Copies re-insert the other set's cookies in its order (see above).
    TCookieSet(const TCookieSet& other);
    TCookieSet& operator=(const TCookieSet& other);
    // Moves keep the order.
    TCookieSet(TCookieSet&& other);
    TCookieSet& operator=(TCookieSet&& other);
    ~TCookieSet() = default;

    void assign(const TCookieSet& other);

    // Replaces the content with the cookies of a response's pairs: an attribute name
    // belongs to the cookie named before it, a missing path becomes the default path of
    // the request path, RFC cookies get version "1" when they lack one. Each cookie records
    // the responding host; a cookie whose Domain attribute does not cover that host is
    // refused.
    void fillFromList(const TCookiePairs& pairs, std::string_view requestPath, std::string_view requestHost,
                      std::int32_t type);
    // Adds a copy; false (reported) for a cookie without path or one already present.
    bool insertCookie(const TCookie& cookie);
    // The stored cookie with the same path text, name and domain; or the end.
    const_iterator find(const TCookie& cookie) const;
    // The first stored cookie of that name and exact path text; or the end.
    const_iterator find(std::string_view name, std::string_view path) const;
    // Removes the cookie; returns the following position.
    const_iterator erase(const_iterator position);

    // A new set: this state with the cookies of a newer response put in (an expired newer
    // cookie removes the stored one). This set is not changed.
    TCookieSet updatedWith(const TCookieSet& newer) const;

    // The "Cookie: " header line for a request; an empty text when no cookie goes with it.
    std::string cookieHeader(std::string_view path, std::string_view hostText, bool secureChannel) const;
    std::string cookieHeader(const CUri& uri) const;
    std::string cookieHeader(std::string_view urlText) const;
    // True when a secure cookie of the set goes with a request for the URI (only an https
    // request can have one).
    bool hasSecureCookieFor(const CUri& uri) const;

    // TCookie::describe of every cookie in set order: the identity of the state.
    std::string describe() const;

    // A "cookie_set" element with the attribute "ID" under the most recent element named
    // parentName, holding the cookies in set order.
    void toXTag(CXTag& tree, std::uint32_t number, std::string_view parentName) const;
    // Reads the cookie_set element that is the first element of tree, keeping the writer's
    // order; returns its number (0 when "ID" is missing or no number).
    std::uint32_t fromXTag(const CXTag& tree);

    void clear();

    const_iterator begin() const { return m_cookies.begin(); }
    const_iterator end() const { return m_cookies.end(); }
    std::size_t size() const { return m_cookies.size(); }
    bool empty() const { return m_cookies.empty(); }
    // The type the set was last built for (0 for a new set).
    std::int32_t type() const { return m_type; }

private:
    // Path text, name, domain.
    using Key = std::tuple<std::string, std::string, std::string>;
    static Key keyOf(const TCookie& cookie);
    void rebuildIndex();

    Collection m_cookies;
    std::map<Key, Collection::iterator> m_index;
    std::int32_t m_type = kCookieNetscape;
};
