// Cookie states: building from a response's pairs, inserting, updating with a newer
// response, the Cookie header of a request and the XML form.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CookieSet.h"
#include "UriFactory.h"
#include "Uri.h"
#include "XTag.h"

namespace {

const char* const kHost = "www.site.test";

std::vector<std::string> namesInOrder(const TCookieSet& set)
{
    std::vector<std::string> names;
    for (const TCookie& cookie : set) {
        names.push_back(cookie.name + "@" + cookie.attribute("path"));
    }
    return names;
}

}  // namespace

TEST(CookieSet, BuildsCookiesFromPairs)
{
    const TCookieSet set({{"a", "1"}, {"path", "/"}, {"b", "2"}, {"Secure", ""}}, "/dir/page.htm", kHost,
                         kCookieNetscape);
    ASSERT_EQ(namesInOrder(set), (std::vector<std::string>{"b@/dir", "a@/"}));
    const TCookie& b = *set.begin();
    EXPECT_EQ(b.attributes, (TCookieAttributes{{"path", "/dir"}, {"secure", ""}}));
    EXPECT_EQ(b.state, kCookieStateSecure | kCookieStateDiscard);
    EXPECT_EQ(b.originHost, kHost);
    EXPECT_EQ(set.find("a", "/")->state, kCookieStateDiscard);
    EXPECT_EQ(set.type(), kCookieNetscape);

    // An attribute before the first name belongs to no cookie.
    const TCookieSet leading({{"path", "/x"}, {"a", "1"}}, "/dir/page.htm", kHost, kCookieNetscape);
    EXPECT_EQ(namesInOrder(leading), (std::vector<std::string>{"a@/dir"}));

    // RFC cookies get version 1 when they have none; an empty path stays empty (refused).
    const TCookieSet rfc({{"a", "1"}, {"b", "2"}, {"version", "2"}, {"c", "3"}, {"path", ""}}, "/dir/page.htm",
                         kHost, kCookieRfc2109);
    EXPECT_EQ(rfc.find("a", "/dir")->attribute("version"), "1");
    EXPECT_EQ(rfc.find("b", "/dir")->attribute("version"), "2");
    const TCookieSet netscape({{"a", "1"}}, "/dir/page.htm", kHost, kCookieNetscape);
    EXPECT_FALSE(netscape.begin()->attributes.contains("version"));
    EXPECT_EQ(rfc.size(), 2u);
}

TEST(CookieSet, DefaultPathOfTheRootRequest)
{
    // The Netscape default path of "/" is empty, so such a cookie is refused; RFC 2965
    // gives it "/".
    EXPECT_TRUE(TCookieSet({{"a", "1"}}, "/", kHost, kCookieNetscape).empty());
    const TCookieSet rfc2965({{"a", "1"}}, "/", kHost, kCookieRfc2965);
    ASSERT_EQ(rfc2965.size(), 1u);
    EXPECT_EQ(rfc2965.begin()->attribute("path"), "/");
}

TEST(CookieSet, RefusesDomainsTheRespondingHostIsNotIn)
{
    const TCookieSet set({{"foreign", "1"}, {"domain", "evil.test"},
                          {"parent", "1"}, {"domain", ".site.test"},
                          {"self", "1"}, {"domain", "www.site.test"},
                          {"sibling", "1"}, {"domain", "other.site.test"},
                          {"toplevel", "1"}, {"domain", "test"},
                          {"lookalike", "1"}, {"domain", "ite.test"},
                          {"plain", "1"}},
                         "/x/page.htm", kHost, kCookieNetscape);
    std::vector<std::string> names;
    for (const TCookie& cookie : set) {
        names.push_back(cookie.name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"parent", "plain", "self"}));
}

TEST(CookieSet, InsertAndFind)
{
    TCookieSet set;
    EXPECT_TRUE(set.insertCookie(TCookie("a", "1", 0, {{"path", "/"}})));
    EXPECT_FALSE(set.insertCookie(TCookie("a", "2", 0, {{"path", "/"}})));  // same path and name
    EXPECT_FALSE(set.insertCookie(TCookie("b", "1", 0, {})));                // no path
    EXPECT_TRUE(set.insertCookie(TCookie("a", "3", 0, {{"path", "/x"}})));
    // Another domain is another cookie.
    EXPECT_TRUE(set.insertCookie(TCookie("a", "4", 0, {{"path", "/"}, {"domain", "site.test"}})));
    EXPECT_EQ(set.size(), 3u);
    EXPECT_EQ(set.find(TCookie("a", "", 0, {{"path", "/"}}))->value, "1");
    EXPECT_EQ(set.find("a", "/x")->value, "3");
    EXPECT_EQ(set.find("a", "/y"), set.end());

    auto next = set.erase(set.find("a", "/x"));
    EXPECT_EQ(next, set.begin());
    EXPECT_EQ(set.find("a", "/x"), set.end());
    EXPECT_TRUE(set.insertCookie(TCookie("a", "5", 0, {{"path", "/x"}})));
    set.clear();
    EXPECT_TRUE(set.empty());
    EXPECT_TRUE(set.insertCookie(TCookie("a", "1", 0, {{"path", "/"}})));
}

TEST(CookieSet, OrderByPathAndCopies)
{
    TCookieSet set;
    for (const char* name : {"a", "b", "c"}) {
        set.insertCookie(TCookie(name, "1", 0, {{"path", "/"}}));
    }
    set.insertCookie(TCookie("d", "1", 0, {{"path", "/Dir"}}));
    set.insertCookie(TCookie("e", "1", 0, {{"path", "/dir/sub"}}));
    // Longer paths first (case does not count); the last inserted first among equal paths.
    EXPECT_EQ(namesInOrder(set), (std::vector<std::string>{"e@/dir/sub", "d@/Dir", "c@/", "b@/", "a@/"}));
    // A copy re-inserts in set order, so equal paths come out reversed.
    const TCookieSet copy(set);
    EXPECT_EQ(namesInOrder(copy), (std::vector<std::string>{"e@/dir/sub", "d@/Dir", "a@/", "b@/", "c@/"}));
    TCookieSet assigned;
    assigned.assign(copy);
    EXPECT_EQ(assigned.describe(), set.describe());
    // A move keeps the order.
    TCookieSet moved(std::move(assigned));
    EXPECT_EQ(moved.describe(), set.describe());
    EXPECT_NE(moved.find("b", "/"), moved.end());
}

TEST(CookieSet, UpdatedWithANewerResponse)
{
    const TCookieSet older({{"a", "1"}, {"path", "/"}, {"b", "1"}, {"path", "/"}}, "/", kHost, kCookieNetscape);

    const TCookieSet replaced = older.updatedWith(TCookieSet({{"a", "2"}, {"path", "/"}}, "/", kHost, kCookieNetscape));
    EXPECT_EQ(replaced.find("a", "/")->value, "2");
    EXPECT_EQ(replaced.find("b", "/")->value, "1");
    EXPECT_EQ(older.find("a", "/")->value, "1");  // the older state stays as it was

    const TCookieSet rfcOlder({{"a", "1"}, {"version", "1"}, {"path", "/"}}, "/", kHost, kCookieRfc2109);
    const TCookieSet removed =
        rfcOlder.updatedWith(TCookieSet({{"a", "2"}, {"version", "1"}, {"path", "/"}, {"max-age", "0"}}, "/", kHost,
                                        kCookieRfc2109));
    EXPECT_TRUE(removed.empty());

    // An expired cookie that replaces nothing is kept but never sent.
    const TCookieSet kept = older.updatedWith(
        TCookieSet({{"c", "1"}, {"path", "/"}, {"expires", "Thu, 01 Jan 1970 00:00:01 GMT"}}, "/", kHost,
                   kCookieNetscape));
    EXPECT_NE(kept.find("c", "/"), kept.end());
    EXPECT_EQ(kept.cookieHeader("/", kHost, false).find("c="), std::string::npos);
}

TEST(CookieSet, CookieHeader)
{
    const auto cookie = [](const char* name, const char* value, std::int32_t type, const TCookieAttributes& attributes) {
        TCookie made(name, value, type, attributes);
        made.originHost = kHost;
        return made;
    };
    // Set order: z (/zzz), b (/dir), then the "/" cookies last inserted first: odd, old, s, a.
    TCookieSet set;
    set.insertCookie(cookie("a", "1", kCookieNetscape, {{"path", "/"}}));
    set.insertCookie(cookie("b", "2", kCookieRfc2109, {{"path", "/dir"}, {"version", "1"}}));
    set.insertCookie(cookie("s", "3", kCookieNetscape, {{"path", "/"}, {"secure", ""}}));
    set.insertCookie(cookie("z", "4", kCookieNetscape, {{"path", "/zzz"}}));
    set.insertCookie(cookie("old", "5", kCookieNetscape, {{"path", "/"}, {"expires", "Sun, 06 Nov 1994 08:49:37 GMT"}}));
    set.insertCookie(cookie("odd", "6", kCookieNetscape, {{"path", "/"}, {"expires", "someday"}}));

    const struct {
        const char* path;
        bool secure;
        const char* header;
    } cases[] = {
        // odd follows the RFC cookie b and is left out; a follows odd and is sent.
        {"/dir/x.htm", false, "Cookie: $Version=\"1\"; b=\"2\"; $Path=\"/dir\"; a=1"},
        {"/other", false, "Cookie: odd=6; a=1"},
        {"/other", true, "Cookie: odd=6; s=3; a=1"},
        {"/zzz", false, "Cookie: z=4; odd=6; a=1"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(set.cookieHeader(row.path, kHost, row.secure), row.header) << row.path;
    }
    // Nothing goes with the request: no header at all.
    EXPECT_EQ(set.cookieHeader("/x", "other.test", true), "");
    EXPECT_EQ(TCookieSet().cookieHeader("/x", kHost, false), "");

    // A Netscape cookie right after an RFC one adds nothing, not even a separator.
    TCookieSet mixed;
    mixed.insertCookie(cookie("a", "1", kCookieNetscape, {{"path", "/"}}));
    mixed.insertCookie(cookie("b", "2", kCookieRfc2109, {{"path", "/dir"}, {"version", "1"}}));
    EXPECT_EQ(mixed.cookieHeader("/dir/x.htm", kHost, false), "Cookie: $Version=\"1\"; b=\"2\"; $Path=\"/dir\"");

    const auto https = createURIObject(std::string("https://www.site.test/other"));
    const auto http = createURIObject(std::string("http://www.site.test/other"));
    EXPECT_EQ(set.cookieHeader(*https), "Cookie: odd=6; s=3; a=1");
    EXPECT_EQ(set.cookieHeader(std::string_view("http://www.site.test/other")), "Cookie: odd=6; a=1");
    EXPECT_TRUE(set.hasSecureCookieFor(*https));
    EXPECT_FALSE(set.hasSecureCookieFor(*http));
}

TEST(CookieSet, XmlFormKeepsNumberAndOrder)
{
    const TCookieSet set({{"a", "1"}, {"path", "/"}, {"b", "2"}, {"path", "/"}, {"c", "3"}, {"path", "/d"}},
                         "/", kHost, kCookieNetscape);
    CXTag tree;
    set.toXTag(tree, 4000000000u, "");
    std::string text;
    tree.toText(text, false);
    EXPECT_NE(text.find("<cookie_set ID=\"4000000000\"><cookie type=\"0\" host=\"www.site.test\"><name>c</name>"),
              std::string::npos)
        << text;

    CXTag parsed;
    ASSERT_TRUE(parsed.parse(text));
    TCookieSet read;
    EXPECT_EQ(read.fromXTag(parsed), 4000000000u);
    EXPECT_EQ(read.describe(), set.describe());

    ASSERT_TRUE(parsed.parse("<cookie_set><cookie type=\"0\"><name>a</name><value/><state/><path>/</path></cookie>"
                             "</cookie_set>"));
    EXPECT_EQ(read.fromXTag(parsed), 0u);
    EXPECT_EQ(read.size(), 1u);
}
