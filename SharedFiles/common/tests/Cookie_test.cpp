// One cookie: where it is sent (path, domain, secure channel), when it has expired, its
// header, description and XML forms.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cookie.h"
#include "UriFactory.h"
#include "Uri.h"
#include "XTag.h"

namespace {

// Exercises single TCookie objects with no set or store around them, mostly through tables whose
// rows carry their own expected result and appear in the failure message. The constructor takes
// name, value, type and attributes but no origin host, so makeCookie and some tests assign
// originHost afterwards; a cookie without a Domain attribute is compared with that host. The later
// tests pin exact header, description, trace and XML texts, which means a change of format shows
// up here first. No state is shared between the tests.
TCookie makeCookie(std::int32_t type, const TCookieAttributes& attributes, const std::string& origin)
{
    TCookie cookie("sid", "v", type, attributes);
    cookie.originHost = origin;
    return cookie;
}

}  // namespace

TEST(Cookie, MatchingByDomainPathAndChannel)
{
    const std::string site = "www.site.test";
    const struct {
        const char* what;
        std::int32_t type;
        TCookieAttributes attributes;
        const char* url;
        bool sent;
    } cases[] = {
        // Without Domain: the host that set it, and no other.
        {"host-only", kCookieNetscape, {{"path", "/"}}, "http://www.site.test/x", true},
        {"host-only, port and case", kCookieNetscape, {{"path", "/"}}, "http://WWW.Site.TEST:8080/x", true},
        {"host-only, parent", kCookieNetscape, {{"path", "/"}}, "http://site.test/x", false},
        {"host-only, child", kCookieNetscape, {{"path", "/"}}, "http://a.www.site.test/x", false},
        {"host-only, other host", kCookieNetscape, {{"path", "/"}}, "http://other.test/x", false},
        {"host-only, user info naming it", kCookieNetscape, {{"path", "/"}}, "http://www.site.test@evil.test/", false},
        {"host-only, behind user info", kCookieNetscape, {{"path", "/"}}, "http://evil.test:pw@www.site.test/", true},
        // With Domain: that domain and the hosts below it, at a label boundary.
        {"domain itself", kCookieNetscape, {{"path", "/"}, {"domain", "site.test"}}, "http://site.test/", true},
        {"domain, child", kCookieNetscape, {{"path", "/"}, {"domain", "site.test"}}, "http://www.site.test/", true},
        {"domain, grandchild", kCookieNetscape, {{"path", "/"}, {"domain", ".site.test"}}, "http://a.b.site.test/", true},
        {"domain, suffix without dot", kCookieNetscape, {{"path", "/"}, {"domain", "site.test"}}, "http://evilsite.test/", false},
        {"leading dot, suffix", kCookieNetscape, {{"path", "/"}, {"domain", ".site.test"}}, "http://evilsite.test/", false},
        {"domain inside host", kCookieNetscape, {{"path", "/"}, {"domain", "site.test"}}, "http://site.test.evil/", false},
        {"domain in upper case", kCookieNetscape, {{"path", "/"}, {"domain", ".SITE.test"}}, "http://www.site.TEST/", true},
        {"RFC 2109 one level below", kCookieRfc2109, {{"path", "/"}, {"domain", ".site.test"}}, "http://www.site.test/", true},
        {"RFC 2109 two levels below", kCookieRfc2109, {{"path", "/"}, {"domain", ".site.test"}}, "http://a.www.site.test/", false},
        {"IP literal", kCookieNetscape, {{"path", "/"}, {"domain", "127.0.0.1"}}, "http://127.0.0.1/", true},
        {"IP has no parents", kCookieNetscape, {{"path", "/"}, {"domain", "0.0.1"}}, "http://127.0.0.1/", false},
        // Ports listed by the cookie.
        {"port listed", kCookieRfc2965, {{"path", "/"}, {"domain", ".site.test"}, {"port", "80,8080"}}, "http://www.site.test:8080/", true},
        {"port absent", kCookieRfc2965, {{"path", "/"}, {"domain", ".site.test"}, {"port", "80,8080"}}, "http://www.site.test/", true},
        {"port not listed", kCookieRfc2965, {{"path", "/"}, {"domain", ".site.test"}, {"port", "80,8080"}}, "http://www.site.test:81/", false},
        // Paths end at a segment boundary; case does not count.
        {"path equal", kCookieNetscape, {{"path", "/foo"}}, "http://www.site.test/foo", true},
        {"path with slash", kCookieNetscape, {{"path", "/foo"}}, "http://www.site.test/foo/", true},
        {"path below", kCookieNetscape, {{"path", "/foo"}}, "http://www.site.test/foo/bar", true},
        {"path other case", kCookieNetscape, {{"path", "/foo"}}, "http://www.site.test/FOO/bar", true},
        {"path longer segment", kCookieNetscape, {{"path", "/foo"}}, "http://www.site.test/foobar", false},
        {"path above", kCookieNetscape, {{"path", "/foo"}}, "http://www.site.test/", false},
        {"folder path", kCookieNetscape, {{"path", "/foo/"}}, "http://www.site.test/foo/bar", true},
        {"folder path, folder without slash", kCookieNetscape, {{"path", "/foo/"}}, "http://www.site.test/foo", false},
        {"root path", kCookieNetscape, {{"path", "/"}}, "http://www.site.test/any/where.htm", true},
        // Secure cookies only over https.
        {"secure over https", kCookieNetscape, {{"path", "/"}, {"secure", ""}}, "https://www.site.test/", true},
        {"secure over http", kCookieNetscape, {{"path", "/"}, {"secure", ""}}, "http://www.site.test/", false},
        {"plain over https", kCookieNetscape, {{"path", "/"}}, "https://www.site.test/", true},
    };
    for (const auto& row : cases) {
        const TCookie cookie = makeCookie(row.type, row.attributes, site);
        const auto uri = createURIObject(std::string(row.url));
        // The URI is dereferenced below, so a URL that cannot be parsed must end the test here.
        ASSERT_NE(uri, nullptr) << row.what;
        EXPECT_EQ(cookie.matches(std::string_view(row.url)), row.sent) << row.what << " (URL text)";
        EXPECT_EQ(cookie.matches(*uri), row.sent) << row.what << " (URI)";
        // The three overloads have to agree on each row. This one gets the channel as a flag and
        // the port only inside the authority: the rows for 8080 and 81 share cookie and path, so
        // the port in that text alone decides between them.
        EXPECT_EQ(cookie.matches(uri->path(), uri->authority(), uri->scheme() == "https"), row.sent) << row.what;
    }
}

TEST(Cookie, NoHostOrNoOriginMatchesNothing)
{
    // Missing information means no match. An empty request host, a cookie with neither Domain nor
    // origin host, and a text that yields no host all give false; an empty origin must not act as
    // a wildcard.
    EXPECT_FALSE(makeCookie(kCookieNetscape, {{"path", "/"}}, "h.test").matches("/", "", false));
    EXPECT_FALSE(makeCookie(kCookieNetscape, {{"path", "/"}}, "").matches("/", "h.test", false));
    EXPECT_FALSE(makeCookie(kCookieNetscape, {{"path", "/"}}, "h.test").matches("not a url"));
}

TEST(Cookie, WhoMaySetADomain)
{
    const struct {
        const char* domain;
        const char* host;
        bool allowed;
    } cases[] = {
        {"", "www.site.test", true},
        {"www.site.test", "www.site.test", true},
        {".site.test", "www.site.test", true},
        {"site.test", "a.b.site.test", true},
        {"SITE.test", "www.site.test", true},
        {"evil.test", "www.site.test", false},
        {"other.site.test", "www.site.test", false},
        {"a.www.site.test", "www.site.test", false},
        {"evilsite.test", "site.test", false},
        {"test", "site.test", false},
        {".test", "site.test", false},
        {"localhost", "localhost", true},
        {"0.0.1", "127.0.0.1", false},
    };
    for (const auto& row : cases) {
        TCookieAttributes attributes{{"path", "/"}};
        // An empty table entry stands for a cookie with no Domain attribute at all, not for one
        // whose Domain is empty.
        if (*row.domain) {
            attributes["domain"] = row.domain;
        }
        EXPECT_EQ(TCookie("a", "1", kCookieNetscape, attributes).mayBeSetBy(row.host), row.allowed)
            << row.domain << " from " << row.host;
    }
}

TEST(Cookie, ConstructionSetsTheStateBits)
{
    EXPECT_EQ(TCookie("a", "1", 0, {{"secure", ""}}).state, kCookieStateSecure | kCookieStateDiscard);
    // An expires date gives the cookie a lifetime, so the discard bit stays off; the cookie above
    // has none and gets the bit.
    EXPECT_EQ(TCookie("a", "1", 0, {{"expires", "Wed, 01 Jan 2099 00:00:00 GMT"}}).state, 0u);
    // An explicit discard attribute sets the bit even beside a max-age.
    EXPECT_EQ(TCookie("a", "1", 1, {{"max-age", "5"}, {"discard", ""}}).state, kCookieStateDiscard);
    // Without an attributes argument the state stays 0: the discard bit is not set here, although
    // no lifetime was given.
    EXPECT_EQ(TCookie("a", "1", 1).state, 0u);

    TCookie cookie("a", "1", 2, {{"path", "/"}});
    // The result tells whether the default was added. An attribute already present wins, so path
    // stays "/" and defaults can be filled in after parsing without overwriting what the response
    // said.
    EXPECT_FALSE(cookie.addDefaultAttribute("path", "/x"));
    EXPECT_TRUE(cookie.addDefaultAttribute("version", "1"));
    EXPECT_EQ(cookie.attribute("path"), "/");
    // A missing attribute reads as an empty string, just like a present one without a value, such
    // as secure. Code that must tell the two apart has to look in attributes itself.
    EXPECT_EQ(cookie.attribute("missing"), "");
    cookie.clear();
    EXPECT_TRUE(cookie.name.empty() && cookie.attributes.empty());
    EXPECT_EQ(cookie.state, 0u);
    // clear() resets the type as well, here from 2 to 0, so a cleared cookie counts as a Netscape
    // one.
    EXPECT_EQ(cookie.type, 0);
}

TEST(Cookie, AttributeLists)
{
    // Names are compared without regard to case, and the answer depends on the list: max-age is
    // unknown to the Netscape list, port to RFC 2109 and expires to RFC 2965.
    EXPECT_TRUE(isCookieAttribute("Expires", kCookieAttributesNetscape));
    EXPECT_FALSE(isCookieAttribute("max-age", kCookieAttributesNetscape));
    EXPECT_TRUE(isCookieAttribute("MAX-AGE", kCookieAttributesRfc2109));
    EXPECT_FALSE(isCookieAttribute("port", kCookieAttributesRfc2109));
    EXPECT_TRUE(isCookieAttribute("CommentURL", kCookieAttributesRfc2965));
    EXPECT_FALSE(isCookieAttribute("expires", kCookieAttributesRfc2965));
    EXPECT_TRUE(isCookieAttribute("port", kCookieAttributesAny));
    EXPECT_FALSE(isCookieAttribute("sid", kCookieAttributesAny));
    // With 4 as the list not even path is an attribute, so the lookup does not fall back to
    // kCookieAttributesAny.
    EXPECT_FALSE(isCookieAttribute("path", 4));
}

TEST(Cookie, Expiry)
{
    // The type decides which attribute counts: expires for Netscape, max-age for the RFC types,
    // and the other one is ignored. The first three rows use the three date forms known from HTTP.
    // Only the exact text "0" makes max-age expire a cookie; "00" and "-1" do not, so the value is
    // not compared as a number.
    const struct {
        std::int32_t type;
        const char* name;
        const char* value;
        bool expired;
    } cases[] = {
        {kCookieNetscape, "expires", "Thu, 01 Jan 1970 00:00:01 GMT", true},
        {kCookieNetscape, "expires", "Sunday, 06-Nov-94 08:49:37 GMT", true},
        {kCookieNetscape, "expires", "Sun Nov  6 08:49:37 1994", true},
        {kCookieNetscape, "expires", "when pigs fly", false},  // unreadable
        {kCookieNetscape, "expires", "Wed, 01 Jan 2098 00:00:00 GMT", false},
        {kCookieNetscape, "expires", "", false},
        {kCookieNetscape, "max-age", "0", false},  // only the date ends a Netscape cookie
        {kCookieRfc2109, "max-age", "0", true},
        {kCookieRfc2965, "max-age", "0", true},
        {kCookieRfc2109, "max-age", "00", false},
        {kCookieRfc2109, "max-age", "-1", false},
        {kCookieRfc2109, "expires", "Thu, 01 Jan 1970 00:00:01 GMT", false},
    };
    for (const auto& row : cases) {
        // Readable dates are judged against the current time. The rows use 1970, 1994 and 2098,
        // far enough away for the result to hold on an ordinary clock.
        EXPECT_EQ(TCookie("a", "1", row.type, {{row.name, row.value}}).isExpired(), row.expired)
            << row.type << " " << row.name << "=" << row.value;
    }
}

TEST(Cookie, DefaultPaths)
{
    // A last segment with a dot counts as a file and is dropped, then a trailing slash goes too:
    // "/dir/page.htm" and "/dir/" both become "/dir". In "/a.b/c" the dot is in an earlier
    // segment, so nothing is cut. RFC 2965 appends a slash to that result, which turns the empty
    // path of "/" back into "/", but an empty request path stays empty for all types.
    const struct {
        const char* requestPath;
        const char* netscape;
        const char* rfc2965;
    } cases[] = {
        {"/dir/page.htm", "/dir", "/dir/"}, {"/dir/", "/dir", "/dir/"}, {"/dir", "/dir", "/dir/"},
        {"/a.b/c", "/a.b/c", "/a.b/c/"},    {"/", "", "/"},              {"", "", ""},
        {"page.htm", "page.htm", "page.htm/"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(defaultCookiePath(row.requestPath, kCookieNetscape), row.netscape) << row.requestPath;
        EXPECT_EQ(defaultCookiePath(row.requestPath, kCookieRfc2109), row.netscape) << row.requestPath;
        EXPECT_EQ(defaultCookiePath(row.requestPath, kCookieRfc2965), row.rfc2965) << row.requestPath;
    }
}

TEST(Cookie, HeaderTextsAndDescriptions)
{
    TCookie netscape("a", "1", kCookieNetscape, {{"path", "/"}, {"secure", ""}});
    netscape.originHost = "h.test";
    EXPECT_EQ(netscape.headerText(""), "a=1");
    EXPECT_EQ(netscape.headerText("1"), "");  // after an RFC cookie it is left out
    // The store shares one state among sets with equal descriptions, so this text works as an
    // identity and not just as a display form. The origin host is part of it, because equal
    // host-only cookies from two hosts are sent to different places.
    EXPECT_EQ(netscape.describe(), "Netscape; a=1; path=/; secure; @h.test; \n");

    TCookie rfc("b", "2", kCookieRfc2109, {{"path", "/dir"}, {"domain", ".h.test"}, {"version", "1"}});
    // The argument is the version already announced in the header being built. $Version is written
    // only when the cookie's own version differs from it: "" and "2" bring it out, "1" suppresses
    // it.
    EXPECT_EQ(rfc.headerText(""), "$Version=\"1\"; b=\"2\"; $Path=\"/dir\"; $Domain=\".h.test\"");
    EXPECT_EQ(rfc.headerText("1"), "b=\"2\"; $Path=\"/dir\"; $Domain=\".h.test\"");
    EXPECT_EQ(rfc.headerText("2"), "$Version=\"1\"; b=\"2\"; $Path=\"/dir\"; $Domain=\".h.test\"");
    // Attributes come out in name order, domain before path, although path was given first; the
    // order in which a server lists them therefore does not affect the description. Without an
    // origin host the "@" part is missing.
    EXPECT_EQ(rfc.describe(), "RFC2109; b=\"2\"; domain=\".h.test\"; path=\"/dir\"; version=\"1\"; \n");
    // The trace text has the form of headerText("") with the value replaced by a star; the quotes
    // of the RFC form remain.
    EXPECT_EQ(rfc.traceText(), "$Version=\"1\"; b=\"*\"; $Path=\"/dir\"; $Domain=\".h.test\"");
    EXPECT_EQ(netscape.traceText(), "a=*");

    TCookie noVersion("c", "3", kCookieRfc2965, {});
    // $Version comes from the version attribute and not from the type, so an RFC 2965 cookie
    // without that attribute announces none.
    EXPECT_EQ(noVersion.headerText(""), "c=\"3\"");
    EXPECT_EQ(noVersion.describe(), "RFC2965; c=\"3\"; \n");
}

TEST(Cookie, XmlForm)
{
    // The value holds an ampersand and quotes so that escaping is tested in both directions.
    TCookie cookie("b", "x & \"y\"", kCookieRfc2109, {{"path", "/dir"}, {"version", "1"}});
    cookie.originHost = "h.test";
    CXTag tree;
    cookie.toXTag(tree, "");
    std::string text;
    tree.toText(text, false);
    // Name, value and state must be the first three children, because the reader takes them by
    // position; the attributes follow as elements of their own. State 2 is the discard bit alone:
    // the cookie has neither a lifetime nor secure.
    EXPECT_NE(text.find("<cookie type=\"1\" host=\"h.test\"><name>b</name><value>x &amp; &quot;y&quot;</value>"
                        "<state>2</state><path>/dir</path><version>1</version></cookie>"),
              std::string::npos)
        << text;

    CXTag parsed;
    ASSERT_TRUE(parsed.parse(text));
    TCookie read;
    read.fromXTag(parsed);
    EXPECT_EQ(read.describe(), cookie.describe());
    // The description does not show the state bits, so they need a comparison of their own.
    EXPECT_EQ(read.state, cookie.state);

    // Positions, not names, give name, value and state; later attributes replace earlier.
    ASSERT_TRUE(parsed.parse("<cookie type=\"0\"><n>a</n><v>1</v><s>7</s><path>/x</path><path>/y</path></cookie>"));
    // The object still holds the cookie read above. Reading replaces it completely: the version
    // attribute and the origin host "h.test" must not survive into the new one.
    read.fromXTag(parsed);
    EXPECT_EQ(read.name, "a");
    EXPECT_EQ(read.value, "1");
    // The state is taken from the document and not derived from the attributes, since this cookie
    // has no secure attribute. Only the two low bits are kept: 7 is binary 111 and becomes 011,
    // which is 3.
    EXPECT_EQ(read.state, 3u);
    EXPECT_EQ(read.attributes, (TCookieAttributes{{"path", "/y"}}));
    EXPECT_EQ(read.originHost, "");

    // Only cookie attribute names are attributes: an element named otherwise (a nested
    // "cookie", one without a name) is skipped, so that the cookie writes back as it read.
    ASSERT_TRUE(parsed.parse("<cookie type=\"0\"><n>a</n><v>1</v><s>0</s><cookie>x</cookie><Domain>.h.test</Domain>"
                             "<path>/p<x>y</x></path></cookie>"));
    read.fromXTag(parsed);
    // Attribute names are stored in lower case, so "Domain" becomes "domain". A path element with
    // a child element yields an empty value, not "/p", but the attribute itself remains.
    EXPECT_EQ(read.attributes, (TCookieAttributes{{"domain", ".h.test"}, {"path", ""}}));
    CXTag written;
    read.toXTag(written, "");
    // A fresh object takes the second reading, so that nothing left over from the first can make
    // the descriptions agree.
    TCookie again;
    again.fromXTag(written);
    EXPECT_EQ(again.describe(), read.describe());
}
