// The cookie store: intake of response headers, numbered states shared by equal
// descriptions, the extra sets of responses, the XML, file and stream forms, and many
// crawl threads at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CookieManager.h"
#include "TestEnvironment.h"
#include "UriFactory.h"
#include "Uri.h"
#include "XTag.h"
#include "framework/MemFile.h"

namespace {

const std::string kPage = "http://www.site.test/dir/page.htm";

std::string response(const std::string& headerLines)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n" + headerLines + "\r\n";
}

CookieStore::Intake take(TCookieManager& manager, const std::string& headerLines, std::uint32_t state,
                         const std::string& url = kPage)
{
    const auto uri = createURIObject(url, {}, false, false, state);
    return manager.takeCookies(response(headerLines), *uri, state);
}

std::string header(TCookieManager& manager, std::uint32_t state, const std::string& url = kPage)
{
    const auto uri = createURIObject(url, {}, false, false, state);
    return manager.cookieHeader(*uri, state);
}

std::string describe(const TCookieManager& manager, std::uint32_t state)
{
    const auto set = manager.cookieSet(state);
    return set ? set->describe() : "<no set>";
}

std::string renderCompact(const TCookieManager& manager)
{
    CXTag tree;
    manager.toXTag(tree, "");
    std::string text;
    tree.toText(text, false);
    return text;
}

}  // namespace

TEST(CookieManager, ResponsesLeadToNumberedStates)
{
    TCookieManager manager;
    // No cookie headers: the state stays.
    EXPECT_EQ(take(manager, "", 7).newCookieState, 7u);
    EXPECT_EQ(take(manager, "", 7).responseCookieSet, 0u);

    const auto first = take(manager, "Set-Cookie: a=1; path=/\r\n", 0);
    EXPECT_NE(first.newCookieState, 0u);
    EXPECT_EQ(first.responseCookieSet, first.newCookieState);
    EXPECT_EQ(header(manager, first.newCookieState), "Cookie: a=1");

    // The same cookies from another page: the same state; the set made for it names nothing.
    const auto again = take(manager, "Set-Cookie: a=1; path=/\r\n", 0, "http://www.site.test/other.htm");
    EXPECT_EQ(again.newCookieState, first.newCookieState);
    EXPECT_NE(again.responseCookieSet, first.newCookieState);
    EXPECT_EQ(manager.cookieSet(again.responseCookieSet), nullptr);
    EXPECT_EQ(manager.cookieSetCount(), 1u);

    const std::uint32_t s1 = first.newCookieState;
    const auto replaced = take(manager, "Set-Cookie: a=2; path=/\r\n", s1);
    EXPECT_EQ(header(manager, replaced.newCookieState), "Cookie: a=2");
    EXPECT_EQ(header(manager, s1), "Cookie: a=1");  // states never change

    // A Netscape cookie ends only by its expires date: max-age=0 replaces it.
    const auto netscapeMaxAge = take(manager, "Set-Cookie: a=3; path=/; max-age=0\r\n", s1);
    EXPECT_EQ(header(manager, netscapeMaxAge.newCookieState), "Cookie: a=3");
    // An RFC 2109 cookie with max-age=0 removes it, and a state without cookies sends no header.
    const auto removed = take(manager, "Set-Cookie: a=2; version=1; path=/; max-age=0\r\n", s1);
    ASSERT_NE(manager.cookieSet(removed.newCookieState), nullptr);
    EXPECT_TRUE(manager.cookieSet(removed.newCookieState)->empty());
    EXPECT_EQ(header(manager, removed.newCookieState), "");
    // An expired date removes a Netscape cookie.
    const auto expired = take(manager, "Set-Cookie: a=0; path=/; expires=Thu, 01 Jan 1970 00:00:01 GMT\r\n", s1);
    EXPECT_EQ(expired.newCookieState, removed.newCookieState);
}

TEST(CookieManager, HeaderTypesAndForms)
{
    TCookieManager manager;
    // Set-Cookie2 present: the Set-Cookie lines are ignored and the cookies are RFC 2965.
    const auto both = take(manager, "Set-Cookie: a=1; path=/\r\nSet-Cookie2: b=2; Version=1; Path=/\r\n", 0);
    const auto bothSet = manager.cookieSet(both.newCookieState);
    ASSERT_NE(bothSet, nullptr);
    ASSERT_EQ(bothSet->size(), 1u);
    EXPECT_EQ(bothSet->begin()->name, "b");
    EXPECT_EQ(bothSet->begin()->type, kCookieRfc2965);

    // A version attribute anywhere makes every cookie of the response RFC 2109.
    const auto rfc = take(manager, "Set-Cookie: a=1; path=/\r\nSet-Cookie: b=1; Version=1; path=/dir\r\n", 0);
    EXPECT_EQ(header(manager, rfc.newCookieState), "Cookie: $Version=\"1\"; b=\"1\"; $Path=\"/dir\"; a=\"1\"; $Path=\"/\"");

    // Two lines for one name and path: the first stays.
    const auto twice = take(manager, "Set-Cookie: a=1; path=/\r\nSet-Cookie: a=2; path=/\r\n", 0);
    EXPECT_EQ(header(manager, twice.newCookieState), "Cookie: a=1");

    // Quoted values lose their quotes; a date keeps its comma and spaces.
    const auto quoted =
        take(manager, "Set-Cookie: a=\"x y\"; expires=Wed, 01 Jan 2098 00:00:00 GMT; path=/\r\n", 0);
    const TCookie& cookie = *manager.cookieSet(quoted.newCookieState)->begin();
    EXPECT_EQ(cookie.value, "x y");
    EXPECT_EQ(cookie.attribute("expires"), "Wed, 01 Jan 2098 00:00:00 GMT");

    // Blanks around names and values are dropped: the stored form keeps none, and a cookie
    // must describe itself alike before and after the store is saved and read.
    const auto blanks = take(manager, "Set-Cookie: b=2 ; expires=Wed, 01 Jan 2098 00:00:00 GMT \t;\tpath=/ \r\n", 0);
    const TCookie& trimmed = *manager.cookieSet(blanks.newCookieState)->begin();
    EXPECT_EQ(trimmed.value, "2");
    EXPECT_EQ(trimmed.attribute("expires"), "Wed, 01 Jan 2098 00:00:00 GMT");
    EXPECT_EQ(trimmed.attribute("path"), "/");
    CXTag tree;
    ASSERT_TRUE(tree.parse(renderCompact(manager)));
    TCookieManager reloaded;
    reloaded.fromXTag(tree);
    EXPECT_EQ(describe(reloaded, blanks.newCookieState), describe(manager, blanks.newCookieState));

    const struct {
        const char* line;
        bool taken;
    } lines[] = {
        {"set-cookie:c=1; path=/", true},
        {"SET-COOKIE2: c=1; path=/", true},
        {" Set-Cookie: c=1; path=/", false},
        {"Set-Cookie : c=1; path=/", false},
        {"X-Set-Cookie: c=1; path=/", false},
        {"Set-Cookie:", false},
    };
    for (const auto& row : lines) {
        const auto intake = take(manager, std::string(row.line) + "\r\n", 0);
        EXPECT_EQ(intake.newCookieState != 0, row.taken) << row.line;
    }
}

TEST(CookieManager, SecureCookiesAndUnknownStates)
{
    TCookieManager manager;
    const auto state = take(manager, "Set-Cookie: s=1; path=/; secure\r\nSet-Cookie: p=2; path=/dir\r\n", 0,
                            "https://www.site.test/dir/page.htm");
    const auto https = createURIObject(std::string("https://www.site.test/dir/x"), {}, false, false, state.newCookieState);
    const auto http = createURIObject(std::string("http://www.site.test/dir/x"), {}, false, false, state.newCookieState);
    EXPECT_TRUE(manager.isSecure(*https, state.newCookieState));
    EXPECT_FALSE(manager.isSecure(*http, state.newCookieState));
    EXPECT_EQ(manager.cookieHeader(*https, state.newCookieState), "Cookie: p=2; s=1");
    EXPECT_EQ(manager.cookieHeader(*http, state.newCookieState), "Cookie: p=2");
    EXPECT_EQ(manager.cookieHeader("http://www.site.test/dir/x", state.newCookieState), "Cookie: p=2");
    EXPECT_EQ(manager.cookieHeader("/dir/x", "www.site.test:443", true, state.newCookieState), "Cookie: p=2; s=1");

    // A known state with no cookie for the request, an unknown state, state 0: no header.
    EXPECT_EQ(manager.cookieHeader("http://www.site.test/other", state.newCookieState), "");
    EXPECT_EQ(manager.cookieHeader("http://elsewhere.test/dir/x", state.newCookieState), "");
    EXPECT_EQ(manager.cookieHeader(*https, 999), "");
    EXPECT_FALSE(manager.isSecure(*https, 999));
    EXPECT_EQ(manager.cookieHeader(*https, 0), "");

    // An unknown state counts as an empty one.
    const auto fromUnknown = take(manager, "Set-Cookie: a=1; path=/\r\n", 999);
    EXPECT_EQ(header(manager, fromUnknown.newCookieState), "Cookie: a=1");
}

TEST(CookieManager, EqualResponseSetsShareOneEntry)
{
    TCookieManager manager;
    const std::uint32_t s1 = take(manager, "Set-Cookie: sid=1; path=/\r\n", 0).newCookieState;

    // Every page of the scan answers with the same cookie: one extra set, not one per page.
    std::set<std::uint32_t> responseSets;
    for (int page = 0; page < 20; ++page) {
        const auto intake =
            take(manager, "Set-Cookie: seen=1; path=/\r\n", s1, "http://www.site.test/p" + std::to_string(page));
        responseSets.insert(intake.responseCookieSet);
    }
    EXPECT_EQ(responseSets.size(), 1u);
    EXPECT_EQ(manager.extraCookieSetCount(), 1u);
    const auto kept = manager.extraCookieSet(*responseSets.begin());
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ(kept->begin()->name, "seen");

    const auto other = take(manager, "Set-Cookie: seen=2; path=/\r\n", s1);
    EXPECT_NE(other.responseCookieSet, *responseSets.begin());
    EXPECT_EQ(manager.extraCookieSetCount(), 2u);
    EXPECT_EQ(manager.extraCookieSet(other.responseCookieSet)->begin()->value, "2");
    // Numbers stay distinct across both tables.
    EXPECT_EQ(manager.cookieSet(other.responseCookieSet), nullptr);
    EXPECT_EQ(manager.extraCookieSet(other.newCookieState), nullptr);

    manager.clear();
    EXPECT_EQ(manager.cookieSetCount(), 0u);
    EXPECT_EQ(manager.extraCookieSetCount(), 0u);
    EXPECT_EQ(header(manager, s1), "");
}

TEST(CookieManager, EmptyStoreXml)
{
    TCookieManager manager;
    const std::string text = renderCompact(manager);
    EXPECT_NE(text.find("<cookie_manager><cookie_sets/><extra_cookie_sets/></cookie_manager>"), std::string::npos)
        << text;

    take(manager, "Set-Cookie: a=1; path=/\r\n", 0);
    CXTag tree;
    ASSERT_TRUE(tree.parse(text));
    manager.fromXTag(tree);
    EXPECT_EQ(manager.cookieSetCount(), 0u);

    // A document without the tables yields empty tables; a set without an ID is number 0,
    // which no request uses.
    ASSERT_TRUE(tree.parse("<cookie_manager><cookie_sets><cookie_set><cookie type=\"0\"><name>a</name><value>1</value>"
                           "<state>0</state><path>/</path></cookie></cookie_set></cookie_sets></cookie_manager>"));
    manager.fromXTag(tree);
    EXPECT_EQ(manager.cookieSetCount(), 1u);
    EXPECT_NE(manager.cookieSet(0), nullptr);
    EXPECT_EQ(manager.extraCookieSetCount(), 0u);
    EXPECT_EQ(header(manager, 0), "");
}

TEST(CookieManager, ReloadedStoreGoesOnWithTheSameNumbers)
{
    const std::string login = "Set-Cookie: sid=1; path=/\r\nSet-Cookie: user=bob; path=/\r\nSet-Cookie: lang=en; path=/\r\n";
    const std::string cart = "Set-Cookie: cart=9; path=/shop\r\n";
    const std::string prefs = "Set-Cookie: pref=x; Version=1; Path=/\r\n";

    TCookieManager original;
    const std::uint32_t s1 = take(original, login, 0).newCookieState;
    const auto withCart = take(original, cart, s1, "http://www.site.test/shop/list");
    const auto withPrefs = take(original, prefs, s1);

    TCookieManager reloaded;
    CXTag tree;
    ASSERT_TRUE(tree.parse(renderCompact(original)));
    reloaded.fromXTag(tree);

    for (const std::uint32_t state : {s1, withCart.newCookieState, withPrefs.newCookieState}) {
        EXPECT_EQ(describe(reloaded, state), describe(original, state)) << state;
        for (const char* url : {"http://www.site.test/", "http://www.site.test/shop/a.htm", "https://www.site.test/x"}) {
            EXPECT_EQ(header(reloaded, state, url), header(original, state, url)) << state << " " << url;
        }
    }
    ASSERT_NE(reloaded.extraCookieSet(withCart.responseCookieSet), nullptr);
    EXPECT_EQ(reloaded.extraCookieSet(withCart.responseCookieSet)->describe(),
              original.extraCookieSet(withCart.responseCookieSet)->describe());

    // The scan goes on: the same responses reach the same states and share the same sets.
    for (TCookieManager* manager : {&original, &reloaded}) {
        EXPECT_EQ(take(*manager, login, 0).newCookieState, s1);
        const auto cartAgain = take(*manager, cart, s1, "http://www.site.test/shop/list");
        EXPECT_EQ(cartAgain.newCookieState, withCart.newCookieState);
        EXPECT_EQ(cartAgain.responseCookieSet, withCart.responseCookieSet);
        EXPECT_EQ(take(*manager, prefs, s1).newCookieState, withPrefs.newCookieState);
    }
    // A new state gets a number no set has.
    const auto fresh = take(reloaded, "Set-Cookie: new=1; path=/\r\n", withCart.newCookieState);
    EXPECT_EQ(original.cookieSet(fresh.newCookieState), nullptr);
    EXPECT_EQ(original.extraCookieSet(fresh.newCookieState), nullptr);
    EXPECT_EQ(header(reloaded, fresh.newCookieState, "http://www.site.test/shop/x"),
              "Cookie: cart=9; new=1; lang=en; user=bob; sid=1");
}

TEST(CookieManager, FileAndStreamForms)
{
    testsupport::TempDir dir;
    TCookieManager original;
    const std::uint32_t state = take(original, "Set-Cookie: a=1; path=/\r\nSet-Cookie: b=\"<&>\"; path=/\r\n", 0).newCookieState;
    const std::string expected = describe(original, state);

    const std::string path = (dir / "cookies.xml").string();
    ASSERT_TRUE(original.saveToFile(path));
    TCookieManager fromFile;
    ASSERT_TRUE(fromFile.loadFromFile(path));
    EXPECT_EQ(describe(fromFile, state), expected);
    EXPECT_FALSE(fromFile.loadFromFile((dir / "missing.xml").string()));
    EXPECT_EQ(describe(fromFile, state), expected);

    CMemFile file;
    const std::int64_t written = original.writeToStream(file);
    const auto bytes = file.Detach();
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(written) + 4);
    EXPECT_EQ(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (bytes[3] << 24), written);

    TCookieManager fromStream;
    CMemFile whole(bytes);
    EXPECT_EQ(fromStream.readFromStream(whole), written);
    EXPECT_EQ(describe(fromStream, state), expected);

    // A record cut short, or one that holds no document, leaves the store as it was.
    CMemFile cut(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1));
    EXPECT_EQ(fromStream.readFromStream(cut), -1);
    CMemFile noLength(std::vector<std::uint8_t>{1, 0});
    EXPECT_EQ(fromStream.readFromStream(noLength), -1);
    CMemFile junk(std::vector<std::uint8_t>{3, 0, 0, 0, '<', 'a', '<'});
    EXPECT_EQ(fromStream.readFromStream(junk), -1);
    EXPECT_EQ(describe(fromStream, state), expected);

    // The text ends at its first zero byte; a zero length is an empty store.
    std::vector<std::uint8_t> padded = {10, 0, 0, 0, '<', 'a', '/', '>', 0, 'x', 'x', 'x', 'x', 'x'};
    CMemFile withZero(padded);
    EXPECT_EQ(fromStream.readFromStream(withZero), 10);
    EXPECT_EQ(fromStream.cookieSetCount(), 0u);
    CMemFile again(bytes);
    ASSERT_EQ(fromStream.readFromStream(again), written);
    CMemFile zero(std::vector<std::uint8_t>{0, 0, 0, 0});
    EXPECT_EQ(fromStream.readFromStream(zero), 0);
    EXPECT_EQ(fromStream.cookieSetCount(), 0u);
}
