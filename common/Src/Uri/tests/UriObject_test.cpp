#include <gtest/gtest.h>

#include "CookieStore.h"
#include "FileUri.h"
#include "HttpUri.h"
#include "SessionIdRules.h"
#include "UriFactory.h"
#include "UriUtils.h"
#include "framework/StringTable.h"

#include <string>
#include <typeinfo>
#include <vector>

namespace {

struct ObjectRow {
    const char* text;
    bool lowerCase;
    std::uint32_t kind;
    std::int32_t validity;
    const char* key;  // null: not checked
};

TEST(UriObject, FactoryMakesTheClassOfTheSchemeWithKindValidityAndKey)
{
    const ObjectRow rows[] = {
        {"HTTP://Host:80/Dir/Page.HTM?b=2&a=1#Top", false, kUriKindHttp, 1, "http://host/Dir/Page.HTM?a=1&b=2"},
        {"HTTP://Host:80/Dir/Page.HTM?b=2&a=1#Top", true, kUriKindHttp, 1, "http://host/dir/page.htm?a=1&b=2"},
        {"https://host:443/", false, kUriKindHttp, 1, "https://host/"},
        {"http://a/b\\c/d", false, kUriKindHttp, 1, "http://a/b/c/d"},
        {"http://host", false, kUriKindHttp, 1, "http://host/"},
        {"http://h", false, kUriKindHttp, 1, "http://h/"},
        {"http://", false, kUriKindHttp, 0, nullptr},
        {"http://a//b", false, kUriKindHttp, 1, "http://a//b"},
        {"http://a/b..c", false, kUriKindHttp, 1, "http://a/b..c"},
        {"http://a/b/../c", false, kUriKindHttp, 0, nullptr},
        {"http://a/./x", false, kUriKindHttp, 0, nullptr},
        {"http://a/b/..", false, kUriKindHttp, 0, nullptr},
        {"http://a/b\\.\\c", false, kUriKindHttp, 0, nullptr},
        {"http://a/.hidden", false, kUriKindHttp, 1, "http://a/.hidden"},
        {"http://a/.travis.yml", false, kUriKindHttp, 1, "http://a/.travis.yml"},
        {"http://a/.well-known/x", false, kUriKindHttp, 1, "http://a/.well-known/x"},
        {"http://a/dir./x", false, kUriKindHttp, 1, "http://a/dir./x"},
        {"http://a/.../x", false, kUriKindHttp, 1, "http://a/.../x"},
        {"http://a/b/%2e%2E/c", false, kUriKindHttp, 0, nullptr},
        {"ftp://Host:21/Dir/Page.HTM?b=2&a=1#Top", false, kUriKindFtp, 1, "ftp://host:21/Dir/Page.HTM?b=2&a=1"},
        {"ftp://Host:21/Dir/Page.HTM?b=2&a=1#Top", true, kUriKindFtp, 1, "ftp://host:21/dir/page.htm?b=2&a=1"},
        {"ftp://a/b\\\\c", false, kUriKindFtp, 0, nullptr},
        {"ftp://a/b/\\c", false, kUriKindFtp, 0, nullptr},
        {"gopher://g.example/1/x", false, kUriKindGopher, 1, "gopher://g.example/1/x"},
        {"news:Comp.Lang.C", false, kUriKindNews, 1, "news:Comp.Lang.C"},
        {"telnet://Host", false, kUriKindTelnet, 1, "telnet://host/"},
        {"MAILTO:Someone@Example.COM", false, kUriKindMailto, 1, "mailto:someone@example.com"},
        {"mailto:nobody", false, kUriKindMailto, 1, "mailto:nobody"},
        {"file:///home/Site/A%20B.htm", false, kUriKindFile, 2, "/home/Site/A B.htm"},
        {"file:///home/Site/A%20B.htm", true, kUriKindFile, 2, "/home/site/a b.htm"},
        {"file://localhost/home/a.htm", false, kUriKindFile, 2, "/home/a.htm"},
        {"file://server/share/a.htm", false, kUriKindFile, 2, "/share/a.htm"},
        {"C:\\Site\\A.htm", true, kUriKindFile, 2, "c:\\site\\a.htm"},
        {"file:///C:/Site/A.htm", true, kUriKindFile, 2, "c:\\site\\a.htm"},
        {"file:\\C:\\Site\\A.htm", false, kUriKindFile, 2, "C:\\Site\\A.htm"},
        {"FILE:///C:/x", false, kUriKindFile, 2, ""},
        {"Http://H/A", false, kUriKindHttp, 1, "http://h/A"},
        {"hTTpS://h:443/a", false, kUriKindHttp, 1, "https://h/a"},
        {"GoPher://g/1", false, kUriKindGopher, 1, "gopher://g/1"},
        {"NEWS:x", false, kUriKindNews, 1, "news:x"},
        {"TelNet://H", false, kUriKindTelnet, 1, "telnet://h/"},
        {"Ftp://h/x", false, kUriKindFtp, 1, "ftp://h/x"},
        {"file:///", false, kUriKindNone, 0, ""},
        {"file://", false, kUriKindNone, 0, ""},
    };
    for (const ObjectRow& row : rows) {
        SCOPED_TRACE(row.text);
        const auto uri = createURIObject(row.text, {}, row.lowerCase);
        ASSERT_NE(uri, nullptr);
        EXPECT_EQ(uri->kind, row.kind);
        EXPECT_EQ(uri->validity, row.validity);
        if (row.key) {
            EXPECT_EQ(uri->normalized(), row.key);
        }
    }
    // A drive is a letter: a one-character scheme of another character makes no object,
    // which its clone (made from its absolute text) could not key alike.
    for (const char* text : {"foo:bar", "no scheme here", "/dir/a:b", "httpx://h/", ":x", "1:/x", "\xE6:/\xCC", "_:x"}) {
        EXPECT_EQ(createURIObject(text), nullptr) << text;
    }
}

TEST(UriObject, HttpPartsKeepTheTextWhileTheKeyDropsFragmentAndDefaultPort)
{
    const auto uri = createURIObject("HTTP://Joe:Secret@Host:80/Dir/Page.HTM?b=2&a=1#Top");
    ASSERT_NE(uri, nullptr);
    EXPECT_EQ(uri->scheme(), "http");
    EXPECT_EQ(uri->authority(), "joe:secret@host:80");
    EXPECT_EQ(uri->userInfo(), "joe:secret");
    EXPECT_EQ(uri->host(), "host");
    EXPECT_EQ(uri->port(), "");
    EXPECT_EQ(uri->path(), "/Dir/Page.HTM");
    EXPECT_EQ(uri->query(), "b=2&a=1");
    EXPECT_EQ(uri->fragment(), "Top");
    EXPECT_EQ(uri->fileName(), "Page.HTM");
    EXPECT_EQ(uri->original(), "HTTP://Joe:Secret@Host:80/Dir/Page.HTM?b=2&a=1#Top");
    EXPECT_EQ(uri->fullOriginal(), "HTTP://Joe:Secret@Host:80/Dir/Page.HTM?b=2&a=1");
    EXPECT_EQ(uri->buildText(kUriWithFragment | kUriFragmentCase), "http://joe:secret@host/Dir/Page.HTM?a=1&b=2#Top");
    EXPECT_EQ(uri->buildText(kUriWithFragment | kUriNoQuery), "http://joe:secret@host/Dir/Page.HTM#top");
    EXPECT_EQ(uri->buildText(kUriNoScheme | kUriNoAuthority), "/Dir/Page.HTM?a=1&b=2");

    const auto other = createURIObject("http://h:8080/a/");
    EXPECT_EQ(other->port(), "8080");
    EXPECT_EQ(other->fileName(), "<default>");
}

TEST(UriObject, PathsWithAndWithoutParametersBuildTheirTextsAlike)
{
    // An address without path parameters keeps no segments of its own: its texts come from
    // the path. Both forms give the same texts under every flag.
    const struct {
        const char* text;
        unsigned flags;
        const char* expected;
    } rows[] = {
        {"http://h/", kUriLowerPath, "http://h/"},
        {"http://h/A/b/", kUriLowerPath, "http://h/a/b/"},
        {"http://h/A/B.HTML?Q=1", kUriLowerPath | kUriNoQuery, "http://h/a/b.html"},
        {"http://h/A/B.HTML?Q=1", kUriNoScheme | kUriNoAuthority, "/A/B.HTML?Q=1"},
        {"http://h/Dir;x=1/P", kUriLowerPath, "http://h/dir;x=1/p"},
        {"http://h/Dir;x=1/P", kUriLowerPath | kUriNoPathParams, "http://h/dir/p"},
        {"http://h/Dir;x=1/P", 0, "http://h/Dir;x=1/P"},
    };
    for (const auto& row : rows) {
        const auto uri = createURIObject(row.text);
        ASSERT_TRUE(uri) << row.text;
        EXPECT_EQ(uri->buildText(row.flags), row.expected) << row.text << " flags " << row.flags;
    }
    const auto mixed = createURIObject("http://h/Some/Page.htm");
    mixed->makeCaseInsensitive();
    EXPECT_EQ(mixed->normalized(), "http://h/some/page.htm");
    EXPECT_EQ(mixed->path(), "/Some/Page.htm");
}

TEST(UriObject, PathParametersAreRebuiltInNameOrder)
{
    const auto slash = createURIObject("http://h/p;x=/q");
    EXPECT_EQ(slash->path(), "/p;x=/q");
    const auto sorted = createURIObject("http://h/p;b=2&a=1/q");
    EXPECT_EQ(sorted->path(), "/p;a=1&b=2/q");
    EXPECT_EQ(sorted->buildText(kUriNoPathParams), "http://h/p/q");
    ASSERT_EQ(sorted->segments().size(), 2u);
    EXPECT_EQ(sorted->segments()[0].text, "p");
    ASSERT_EQ(sorted->segments()[0].params.size(), 1u);
    EXPECT_EQ(sorted->segments()[0].params[0].size(), 2u);
}

TEST(UriObject, SessionIdentifiersLeaveTheKeyAndMarkTheObject)
{
    const auto before = createURIObject("http://h/a?sid=1&x=2");
    EXPECT_FALSE(before->hasSessionId());
    EXPECT_EQ(before->normalized(), "http://h/a?sid=1&x=2");

    setSessionIdRules("sid|&|query||");
    const auto after = createURIObject("http://h/a?sid=1&x=2");
    const auto pathParam = createURIObject("http://h/a;sid=9?x=2");
    setSessionIdRules("");
    EXPECT_TRUE(after->hasSessionId());
    EXPECT_EQ(after->normalized(), "http://h/a?x=2");
    EXPECT_EQ(after->query(), "sid=1&x=2");
    EXPECT_TRUE(pathParam->hasSessionId());
    EXPECT_EQ(pathParam->normalized(), "http://h/a?x=2");
}

TEST(UriObject, LinkMadeWithItsAbsoluteTextKeepsThePathFormUntilMadeAbsolute)
{
    const auto uri = createURIObject("page.htm?x=1#f", "http://h/dir/page.htm?x=1#f");
    ASSERT_NE(uri, nullptr);
    EXPECT_EQ(uri->validity, 2);
    EXPECT_EQ(uri->original(), "/dir/page.htm?x=1#f");
    EXPECT_EQ(uri->fullOriginal(), "http://h/dir/page.htm?x=1");
    EXPECT_EQ(uri->normalized(), "http://h/dir/page.htm?x=1");

    uri->makeAbsolute();
    EXPECT_EQ(uri->original(), "http://h/dir/page.htm?x=1");
    EXPECT_EQ(uri->validity, 1);
    EXPECT_EQ(uri->normalized(), "http://h/dir/page.htm?x=1");

    const auto same = createURIObject("http://h/x", "http://h/x");
    EXPECT_EQ(same->validity, 1);
}

TEST(UriObject, FileAddressesUsePosixPathsAndKeepOldDriveKeys)
{
    const auto posix = createURIObject("file:///home/site/a.htm#Top");
    EXPECT_EQ(posix->authority(), "localhost");
    EXPECT_EQ(posix->path(), "/home/site/a.htm");
    EXPECT_EQ(posix->original(), "/home/site/a.htm");
    EXPECT_EQ(posix->fullOriginal(), "file:///home/site/a.htm");
    EXPECT_EQ(posix->fileName(), "a.htm");
    EXPECT_EQ(posix->fragment(), "Top");
    EXPECT_EQ(posix->buildText(0), "file://localhost/home/site/a.htm");

    const auto withFull = createURIObject("a.htm", "file:///home/site/a.htm");
    EXPECT_EQ(withFull->validity, 1);
    EXPECT_EQ(withFull->normalized(), "/home/site/a.htm");

    const auto host = createURIObject("file://server/share/a.htm");
    EXPECT_EQ(host->authority(), "server");
    EXPECT_EQ(host->path(), "/share/a.htm");
    EXPECT_EQ(host->fullOriginal(), "file://server/share/a.htm");

    for (const char* text : {"C:\\Site\\A.htm", "file:///C:/Site/A.htm"}) {
        const auto drive = createURIObject(text, {}, true);
        EXPECT_EQ(drive->fullOriginal(), "file:///C:\\Site\\A.htm") << text;
        EXPECT_EQ(drive->path(), "C:\\Site\\A.htm") << text;
        EXPECT_EQ(drive->fileName(), "A.htm") << text;
    }
    // A "file:///", "file://" or "file:\" met later in a text of no known file form is no
    // part of it: the text stays as it is, and the clone, made from it, has the same key.
    // So is "file:\" before a drive that is no letter.
    for (const char* text : {"File:/site/file:\\dir/x.htm", "fIle:///site/file:///", "file:/dir/file://host/x",
                             "file:\\1:\\x.htm"}) {
        SCOPED_TRACE(text);
        const auto unknownForm = createURIObject("", text);
        ASSERT_NE(unknownForm, nullptr);
        EXPECT_EQ(unknownForm->fullOriginal(), text);
        const auto unknownFormClone = unknownForm->clone();
        ASSERT_NE(unknownFormClone, nullptr);
        EXPECT_EQ(unknownFormClone->normalized(), unknownForm->normalized());
    }

    const auto repaired = createURIObject("file://C:\\x.htm");
    EXPECT_EQ(repaired->original(), "C:\\x.htm");
    EXPECT_EQ(repaired->fullOriginal(), "file:///C:\\x.htm");
}

TEST(UriObject, CaseInsensitiveSwitchKeepsEachClassOfKey)
{
    const auto http = createURIObject("http://H/Dir/A.htm");
    http->makeCaseInsensitive();
    EXPECT_TRUE(http->lowerCase);
    EXPECT_EQ(http->normalized(), "http://h/dir/a.htm");

    // A file key stays the path alone, whichever way the object was made.
    const auto file = createURIObject("A.htm", "file:///Site/A.htm");
    ASSERT_EQ(file->validity, 1);
    file->makeCaseInsensitive();
    EXPECT_EQ(file->normalized(), "/site/a.htm");
    file->makeAbsolute();
    EXPECT_EQ(file->normalized(), "/site/a.htm");
    file->setCookieContext(1, 2, 3);
    EXPECT_EQ(file->normalized(), "/site/a.htm");
}

TEST(UriObject, EqualityFollowsKindAndKeyOrTheSelectedText)
{
    const auto a = createURIObject("http://h/p?b=2&a=1#x");
    const auto b = createURIObject("HTTP://H:80/p?a=1&b=2");
    const auto c = createURIObject("http://h/p?a=1");
    const auto ftp = createURIObject("ftp://h/p?a=1&b=2");
    EXPECT_TRUE(a->equals(*a, 0));
    EXPECT_TRUE(a->equals(*b, 0));
    EXPECT_FALSE(a->equals(*c, 0));
    EXPECT_TRUE(a->equals(*c, kUriNoQuery));
    EXPECT_FALSE(a->equals(*b, kUriWithFragment));
    EXPECT_FALSE(a->equals(*ftp, kUriNoScheme));
    EXPECT_TRUE(a->equalsText("http://h/p?a=1&b=2", 0));
    EXPECT_FALSE(a->equalsText("http://h/P?a=1&b=2", 0));
    EXPECT_TRUE(a->equalsText("http://h/P?a=1&b=2", kUriLowerPath));
    EXPECT_FALSE(a->equalsText("no scheme", 0));
}

TEST(UriObject, ComparePartsDecidesWhatLiesInsideASiteFolder)
{
    struct Row {
        const char* site;
        const char* other;
        unsigned parts;
        bool inside;
    };
    const unsigned kInside = kUriCompareScheme | kUriCompareAuthority | kUriComparePathPrefix;
    const Row rows[] = {
        {"http://h/docs/", "http://h/docs", kInside, true},
        {"http://h/docs/", "http://h/docs/", kInside, true},
        {"http://h/docs/", "http://h/docs/a.htm", kInside, true},
        {"http://h/docs/", "http://h/docsx/a.htm", kInside, false},
        {"http://h/docs/", "http://h/x/docs", kInside, false},
        {"http://h/docs/", "https://h/docs/a.htm", kInside, false},
        {"http://h/docs/", "http://other/docs/a.htm", kInside, false},
        {"http://h/", "http://h/any/where.htm", kInside, true},
        {"http://h/dir", "http://h/dir/", kUriComparePath, true},
        {"http://h/dir", "http://h/dirx", kUriComparePath, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.site) + " / " + row.other);
        const auto site = createURIObject(row.site);
        const auto other = createURIObject(row.other);
        EXPECT_EQ(site->compareParts(*other, row.parts), row.inside);
    }
    EXPECT_NE(createURIObject("http://h/dir")->normalized(), createURIObject("http://h/dir/")->normalized());
}

TEST(UriObject, TextFormsAreCutFromTheTextAsWritten)
{
    const auto uri = createURIObject("http://www.example.com/docs/guide/page.htm?x=1#f");
    EXPECT_EQ(uri->textOfParts(0x03), "http://www.example.com/");
    EXPECT_EQ(uri->textOfParts(0x0B), "http://www.example.com/docs/guide");
    EXPECT_EQ(uri->textOfParts(0x0A), "//www.example.com/docs/guide");
    EXPECT_EQ(uri->textOfParts(0x07), "http://www.example.com/docs/guide/page.htm");
    EXPECT_EQ(uri->textOfParts(0x10 | 0x20), "?x=1#f");
    EXPECT_EQ(createURIObject("http://h/page.htm")->textOfParts(0x0B), "http://h/");
    EXPECT_EQ(createURIObject("http://h")->textOfParts(0x0B), "http://h/");

    EXPECT_EQ(createURIObject("http://h/a.htm")->text_of(2), "http://h/a.htm#");
    EXPECT_EQ(uri->text_of(2), "http://www.example.com/docs/guide/page.htm?x=1#f");
    EXPECT_EQ(uri->text_of(1), "http://www.example.com/docs/guide/page.htm?x=1");
    EXPECT_EQ(uri->text_of(0), "/docs/guide/page.htm?x=1");
    EXPECT_EQ(createURIObject("http://h/dir/")->text_of(0), "http://h/dir/");
    EXPECT_EQ(uri->text_of(7), "");
}

TEST(UriObject, GetFileNameReportsTheSizeItNeeds)
{
    const auto uri = createURIObject("http://h/dir/page.htm?x=1");
    char buffer[16] = "junk";
    std::uint32_t size = sizeof buffer;
    EXPECT_TRUE(uri->getFileName(buffer, &size));
    EXPECT_STREQ(buffer, "page.htm");

    char small[8] = "junk";
    size = sizeof small;
    EXPECT_FALSE(uri->getFileName(small, &size));
    EXPECT_STREQ(small, "");
    EXPECT_EQ(size, 9u);

    size = sizeof buffer;
    EXPECT_TRUE(createURIObject("http://h/dir/")->getFileName(buffer, &size));
    EXPECT_STREQ(buffer, "http://h/dir/");
}

TEST(UriObject, AgentRulesTreatSpacesAsTheEmulatedBrowserDoes)
{
    // A browser sends a space as "%20" and keeps the fragment as written.
    for (const int agent : {0, 2, 5}) {
        const auto sent = createURIObject("http://h/_sources/a b.rst.txt#Top Part");
        const std::string key = sent->normalized();
        sent->applyAgentRules(agent);
        EXPECT_EQ(sent->validity, 1) << agent;
        EXPECT_EQ(sent->fullOriginal(), "http://h/_sources/a%20b.rst.txt") << agent;
        EXPECT_EQ(sent->fragment(), "Top%20Part") << agent;
        EXPECT_EQ(sent->normalized(), key) << agent;
    }

    const auto encoded = createURIObject("http://h/a b.htm#Top Part");
    const std::string key = encoded->normalized();
    encoded->applyAgentRules(6);
    EXPECT_EQ(encoded->validity, 1);
    EXPECT_EQ(encoded->fullOriginal(), "http://h/a%20b.htm");
    EXPECT_EQ(encoded->path(), "/a%20b.htm");
    EXPECT_EQ(encoded->fragment(), "top%20part");
    EXPECT_EQ(encoded->normalized(), key);

    // A blank only in the parts kept outside the text: the fragment, and a link's path form
    // with it.
    for (const char* link : {"http://h/a.htm#Top Part", "a.htm#Top Part"}) {
        const auto fragmentOnly = createURIObject(link, "http://h/a.htm#Top Part", false, false, 0);
        fragmentOnly->applyAgentRules(0);
        EXPECT_EQ(fragmentOnly->fullOriginal(), "http://h/a.htm") << link;
        EXPECT_EQ(fragmentOnly->fragment(), "Top%20Part") << link;
        EXPECT_EQ(fragmentOnly->normalized(), "http://h/a.htm") << link;
        EXPECT_EQ(fragmentOnly->text_of(2), "http://h/a.htm#Top%20Part") << link;
    }
    const auto blankless = createURIObject("a.htm#Top", "http://h/a.htm#Top", false, false, 0);
    blankless->applyAgentRules(0);
    EXPECT_EQ(blankless->original(), "/a.htm#Top");
    EXPECT_EQ(blankless->fragment(), "Top");

    const auto untouched = createURIObject("http://h/a b.htm");
    untouched->applyAgentRules(3);
    EXPECT_EQ(untouched->validity, 1);
    EXPECT_EQ(untouched->fullOriginal(), "http://h/a b.htm");

    const auto file = createURIObject("file:///a b.htm#Top Part");
    file->applyAgentRules(4);
    EXPECT_EQ(file->fragment(), "top%20part");
    EXPECT_EQ(file->path(), "/a b.htm");
}

class RecordingCookieStore : public CookieStore {
public:
    Intake takeCookies(const std::string& header, const CUri& uri, std::uint32_t state) override
    {
        calls.push_back("take " + header + " " + uri.normalized() + " " + std::to_string(state));
        return {7, 8};
    }
    std::string cookieHeader(const CUri& uri, std::uint32_t state) override
    {
        calls.push_back("header " + uri.normalized() + " " + std::to_string(state));
        return "Cookie: a=1";
    }
    bool isSecure(const CUri&, std::uint32_t state) override { return state == 5; }

    std::vector<std::string> calls;
};

TEST(UriObject, CookieOperationsGoThroughTheInstalledStore)
{
    const auto http = createURIObject("http://h/a", {}, false, false, 5);
    const auto https = createURIObject("https://h/a");
    const auto ftp = createURIObject("ftp://h/a");
    EXPECT_EQ(http->cookieState, 5u);

    std::string header = "stale";
    http->cookieHeader(header);
    EXPECT_EQ(header, "");
    EXPECT_EQ(http->takeCookies("Set-Cookie: a=1"), 0u);
    EXPECT_FALSE(http->isSecure());
    EXPECT_TRUE(https->isSecure());

    const auto store = std::make_shared<RecordingCookieStore>();
    EXPECT_EQ(SetCookieStore(store), nullptr);
    http->cookieHeader(header);
    EXPECT_EQ(header, "Cookie: a=1");
    EXPECT_EQ(http->takeCookies("Set-Cookie: a=1"), 8u);
    EXPECT_EQ(http->responseCookieSet(), 7u);
    EXPECT_EQ(http->newCookieState(), 8u);
    EXPECT_FALSE(http->isSecure());  // the store's secure cookie does not upgrade http
    EXPECT_TRUE(https->isSecure());
    EXPECT_FALSE(ftp->isSecure());
    EXPECT_EQ(SetCookieStore(nullptr), store);
    EXPECT_EQ(store->calls, (std::vector<std::string>{"header http://h/a 5", "take Set-Cookie: a=1 http://h/a 5"}));
}

TEST(UriObject, CloneIsTheSameAddressWithTheSameCookieNumbers)
{
    const auto absolute = createURIObject("http://h/p.htm?b=1&a=2#Frag", {}, true, false, 3);
    absolute->setCookieContext(3, 4, 5);
    const auto relative = createURIObject("p.htm#Frag", "http://h/dir/p.htm#Frag");
    const auto moved = createURIObject("p.htm#Frag", "http://h/dir/p.htm#Frag");
    moved->makeAbsolute();
    for (const CUri* uri : {absolute.get(), relative.get(), moved.get()}) {
        SCOPED_TRACE(uri->original());
        const auto copy = uri->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->kind, uri->kind);
        EXPECT_EQ(copy->validity, uri->validity);
        EXPECT_EQ(copy->normalized(), uri->normalized());
        EXPECT_EQ(copy->fullOriginal(), uri->fullOriginal());
        EXPECT_EQ(copy->fragment(), uri->fragment());
        EXPECT_EQ(copy->lowerCase, uri->lowerCase);
        EXPECT_EQ(copy->cookieState, uri->cookieState);
        EXPECT_EQ(copy->responseCookieSet(), uri->responseCookieSet());
        EXPECT_EQ(copy->newCookieState(), uri->newCookieState());
    }
    EXPECT_EQ(absolute->clone()->original(), absolute->original());
    EXPECT_EQ(relative->clone()->original(), relative->original());
}

// The numbers a response leaves are kept in the object's bits when they say "nothing new"
// and in its side block otherwise; each combination reads back as given, through a copy,
// and after the next response's numbers replace it.
TEST(UriObject, CookieNumbersReadBackAsGiven)
{
    struct Row {
        std::uint32_t state, responseSet, newState;
    };
    const Row rows[] = {
        {0, 0, 0}, {5, 0, 0}, {5, 0, 5}, {0, 0, 7}, {5, 0, 9}, {5, 7, 5}, {5, 7, 8}, {0, 7, 0}, {0xFFFFFFFFu, 1, 0xFFFFFFFEu},
    };
    for (const char* text : {"http://h/a.htm", "http://h/a.htm?b=1&a=2#F", "ftp://h/f.zip"}) {
        const auto uri = createURIObject(text);
        ASSERT_NE(uri, nullptr);
        const std::string key = uri->normalized();
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(text) + " " + std::to_string(row.state) + " " + std::to_string(row.responseSet) + " " +
                         std::to_string(row.newState));
            uri->setCookieContext(row.state, row.responseSet, row.newState);
            const auto copy = uri->clone();
            for (const CUri* read : {uri.get(), copy.get()}) {
                EXPECT_EQ(read->cookieState, row.state);
                EXPECT_EQ(read->responseCookieSet(), row.responseSet);
                EXPECT_EQ(read->newCookieState(), row.newState);
                EXPECT_EQ(read->normalized(), key);
            }
        }
    }
}

TEST(UriObject, CloneCopiesEveryPartAndTheClassOfEachKind)
{
    struct Row {
        const char* text;
        const char* fullText;
    };
    const Row rows[] = {
        {"p.htm;v=1?b=1&sid=2&a=2#F", "http://u@H:8080/d/p.htm;v=1?b=1&sid=2&a=2#F"},
        {"file:///home/site/A b.htm#x", ""},
        {"C:\\Site\\A.htm", ""},
        {"mailto:Web@Example.test", ""},
        {"ftp://h/pub/f.zip", ""},
        {"news:comp.lang", ""},
        {"telnet://h:23/", ""},
        {"gopher://h/1", ""},
        {"http://h/a/../b", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto uri = createURIObject(row.text, row.fullText, false, false, 4);
        ASSERT_NE(uri, nullptr);
        uri->setCookieContext(4, 5, 6);
        const auto copy = uri->clone();
        ASSERT_NE(copy, nullptr);
        const CUri& a = *uri;
        const CUri& b = *copy;
        EXPECT_EQ(typeid(a), typeid(b));
        EXPECT_EQ(b.original(), a.original());
        EXPECT_EQ(b.fullOriginal(), a.fullOriginal());
        EXPECT_EQ(b.normalized(), a.normalized());
        EXPECT_EQ(b.kind, a.kind);
        EXPECT_EQ(b.validity, a.validity);
        EXPECT_EQ(b.hasSessionId(), a.hasSessionId());
        EXPECT_EQ(b.textOfParts(0x3F), a.textOfParts(0x3F));
        for (const unsigned flags : {0u, unsigned(kUriWithFragment | kUriFragmentCase), unsigned(kUriNoPathParams | kUriLowerPath)})
            EXPECT_EQ(b.buildText(flags), a.buildText(flags));
        EXPECT_EQ(b.cookieState, 4u);
        EXPECT_EQ(b.newCookieState(), 6u);
        EXPECT_TRUE(a.equals(b, 0));
    }
    // Changes made after parsing travel with the copy: the agent's encoding of a space, a
    // switch to a case-insensitive key.
    const auto encoded = createURIObject("http://h/a b.htm");
    encoded->applyAgentRules(5);
    EXPECT_EQ(encoded->clone()->fullOriginal(), "http://h/a%20b.htm");
    const auto folded = createURIObject("http://h/A.htm");
    folded->makeCaseInsensitive();
    const auto foldedCopy = folded->clone();
    EXPECT_EQ(foldedCopy->normalized(), "http://h/a.htm");
    foldedCopy->makeCaseInsensitive();
    EXPECT_EQ(foldedCopy->normalized(), "http://h/a.htm");
}

TEST(UriObject, PlainAbsoluteHttpTextsAreTheirOwnKey)
{
    struct Row {
        const char* text;
        bool own;           // isOwnHttpKey with a case-sensitive key
        bool ownLowerCase;  // with a case-insensitive one
    };
    const Row rows[] = {
        {"http://127.0.0.1/site/a.html", true, true},
        {"https://www.example.test/d-1/f_2.~x/", true, true},
        {"http://h/", true, true},
        {"http://h/Dir/Page.HTM", true, false},
        {"http://h", false, false},
        {"http://H/a", false, false},
        {"HTTP://h/a", false, false},
        {"http://127.0.0.1:48491/f0/p1.html", true, true},
        {"https://h:80/a", true, true},
        {"http://h:0080/a", true, true},
        {"http://h:80/a", false, false},
        {"https://h:443/a", false, false},
        {"http://h:/a", false, false},
        {"http://:8080/a", false, false},
        {"http://h:8a/a", false, false},
        {"http://h:1:2/a", false, false},
        {"http://u@h/a", false, false},
        {"http://h/%61", false, false},
        {"http://h/a?b=1", false, false},
        {"http://h/a?", false, false},
        {"http://h/a#top", false, false},
        {"http://h/a;v=1", false, false},
        {"http://h/a b", false, false},
        {"http://h/a\\b", false, false},
        {"http://h/a//b", false, false},
        {"http://h/a/./b", false, false},
        {"http://h/a/..", false, false},
        {"http://h/a/.", false, false},
        {"http://h/./a", false, false},
        {"http://h//a", false, false},
        {"http://h/..x/.../a.", true, true},
        {"http://h/a/", true, true},
        {"http://h/a/b/", true, true},
        {"http://h/A~b/", true, false},
        {"http://h/.", false, false},
        {"http://h/..", false, false},
        {"http://h/a//", false, false},
        {"http://h///", false, false},
        {"http://h/a/../", false, false},
        {"http://h/a/./", false, false},
        {"http://h/.a/a./", true, true},
        {"http://h/./", false, false},
        {"http://h/a%2Fb", false, false},
        {"http://h/a\x7f", false, false},
        {"http://h/a@b", false, false},
        {"http://h/a:b", false, false},
        {"http://h/\xff", false, false},
        {"http://h/a/Z", true, false},
        {"http://h/caf\xc3\xa9", false, false},
        {"ftp://h/a", false, false},
        {"file:///a", false, false},
        {"", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(isOwnHttpKey(row.text, false), row.own);
        EXPECT_EQ(isOwnHttpKey(row.text, true), row.ownLowerCase);
        // Whenever the text is taken for its key, the factory's object keys as the text, and
        // so does the key built from the object's parts.
        for (const bool lowerCase : {false, true}) {
            if (!isOwnHttpKey(row.text, lowerCase))
                continue;
            const auto own = createURIObject(row.text, {}, lowerCase, false, 0);
            ASSERT_NE(own, nullptr);
            EXPECT_EQ(own->buildText(lowerCase ? unsigned{kUriLowerPath} : 0u), row.text);
            for (const char* link : {row.text, "page.html", "../x/y.html"}) {
                const auto uri = createURIObject(link, row.text, lowerCase, false, 0);
                ASSERT_NE(uri, nullptr);
                EXPECT_EQ(uri->normalized(), row.text);
                EXPECT_EQ(uri->kind, kUriKindHttp);
            }
        }
    }
}

TEST(UriObject, LongPathsAreTheirOwnKeyByEveryByteOfThem)
{
    // A long path is looked at 16 bytes at a time, its last bytes in a block that overlaps
    // the one before: a byte or a segment that keeps a text from being its own key, at each
    // place of paths of up to 66 bytes.
    struct Row {
        const char* piece;  // put into a plain path
        bool own;
        bool ownLowerCase;
    };
    const Row rows[] = {
        {"x", true, true},   {"Q", true, false},  {"%", false, false},   {"?", false, false},
        {" ", false, false}, {":", false, false}, {"\x80", false, false}, {"@", false, false},
        {"`", false, false}, {"{", false, false}, {"[", false, false},    {"/", false, false},
        {".a", true, true},  {"a.", true, true},  {"...", true, true},    {"-._~9", true, true},
    };
    for (const Row& row : rows) {
        for (std::size_t before = 1; before <= 44; ++before) {
            for (const std::size_t after : {std::size_t {0}, std::size_t {1}, std::size_t {15}}) {
                const std::string text =
                    "http://h/" + std::string(before, 'a') + "/" + row.piece + std::string(after, 'b') + "/c";
                SCOPED_TRACE(text);
                EXPECT_EQ(isOwnHttpKey(text, false), row.own);
                EXPECT_EQ(isOwnHttpKey(text, true), row.ownLowerCase);
            }
        }
    }
    for (std::size_t size = 1; size <= 44; ++size) {
        const std::string folder = "http://h/" + std::string(size, 'a');
        SCOPED_TRACE(folder);
        EXPECT_TRUE(isOwnHttpKey(folder + "/", true));
        EXPECT_FALSE(isOwnHttpKey(folder + "/.", false));
        EXPECT_FALSE(isOwnHttpKey(folder + "/..", false));
        EXPECT_TRUE(isOwnHttpKey(folder + "/...", false));
        EXPECT_FALSE(isOwnHttpKey(folder + "//", false));
        EXPECT_FALSE(isOwnHttpKey(folder + "/./c", false));
        EXPECT_FALSE(isOwnHttpKey(folder + "/../c", false));
        EXPECT_TRUE(isOwnHttpKey(folder + "/.../c", false));
        EXPECT_FALSE(isOwnHttpKey("http://h//" + std::string(size, 'a'), false));
        EXPECT_TRUE(isOwnHttpKey("http://h/." + std::string(size, 'a'), false));
        EXPECT_FALSE(isOwnHttpKey("http://h/./" + std::string(size, 'a'), false));
    }
}

TEST(UriObject, CleanedTextsAreKeyedAsTheirCleanForms)
{
    struct Row {
        const char* link;
        const char* full;
    };
    const Row rows[] = {
        {"a&amp;b.html", "http://h/d/a&amp;b.html"},
        {" page.html ", " http://h/page.html "},
        {"x.html?a=1&amp;b=2", "HTTP://H/x.html?a=1&amp;b=2"},
        {"p&#65;ge.html", ""},
        {"", "http://h/&#x41;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.link);
        std::string link = row.link;
        std::string full = row.full;
        cleanupUri(link);
        cleanupUri(full);
        const std::string given = row.full;
        const auto cleaned = createURIObject(row.link, given, false, true, 0);
        const auto clean = createURIObject(link, full, false, false, 0);
        EXPECT_EQ(given, row.full);
        ASSERT_EQ(cleaned == nullptr, clean == nullptr);
        if (clean) {
            EXPECT_EQ(cleaned->normalized(), clean->normalized());
            EXPECT_EQ(cleaned->fullOriginal(), clean->fullOriginal());
            EXPECT_EQ(cleaned->original(), clean->original());
            EXPECT_EQ(cleaned->validity, clean->validity);
        }
    }
}

TEST(UriObject, TextArgumentsMayNameStringResources)
{
    static const platform::framework::StringRow kRows[] = {{61001, "HTTP://H/Res.htm"}};
    platform::framework::RegisterStrings(kRows);
    const auto uri = createURIObject(61001u);
    ASSERT_NE(uri, nullptr);
    EXPECT_EQ(uri->normalized(), "http://h/Res.htm");
    EXPECT_EQ(createURIObject(61002u), nullptr);

    EXPECT_EQ(normalizeUriText("HTTP://H/A?b&a", false), "http://h/A?a&b");
    EXPECT_EQ(normalizeUriText("HTTP://H/A?b&a", true), "http://h/a?a&b");
    EXPECT_EQ(normalizeUriText("foo:x", false), "");
}

}  // namespace

TEST(UriObject, PartsKeptOutsideTheTextReadAsThoseInsideIt)
{
    // Most parts are read from the text itself; a long text, a changed part and a path form
    // that does not end the text are kept apart and must read the same.
    const std::string longPath = "/" + std::string(70000, 'x') + ".htm";
    const auto longUri = createURIObject("http://h:81" + longPath + "?q=1#F");
    ASSERT_NE(longUri, nullptr);
    EXPECT_EQ(longUri->path(), longPath);
    EXPECT_EQ(longUri->query(), "q=1");
    EXPECT_EQ(longUri->fragment(), "F");
    EXPECT_EQ(longUri->port(), "81");
    EXPECT_EQ(longUri->fileName(), longPath.substr(1));
    EXPECT_EQ(longUri->normalized(), "http://h:81" + longPath + "?q=1");
    EXPECT_EQ(longUri->clone()->path(), longPath);

    const auto emptyQuery = createURIObject("a.htm?", "http://h/a.htm?");
    ASSERT_NE(emptyQuery, nullptr);
    EXPECT_EQ(emptyQuery->original(), "/a.htm");
    EXPECT_STREQ(emptyQuery->originalCText(), "/a.htm");
    EXPECT_STREQ(createURIObject("b.htm?x=1", "http://h/d/b.htm?x=1")->originalCText(), "/d/b.htm?x=1");

    const auto uri = createURIObject("http://h/d/p.htm?a=1#top");
    const auto copy = uri->clone();
    copy->setQuery("b=2");
    copy->setFragment({});
    EXPECT_EQ(copy->query(), "b=2");
    EXPECT_EQ(copy->fragment(), "");
    EXPECT_EQ(copy->normalized(), "http://h/d/p.htm?a=1");
    EXPECT_EQ(uri->query(), "a=1");
    EXPECT_EQ(uri->fragment(), "top");

    // Spaces sent as "%20" change every part but not the key, also when the key was the text.
    const auto spaced = createURIObject("http://h/a b/c d.htm?e f");
    const std::string key = spaced->normalized();
    spaced->applyAgentRules(1);
    EXPECT_EQ(spaced->fullOriginal(), "http://h/a%20b/c%20d.htm?e%20f");
    EXPECT_EQ(spaced->path(), "/a%20b/c%20d.htm");
    EXPECT_EQ(spaced->fileName(), "c%20d.htm");
    EXPECT_EQ(spaced->query(), "e%20f");
    EXPECT_EQ(spaced->normalized(), key);
    const auto plain = createURIObject("http://h/x.htm");
    plain->applyAgentRules(4);
    EXPECT_EQ(plain->normalized(), "http://h/x.htm");
    EXPECT_EQ(plain->path(), "/x.htm");
}

// A link met with a fragment keeps its path form and the fragment outside the text, which
// ends before the "#". Each form reads the same from the object, from its copy, after its
// cookie numbers are kept beside them and after the fragment is set again.
TEST(UriObject, FragmentAndPathFormReadTheSameThroughEveryChange)
{
    const std::string longFragment(40000, 'f');
    struct Row {
        std::string text;
        std::string fullText;
        bool lowerCase;
        std::string original;  // as read back
        std::string fragment;
        std::string fullOriginal;
        std::string key;
    };
    const Row rows[] = {
        // A relative link with its absolute text: the path form and the fragment.
        {"page.html#sec-2", "http://h/d/page.html#sec-2", false, "/d/page.html#sec-2", "sec-2", "http://h/d/page.html",
         "http://h/d/page.html"},
        // The fragment's case is kept while the key is lower-cased.
        {"P.html#Top", "http://h/D/P.html#Top", true, "/D/P.html#Top", "Top", "http://h/D/P.html", "http://h/d/p.html"},
        // A fragment spelled like an earlier piece of the path, and a query before it.
        {"x.htm?q=1#x", "http://h/x.htm?q=1#x", false, "/x.htm?q=1#x", "x", "http://h/x.htm?q=1", "http://h/x.htm?q=1"},
        // An absolute text: the text as written is the original.
        {"http://h/d/p.html#Part", "", false, "http://h/d/p.html#Part", "Part", "http://h/d/p.html", "http://h/d/p.html"},
        // An empty fragment leaves only the "#" behind.
        {"p.html#", "http://h/p.html#", false, "/p.html", "", "http://h/p.html", "http://h/p.html"},
        // Parts too long for the side texts.
        {"p.html#" + longFragment, "http://h/p.html#" + longFragment, false, "/p.html#" + longFragment, longFragment,
         "http://h/p.html", "http://h/p.html"},
        // An empty query before the fragment is no part of the path form; a fragment that
        // holds a "#"; a text short enough to lie inside its string.
        {"x.htm?#f", "http://h/x.htm?#f", false, "/x.htm#f", "f", "http://h/x.htm?", "http://h/x.htm"},
        {"p.html#a#b", "http://h/p.html#a#b", false, "/p.html#a#b", "a#b", "http://h/p.html#a", "http://h/p.html"},
        {"#a", "http://h/#a", false, "/#a", "a", "http://h/", "http://h/"},
        {"d/x.htm?q#" + longFragment.substr(0, 30), "http://h/d/x.htm?q#" + longFragment.substr(0, 30), false,
         "/d/x.htm?q#" + longFragment.substr(0, 30), longFragment.substr(0, 30), "http://h/d/x.htm?q", "http://h/d/x.htm?q"},
        // Not HTTP.
        {"ftp://h/pub/f.zip#Part", "", false, "ftp://h/pub/f.zip#Part", "Part", "ftp://h/pub/f.zip", "ftp://h/pub/f.zip"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 40));
        const auto uri = createURIObject(row.text, row.fullText, row.lowerCase, false, 0);
        ASSERT_NE(uri, nullptr);
        const auto check = [&row](const CUri& read, std::string_view fragment) {
            EXPECT_EQ(read.original(), row.original);
            EXPECT_EQ(std::string(read.originalCText()), row.original);
            EXPECT_EQ(read.fragment(), fragment);
            EXPECT_EQ(read.fullOriginal(), row.fullOriginal);
            EXPECT_EQ(read.normalized(), row.key);
            EXPECT_EQ(read.text_of(2), row.fullOriginal + "#" + std::string(fragment));
            EXPECT_EQ(read.buildText(kUriWithFragment | kUriFragmentCase),
                      read.buildText(0) + (fragment.empty() ? "" : "#" + std::string(fragment)));
        };
        check(*uri, row.fragment);
        check(*uri->clone(), row.fragment);

        uri->setCookieContext(3, 4, 5);
        check(*uri, row.fragment);
        const auto withCookies = uri->clone();
        check(*withCookies, row.fragment);
        EXPECT_EQ(withCookies->responseCookieSet(), 4u);
        EXPECT_EQ(withCookies->newCookieState(), 5u);

        for (const std::string& fragment : {std::string("Other"), row.fragment, std::string(), longFragment}) {
            uri->setFragment(fragment);
            check(*uri, fragment);
            check(*uri->clone(), fragment);
        }
        // A fragment cut from the object's own path form.
        const std::string piece(std::string_view(row.original).substr(1, 3));
        uri->setFragment(std::string_view(uri->original()).substr(1, 3));
        check(*uri, piece);
        check(*uri->clone(), piece);
        EXPECT_EQ(uri->newCookieState(), 5u);
    }
}
