/*
 * Checks the two texts that a link on a page leads to: the full address it resolves to, and the
 * normalized key made from that address. resolveAndKey runs the chain of clean-up, resolution and
 * object creation, and tables of expected texts are fed through it, first for http pages and then
 * for a site on the local disk. The flags test calls the resolver directly, because the chain
 * drops its return value. The last test mostly compares keys with one another instead of with
 * written texts. The fixture keeps session identifier rules in force around each test, and several
 * expected keys depend on them.
 */
#include <gtest/gtest.h>

#include "SessionIdRules.h"
#include "TestEnvironment.h"
#include "UriFactory.h"
#include "UriUtils.h"

#include <cctype>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// A link as the element code handles it: cleaned, resolved against its page, made into an
// object with the resolved text as its full text.
struct Resolved {
    // Keeps the letter case and escapes such as "%41" as the link wrote them, which the key does
    // not: "%41%42.html" still ends in "%41%42.html" here but in "AB.html" in the key.
    std::string text;
    std::string key;  // empty when no object is made
};

// Takes the link by value because the clean-up edits it in place. The order of the steps matters,
// as the clean-up can bring out characters that the resolver has to see: "sub%5Cpage.html" first
// becomes "sub\page.html", and the resolver then turns the backslash into a slash, giving
// ".../docs/guide/sub/page.html". The root stays empty for http pages; the local-site test passes
// its own folder.
Resolved resolveAndKey(const std::string& base, std::string link, bool lowerCase, const std::string& root = {})
{
    // An empty link skips the clean-up but not the resolver, which answers with the address of the
    // page itself.
    if (!link.empty()) {
        // Character references have to be decoded before the resolver looks for "#".
        // "&#100;ir/x.html" becomes "dir/x.html" here; left alone, its "#" would read as the start
        // of a fragment.
        cleanupUri(link);
    }
    Resolved out;
    uriUtils::resolveRelativePath(base, link, out.text, root);
    // Object creation can yield nothing: "javascript:void(0)" resolves to itself as an absolute
    // link, but no object comes back, so the key stays empty, and its row expects just that.
    if (const auto uri = createURIObject(link, out.text, lowerCase)) {
        out.key = uri->normalized();
    }
    return out;
}

// The texts are literals fixed at compile time. The local-site test, whose folder is known only at
// run time, therefore writes marks in them and expands those just before use.
struct Row {
    const char* base;
    const char* link;
    // Lowers the path of the key but not its query: "Page.htm?Q=A" gives "page.htm?Q=A". Escapes
    // are decoded as well as lowered, so "%41%42.html" ends as "ab.html", while an escape that
    // stays in the key has upper-case digits even then: "a%2fb.html" gives "a%2Fb.html". Scheme
    // and host are lowered whatever this flag says.
    bool lowerCase;
    // Dot segments are gone from this text, also when they were written as escapes:
    // "%2e%2e/secret.html" on the guide page climbs from /docs/guide/ to /docs/secret.html. The
    // fragment, a default port and the order of the query parameters stay as written.
    const char* resolved;
    // The fragment is dropped, and so is a port that is the default of its own scheme: https loses
    // 443, but http keeps it. Parameters are ordered by name after decoding, so "b=2&%61=1" gives
    // "a=1&b=2". Escapes stay where decoding would change the meaning: "a%252Fb" is kept, since
    // decoding "%25" would leave "a%2Fb", the key text of a different link. A bare percent sign is
    // escaped for the same reason, "100%.html" giving "100%25.html".
    const char* key;
};

// Lies two folders deep, so "../../about.html" just reaches the root of the host.
// "../../../../up.html" has two steps too many; these are dropped and the result is "/up.html".
constexpr const char* kGuide = "http://www.example.com/docs/guide/index.html";
// Has both a parameter and a query in order to show what a link replaces. "g?y" replaces the whole
// last segment and gives "/b/c/g?y", "?y" keeps "d;p" and replaces only the query, and "#s" keeps
// "d;p?q" and adds the fragment.
constexpr const char* kRfc = "http://a/b/c/d;p?q";

// Links as pages write them, with the address a browser would request and the key the site
// map files it under.
const Row kHttpRows[] = {
    // Relative paths and dot segments.
    {kGuide, "intro.html", false, "http://www.example.com/docs/guide/intro.html", "http://www.example.com/docs/guide/intro.html"},
    {kGuide, "./intro.html", false, "http://www.example.com/docs/guide/intro.html", "http://www.example.com/docs/guide/intro.html"},
    {kGuide, "../api/ref.html", false, "http://www.example.com/docs/api/ref.html", "http://www.example.com/docs/api/ref.html"},
    {kGuide, "../../about.html", false, "http://www.example.com/about.html", "http://www.example.com/about.html"},
    {kGuide, "../../../../up.html", false, "http://www.example.com/up.html", "http://www.example.com/up.html"},
    {kGuide, "/contact.html", false, "http://www.example.com/contact.html", "http://www.example.com/contact.html"},
    {kGuide, "/a/./b/../c.html", false, "http://www.example.com/a/c.html", "http://www.example.com/a/c.html"},
    {kGuide, "./", false, "http://www.example.com/docs/guide/", "http://www.example.com/docs/guide/"},
    {kGuide, "../", false, "http://www.example.com/docs/", "http://www.example.com/docs/"},
    {kGuide, ".", false, "http://www.example.com/docs/guide/", "http://www.example.com/docs/guide/"},
    {kGuide, "..", false, "http://www.example.com/docs/", "http://www.example.com/docs/"},
    {"http://www.example.com/a/dir/", "dir/x.htm", false, "http://www.example.com/a/dir/dir/x.htm", "http://www.example.com/a/dir/dir/x.htm"},
    {"http://www.example.com/a/dir/", "x.htm", false, "http://www.example.com/a/dir/x.htm", "http://www.example.com/a/dir/x.htm"},
    {"http://www.example.com/blog/first-post", "second-post", false, "http://www.example.com/blog/second-post", "http://www.example.com/blog/second-post"},
    {"http://h.example", "page.htm", false, "http://h.example/page.htm", "http://h.example/page.htm"},
    {"http://h.example/", "../x.htm", false, "http://h.example/x.htm", "http://h.example/x.htm"},
    {"http://h.example/a/b/c/d.html", "../../../../../x", false, "http://h.example/x", "http://h.example/x"},
    {"http://h.example/app/list.php?page=1", "detail.php?id=3", false, "http://h.example/app/detail.php?id=3", "http://h.example/app/detail.php?id=3"},
    {"http://h.example/a.html#x", "b.html", false, "http://h.example/b.html", "http://h.example/b.html"},
    // The examples of RFC 3986 section 5.4.
    {kRfc, "g;x?y#s", false, "http://a/b/c/g;x?y#s", "http://a/b/c/g;x?y"},
    {kRfc, "g?y/./x", false, "http://a/b/c/g?y/./x", "http://a/b/c/g?y/./x"},
    {kRfc, ";x", false, "http://a/b/c/;x", "http://a/b/c/;x"},
    {kRfc, "g/", false, "http://a/b/c/g/", "http://a/b/c/g/"},
    {kRfc, "../g", false, "http://a/b/g", "http://a/b/g"},
    {kRfc, "../..", false, "http://a/", "http://a/"},
    {kRfc, "g.", false, "http://a/b/c/g.", "http://a/b/c/g."},
    {kRfc, "g;x=1/../y", false, "http://a/b/c/y", "http://a/b/c/y"},
    {kRfc, "g;x=1/./y", false, "http://a/b/c/g;x=1/y", "http://a/b/c/g;x=1/y"},
    {kRfc, "g?y", false, "http://a/b/c/g?y", "http://a/b/c/g?y"},
    {kRfc, "?y", false, "http://a/b/c/d;p?y", "http://a/b/c/d;p?y"},
    {kRfc, "#s", false, "http://a/b/c/d;p?q#s", "http://a/b/c/d;p?q"},
    {kRfc, "", false, "http://a/b/c/d;p?q", "http://a/b/c/d;p?q"},
    {kRfc, "/./g", false, "http://a/g", "http://a/g"},
    {kRfc, "g/../h", false, "http://a/b/c/h", "http://a/b/c/h"},
    // Fragments, empty links and queries alone.
    {kGuide, "#top", false, "http://www.example.com/docs/guide/index.html#top", "http://www.example.com/docs/guide/index.html"},
    {kGuide, "intro.html#sec2", false, "http://www.example.com/docs/guide/intro.html#sec2", "http://www.example.com/docs/guide/intro.html"},
    {kGuide, "", false, "http://www.example.com/docs/guide/index.html", "http://www.example.com/docs/guide/index.html"},
    {kGuide, "?", false, "http://www.example.com/docs/guide/index.html", "http://www.example.com/docs/guide/index.html"},
    {kGuide, "?page=2", false, "http://www.example.com/docs/guide/index.html?page=2", "http://www.example.com/docs/guide/index.html?page=2"},
    // Other sites, schemes and absolute links.
    {kGuide, "//cdn.example.net/lib.js", false, "http://cdn.example.net/lib.js", "http://cdn.example.net/lib.js"},
    {kGuide, "https://secure.example.com/login", false, "https://secure.example.com/login", "https://secure.example.com/login"},
    {kGuide, "HTTP://H.Example.COM", false, "HTTP://H.Example.COM", "http://h.example.com/"},
    {kGuide, "http://h", false, "http://h", "http://h/"},
    {kGuide, "http://h.example.com/a/../b.html", false, "http://h.example.com/b.html", "http://h.example.com/b.html"},
    {kGuide, "http://h.example.com/./x.html", false, "http://h.example.com/x.html", "http://h.example.com/x.html"},
    {kGuide, "http://h.example.com//double//slash.html", false, "http://h.example.com//double//slash.html", "http://h.example.com//double//slash.html"},
    {kGuide, "HTTP://User@H.example.com/", false, "HTTP://User@H.example.com/", "http://user@h.example.com/"},
    {kGuide, "http://127.0.0.1:8080/x", false, "http://127.0.0.1:8080/x", "http://127.0.0.1:8080/x"},
    {kGuide, "http://h.example.com/p?", false, "http://h.example.com/p?", "http://h.example.com/p"},
    {kGuide, "http://h.example.com/dir", false, "http://h.example.com/dir", "http://h.example.com/dir"},
    {kGuide, "http://h.example.com/dir/", false, "http://h.example.com/dir/", "http://h.example.com/dir/"},
    {kGuide, "mailto:Info@Example.COM", false, "mailto:Info@Example.COM", "mailto:info@example.com"},
    {kGuide, "mailto:Info@Example.COM?subject=Hi", false, "mailto:Info@Example.COM?subject=Hi", "mailto:info@example.com?subject=Hi"},
    {kGuide, "ftp://Files.Example.com/Pub/README.txt", false, "ftp://Files.Example.com/Pub/README.txt", "ftp://files.example.com/Pub/README.txt"},
    {kGuide, "ftp://user:pw@Files.example.com:21/a.txt", false, "ftp://user:pw@Files.example.com:21/a.txt", "ftp://user:pw@files.example.com:21/a.txt"},
    {kGuide, "news:comp.lang.c++", false, "news:comp.lang.c++", "news:comp.lang.c++"},
    {kGuide, "telnet://Host.example.com", false, "telnet://Host.example.com", "telnet://host.example.com/"},
    {kGuide, "gopher://g.example.com/1/x", false, "gopher://g.example.com/1/x", "gopher://g.example.com/1/x"},
    {kGuide, "javascript:void(0)", false, "javascript:void(0)", ""},
    // Default ports.
    {"http://www.example.com:80/index.html", "a.html", false, "http://www.example.com:80/a.html", "http://www.example.com/a.html"},
    {"https://shop.example.com:443/cart/", "item.html", false, "https://shop.example.com:443/cart/item.html", "https://shop.example.com/cart/item.html"},
    {"http://www.example.com:8080/", "a.html", false, "http://www.example.com:8080/a.html", "http://www.example.com:8080/a.html"},
    {kGuide, "https://h.example:80/x", false, "https://h.example:80/x", "https://h.example:80/x"},
    {kGuide, "http://h.example:443/x", false, "http://h.example:443/x", "http://h.example:443/x"},
    {kGuide, "http://h.example:/x", false, "http://h.example:/x", "http://h.example/x"},
    // Case-sensitive and case-insensitive sites.
    {"HTTP://WWW.Example.COM/Docs/", "Page.HTML", false, "HTTP://WWW.Example.COM/Docs/Page.HTML", "http://www.example.com/Docs/Page.HTML"},
    {"HTTP://WWW.Example.COM/Docs/", "Page.HTML", true, "HTTP://WWW.Example.COM/Docs/Page.HTML", "http://www.example.com/docs/page.html"},
    {kGuide, "Page.htm?Q=A", true, "http://www.example.com/docs/guide/Page.htm?Q=A", "http://www.example.com/docs/guide/page.htm?Q=A"},
    {kGuide, "%41%42.html", false, "http://www.example.com/docs/guide/%41%42.html", "http://www.example.com/docs/guide/AB.html"},
    {kGuide, "%41%42.html", true, "http://www.example.com/docs/guide/%41%42.html", "http://www.example.com/docs/guide/ab.html"},
    // Percent-decoding in keys: structure characters and NUL stay encoded.
    {kGuide, "a%20b.html", false, "http://www.example.com/docs/guide/a%20b.html", "http://www.example.com/docs/guide/a b.html"},
    {kGuide, "my page.html", false, "http://www.example.com/docs/guide/my page.html", "http://www.example.com/docs/guide/my page.html"},
    {kGuide, "a%2Fb.html", false, "http://www.example.com/docs/guide/a%2Fb.html", "http://www.example.com/docs/guide/a%2Fb.html"},
    {kGuide, "a%2fb.html", true, "http://www.example.com/docs/guide/a%2fb.html", "http://www.example.com/docs/guide/a%2Fb.html"},
    {kGuide, "a%252Fb", false, "http://www.example.com/docs/guide/a%252Fb", "http://www.example.com/docs/guide/a%252Fb"},
    {kGuide, "x%00y.html", false, "http://www.example.com/docs/guide/x%00y.html", "http://www.example.com/docs/guide/x%00y.html"},
    {kGuide, "%2e%2e/secret.html", false, "http://www.example.com/docs/secret.html", "http://www.example.com/docs/secret.html"},
    {kGuide, "%2E/x.html", false, "http://www.example.com/docs/guide/x.html", "http://www.example.com/docs/guide/x.html"},
    {kGuide, "100%.html", false, "http://www.example.com/docs/guide/100%.html", "http://www.example.com/docs/guide/100%25.html"},
    {kGuide, "caf%C3%A9.html", false, "http://www.example.com/docs/guide/caf%C3%A9.html", "http://www.example.com/docs/guide/caf\xC3\xA9.html"},
    {kGuide, "%7Euser/", false, "http://www.example.com/docs/guide/%7Euser/", "http://www.example.com/docs/guide/~user/"},
    {kGuide, "f%3Fx.html", false, "http://www.example.com/docs/guide/f%3Fx.html", "http://www.example.com/docs/guide/f%3Fx.html"},
    {kGuide, "search?q=a%26b", false, "http://www.example.com/docs/guide/search?q=a%26b", "http://www.example.com/docs/guide/search?q=a%26b"},
    {kGuide, "search?q=a%20b", false, "http://www.example.com/docs/guide/search?q=a%20b", "http://www.example.com/docs/guide/search?q=a b"},
    {kGuide, "calc?q=1%2B1", false, "http://www.example.com/docs/guide/calc?q=1%2B1", "http://www.example.com/docs/guide/calc?q=1%2B1"},
    {kGuide, "calc?q=1+1", false, "http://www.example.com/docs/guide/calc?q=1+1", "http://www.example.com/docs/guide/calc?q=1+1"},
    // Query parameter order, equal names, ";" parts.
    {kGuide, "intro.html?b=2&a=1", false, "http://www.example.com/docs/guide/intro.html?b=2&a=1", "http://www.example.com/docs/guide/intro.html?a=1&b=2"},
    {kGuide, "search?q=x&q=y", false, "http://www.example.com/docs/guide/search?q=x&q=y", "http://www.example.com/docs/guide/search?q=y&q=x"},
    {kGuide, "search?q=y&q=x", false, "http://www.example.com/docs/guide/search?q=y&q=x", "http://www.example.com/docs/guide/search?q=x&q=y"},
    {kGuide, "s?%61=1&b=2", false, "http://www.example.com/docs/guide/s?%61=1&b=2", "http://www.example.com/docs/guide/s?a=1&b=2"},
    {kGuide, "s?b=2&%61=1", false, "http://www.example.com/docs/guide/s?b=2&%61=1", "http://www.example.com/docs/guide/s?a=1&b=2"},
    {kGuide, "list?a=1;b=2", false, "http://www.example.com/docs/guide/list?a=1;b=2", "http://www.example.com/docs/guide/list?a=1;b=2"},
    {kGuide, "list?b=2;a=1", false, "http://www.example.com/docs/guide/list?b=2;a=1", "http://www.example.com/docs/guide/list?b=2;a=1"},
    {kGuide, "list?a=&b", false, "http://www.example.com/docs/guide/list?a=&b", "http://www.example.com/docs/guide/list?a=&b"},
    {kGuide, "p;b=2&a=1/q", false, "http://www.example.com/docs/guide/p;b=2&a=1/q", "http://www.example.com/docs/guide/p;a=1&b=2/q"},
    // Session identifiers (the rules are set by the fixture).
    {kGuide, "page.jsp;jsessionid=ABC123", false, "http://www.example.com/docs/guide/page.jsp;jsessionid=ABC123", "http://www.example.com/docs/guide/page.jsp"},
    {kGuide, "cart.php?PHPSESSID=abc&item=5", false, "http://www.example.com/docs/guide/cart.php?PHPSESSID=abc&item=5", "http://www.example.com/docs/guide/cart.php?item=5"},
    {kGuide, "cart.php?PHPSESSID=abc", false, "http://www.example.com/docs/guide/cart.php?PHPSESSID=abc", "http://www.example.com/docs/guide/cart.php"},
    {kGuide, "view?id=7&sessionid=99&lang=en", false, "http://www.example.com/docs/guide/view?id=7&sessionid=99&lang=en", "http://www.example.com/docs/guide/view?id=7&lang=en"},
    // Texts as pages write them: backslashes, entities, white space.
    {kGuide, "sub\\page.html", false, "http://www.example.com/docs/guide/sub/page.html", "http://www.example.com/docs/guide/sub/page.html"},
    {kGuide, "..\\up.html", false, "http://www.example.com/docs/up.html", "http://www.example.com/docs/up.html"},
    {kGuide, "sub%5Cpage.html", false, "http://www.example.com/docs/guide/sub/page.html", "http://www.example.com/docs/guide/sub/page.html"},
    {kGuide, "\t intro.html\r\n", false, "http://www.example.com/docs/guide/intro.html", "http://www.example.com/docs/guide/intro.html"},
    {kGuide, "list.php?b=2&amp;a=1", false, "http://www.example.com/docs/guide/list.php?b=2&a=1", "http://www.example.com/docs/guide/list.php?a=1&b=2"},
    {kGuide, "&#100;ir/x.html", false, "http://www.example.com/docs/guide/dir/x.html", "http://www.example.com/docs/guide/dir/x.html"},
    {kGuide, "caf\xC3\xA9.html", false, "http://www.example.com/docs/guide/caf\xC3\xA9.html", "http://www.example.com/docs/guide/caf\xC3\xA9.html"},
};

class UriResolution : public ::testing::Test {
protected:
    // Three rules, parted by "||", each made of a name, a separator and the part of the address it
    // applies to. With the first, "page.jsp;jsessionid=ABC123" is keyed as "page.jsp"; with the
    // second, "cart.php?PHPSESSID=abc&item=5" is keyed as "cart.php?item=5". If the last parameter
    // goes, the "?" goes with it.
    void SetUp() override { setSessionIdRules("jsessionid|;|path||PHPSESSID|&|query||sessionid|&|query||"); }
    // The rules are set through a free function and not held by the fixture, so they would
    // otherwise stay in force for tests that run later in the same process.
    void TearDown() override { setSessionIdRules(""); }
};

TEST_F(UriResolution, LinksOfRealPagesResolveAndKeyAsABrowserRequestsThem)
{
    for (const Row& row : kHttpRows) {
        // The rows share the same two checks, so without the base and the link in the trace a
        // failure would not show which row it came from.
        SCOPED_TRACE(std::string("base ") + row.base + ", link \"" + row.link + "\"");
        const Resolved got = resolveAndKey(row.base, row.link, row.lowerCase);
        // Non-fatal checks let the loop go on, so one run reports all the rows that differ.
        EXPECT_EQ(got.text, row.resolved);
        EXPECT_EQ(got.key, row.key);
    }
}

// A local site in a temporary folder: "$ROOT" stands for its root folder, "$UP" for the
// folder above it. A relative link climbs as far as the disk's folders go; an absolute path
// starts at the root.
TEST_F(UriResolution, LinksOfALocalSiteAreTakenAgainstItsFoldersAndAbsolutePathsAgainstItsRoot)
{
    testsupport::TempDir tmp;
    // The capital letter in "Site" matters for the last check of this test: it makes the root
    // differ from its lower-case form whatever the temporary folder is called.
    const std::string root = (tmp / "Site").string();
    // Makes the site folder and its "dir" folder in one call. The pages and images named in the
    // rows are not created, so the expected texts must come out without those files on disk.
    std::filesystem::create_directories(root + "/dir");
    const auto expand = [&](std::string text) {
        // The search starts again from the front after a replacement, so the loop ends only if the
        // inserted folder does not itself contain the mark.
        for (std::size_t at = text.find("$ROOT"); at != std::string::npos; at = text.find("$ROOT")) {
            // 5 is the length of "$ROOT", as 3 is that of "$UP" below; a renamed mark needs its
            // number changed too.
            text.replace(at, 5, root);
        }
        for (std::size_t at = text.find("$UP"); at != std::string::npos; at = text.find("$UP")) {
            text.replace(at, 3, tmp.path().string());
        }
        return text;
    };
    std::string lowerRoot = root;
    for (char& c : lowerRoot) {
        // tolower is defined only for values of unsigned char and EOF, so a negative char, as a
        // non-ASCII byte in the folder name can be, has to be converted first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const Row rows[] = {
        {"file://$ROOT/index.html", "about.html", false, "file://$ROOT/about.html", "$ROOT/about.html"},
        {"file://$ROOT/dir/page.html", "../img/logo.gif", false, "file://$ROOT/img/logo.gif", "$ROOT/img/logo.gif"},
        {"file://$ROOT/dir/page.html", "/css/site.css", false, "file://$ROOT/css/site.css", "$ROOT/css/site.css"},
        {"file://$ROOT/dir/page.html", "../../Other/x.html", false, "file://$UP/Other/x.html", "$UP/Other/x.html"},
        {"file://$ROOT/dir/page.html", "/../../x.html", false, "file://$ROOT/x.html", "$ROOT/x.html"},
        {"file://$ROOT/dir/page.html", "My%20File.html", false, "file://$ROOT/dir/My%20File.html", "$ROOT/dir/My File.html"},
        {"file://$ROOT/dir/page.html", "sub\\page.html", false, "file://$ROOT/dir/sub/page.html", "$ROOT/dir/sub/page.html"},
        {"file://$ROOT/dir/page.html", "x%00y.html", false, "file://$ROOT/dir/x%00y.html", "$ROOT/dir/x%00y.html"},
        {"file://$ROOT/dir/page.html", "#frag", false, "file://$ROOT/dir/page.html#frag", "$ROOT/dir/page.html"},
        {"file://$ROOT/dir/page.html", "?q=1", false, "file://$ROOT/dir/page.html?q=1", "$ROOT/dir/page.html?q=1"},
        {"file://localhost$ROOT/index.html", "a.html", false, "file://localhost$ROOT/a.html", "$ROOT/a.html"},
        {"file://$ROOT/dir/page.html", "http://www.example.com/", false, "http://www.example.com/", "http://www.example.com/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("base ") + row.base + ", link \"" + row.link + "\"");
        // The root has a trailing slash here and none in the call after the loop, so both forms
        // are covered. The link is passed without expanding, which works as long as no link in the
        // table holds a mark.
        const Resolved got = resolveAndKey(expand(row.base), row.link, row.lowerCase, root + "/");
        EXPECT_EQ(got.text, expand(row.resolved));
        EXPECT_EQ(got.key, expand(row.key));
    }
    // With lowerCase set, the folders above the page are lowered as well as its name, so the key
    // is compared with lowerRoot and not with root. The "%20" is still decoded to a space.
    const Resolved lower = resolveAndKey(expand("file://$ROOT/dir/page.html"), "My%20File.html", true, root);
    EXPECT_EQ(lower.key, lowerRoot + "/dir/my file.html");
}

TEST_F(UriResolution, ResultFlagsTellHowTheLinkWasTaken)
{
    struct FlagRow {
        const char* base;
        const char* link;
        unsigned flags;
        const char* resolved;
    };
    // A link that is empty or only a fragment reports that it took the base, and one with a scheme
    // of its own reports absolute. "//other/y" borrows the scheme of the page and gives no flag. A
    // base without a scheme is reported too, and the result then has none either: "dir/page.htm"
    // with "x.htm" gives "dir/x.htm".
    const FlagRow rows[] = {
        {"http://h/p.htm", "#top", kResolveTookBase, "http://h/p.htm#top"},
        {"http://h/p.htm", "", kResolveTookBase, "http://h/p.htm"},
        {"http://h/p.htm", "mailto:x", kResolveAbsolute, "mailto:x"},
        {"http://h/p.htm", "//other/y", 0, "http://other/y"},
        {"http://h/p.htm", "q.htm", 0, "http://h/q.htm"},
        {"dir/page.htm", "x.htm", kResolveNoScheme, "dir/x.htm"},
        {"/site/dir/page.htm", "../x.htm", kResolveNoScheme, "/site/x.htm"},
    };
    for (const FlagRow& row : rows) {
        SCOPED_TRACE(std::string(row.base) + " + " + row.link);
        // Starts with a text in it so that a resolver that appended to the result, or left it
        // alone, would fail the comparison below.
        std::string result = "left over";
        EXPECT_EQ(uriUtils::resolveRelativePath(row.base, row.link, result, ""), row.flags);
        EXPECT_EQ(result, row.resolved);
    }
}

// Equivalent spellings of one address, each written on a page at the given base: all of
// them give one key, and that key read as an address keys to itself.
TEST_F(UriResolution, KeysDoNotDependOnTheSpellingOfALink)
{
    // The base belongs to the spelling, because the same relative link names different resources
    // on different pages.
    struct Spelling {
        const char* base;
        const char* link;
    };
    const std::vector<std::vector<Spelling>> groups = {
        {
            {"http://www.example.com/a/b/page.html", "../c/~user/x.html?a=1&b=2"},
            {"http://www.example.com/a/b/page.html", "../c/%7Euser/x%2Ehtml?b=2&%61=1#part"},
            {"http://www.example.com/a/b/page.html", "..\\c\\~user\\x.html?b=2&a=1"},
            {"http://www.example.com/a/b/page.html", "%2e%2e/c/%7euser/x.html?a=1&b=2"},
            {"http://www.example.com/a/b/page.html", "/a/./c/../c/~user/x.html?a=1&b=2"},
            {"http://www.example.com/x/y.html", "//WWW.EXAMPLE.COM:80/a/c/~user/x.html?b=2&a=1"},
            {"http://other.example/", "HTTP://www.Example.com/a/b/../c/~user/x.html?a=1&b=2&jsessionid=77"},
            {"http://other.example/", "http://www.example.com:80/a/c/~user/x.html?a=1&PHPSESSID=zz&b=2"},
        },
        {
            {"https://shop.example.com/", "https://SHOP.example.com:443/Cart/View;jsessionid=1?item=a%20b"},
            {"https://shop.example.com:443/Cart/List", "View?item=a b"},
        },
        {
            {"http://www.example.com/docs/", "caf%C3%A9%20menu.html?q=a%2fb"},
            {"http://www.example.com/docs/x/", "../caf\xC3\xA9 menu.html?q=a/b"},
            {"http://www.example.com/docs/x/", "%2E%2E/caf%c3%a9%20menu.html?q=a%2Fb"},
        },
    };
    for (const auto& group : groups) {
        // Declared inside the loop so that a group is compared only with its own first key.
        std::string first;
        for (const Spelling& spelling : group) {
            SCOPED_TRACE(std::string(spelling.base) + " + " + spelling.link);
            const Resolved got = resolveAndKey(spelling.base, spelling.link, false);
            // Has to come before the next test, which takes an empty text to mean that no key has
            // been stored yet. An empty key would also make the comparisons below meaningless, so
            // the test stops here.
            ASSERT_FALSE(got.key.empty());
            if (first.empty()) {
                first = got.key;
            }
            EXPECT_EQ(got.key, first);
            // Normalizing a key must change nothing. This fails if decoding leaves something that
            // decodes again, or if the parameters come out in another order the second time.
            EXPECT_EQ(normalizeUriText(got.key, false), got.key);
        }
    }
    // Spellings that name other resources keep keys of their own.
    const char* const distinct[] = {"View?item=a b", "view?item=a b", "View?item=a+b", "View?Item=a b",
                                    "View/?item=a b", "View%2F?item=a b", "View?item=a%26b"};
    // Equal keys collapse into one entry, so the size matches the seven links only if no two of
    // them share a key. The pairs differ in small ways: the case of the path or of a parameter
    // name, a final slash, that slash as "%2F", a plus sign against a space, and "%26", which must
    // not turn into a parameter separator.
    std::set<std::string> keys;
    for (const char* link : distinct) {
        keys.insert(resolveAndKey("https://shop.example.com/Cart/", link, false).key);
    }
    // A failure gives only the number of different keys; to find which links fell together, print
    // the set.
    EXPECT_EQ(keys.size(), std::size(distinct));
}

}  // namespace
