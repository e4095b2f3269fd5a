// A link resolved once for a folder gives, on another page of that folder, what resolving
// it alone gives there: the same cleaned and absolute text, and so the same element (key,
// address, kind, external mark, state) and the same answer to whether it is its own key. Links that read more of their page's address than
// its folder, and pages of another folder, host, scheme or site root, are not served.

#include "ResolvedLinkCache.h"

#include "LinkTableSite.h"
#include "SiteManagerDouble.h"
#include "SymbolTable.h"
#include "Uri.h"
#include "UriFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct LinkCase {
    const char* name;
    SiteSetting site;
    const char* firstPage;   // resolves firstLink first
    const char* secondPage;  // then resolves secondLink (firstLink when null)
    const char* firstLink;
    const char* secondLink;
    bool served;  // the second link is given the first one's answer
};

constexpr SiteSetting kHttp {"http://example.test/docs/"};
constexpr SiteSetting kHttpNoCase {"http://example.test/docs/", false};
constexpr SiteSetting kHttpAgentRules {"http://example.test/docs/", true, true, 1};
constexpr SiteSetting kFiles {"file:///srv/site/", true, false, 0, 2};
constexpr const char* kP1 = "http://example.test/docs/a/p1.html";
constexpr const char* kP2 = "http://example.test/docs/a/p2.html";

const std::vector<LinkCase>& linkCases()
{
    static const std::vector<LinkCase> cases {
        {"relative", kHttp, kP1, kP2, "lib/x.html", nullptr, true},
        {"parent folder", kHttp, kP1, kP2, "../x.html", nullptr, true},
        {"above the root", kHttp, kP1, kP2, "../../../x.html", nullptr, true},
        {"dot segment", kHttp, kP1, kP2, "./x.html", nullptr, true},
        {"dot alone", kHttp, kP1, kP2, ".", nullptr, true},
        {"query", kHttp, kP1, kP2, "x.html?v=1&b=2", nullptr, true},
        {"path parameters", kHttp, kP1, kP2, "x.html;v=1", nullptr, true},
        {"path parameters alone", kHttp, kP1, kP2, ";v=1", nullptr, true},
        {"encoded", kHttp, kP1, kP2, "a%20b%2Fc.html", nullptr, true},
        {"encoded dot segment", kHttp, kP1, kP2, "%2e%2e/x.html", nullptr, true},
        {"capitals", kHttp, kP1, kP2, "Lib/X.HTML", nullptr, true},
        {"capitals, site without case", kHttpNoCase, kP1, kP2, "Lib/X.HTML", nullptr, true},
        {"page in capitals, site without case", kHttpNoCase, kP1, "http://example.test/docs/A/p2.html", "x.html",
         nullptr, false},
        {"written absolute", kHttp, kP1, kP2, "http://example.test/docs/x.html", nullptr, true},
        {"absolute with dot segments", kHttp, kP1, kP2, "http://example.test/docs/x/../y.html", nullptr, true},
        {"from the site root", kHttp, kP1, kP2, "/docs/x.html", nullptr, true},
        {"agent rules", kHttpAgentRules, kP1, kP2, "Lib/X.html#Part", nullptr, true},
        {"with fragment", kHttp, kP1, kP2, "x.html#part", nullptr, true},
        {"external", kHttp, kP1, kP2, "http://other.test/x.html", nullptr, true},
        {"mail address", kHttp, kP1, kP2, "mailto:a@example.test", nullptr, true},
        {"script", kHttp, kP1, kP2, "javascript:void(0)", nullptr, true},
        {"local files", kFiles, "file:///srv/site/a/p1.html", "file:///srv/site/a/p2.html", "x.html", nullptr, true},
        {"local files, from the root", kFiles, "file:///srv/site/a/p1.html", "file:///srv/site/a/p2.html", "/x.html",
         nullptr, true},
        {"local files, parent folder", kFiles, "file:///srv/site/a/p1.html", "file:///srv/site/a/p2.html",
         "../x.html", nullptr, true},
        {"other spelling", kHttp, kP1, kP2, "x.html", "./x.html", false},
        {"other case", kHttp, kP1, kP2, "x.html", "X.html", false},
        {"folder page", kHttp, kP1, "http://example.test/docs/a/", "x.html", nullptr, true},
        {"page with a query", kHttp, kP1, "http://example.test/docs/a/p.php?d=/b/c", "x.html", nullptr, true},
        // What is read of a page's address beyond its folder.
        {"query alone", kHttp, kP1, kP2, "?q=2", nullptr, false},
        {"fragment alone", kHttp, kP1, kP2, "#top", nullptr, false},
        {"no host", kHttp, kP1, kP2, "//", nullptr, false},
        {"no scheme", kHttp, kP1, kP2, "//other.test/x.html", nullptr, false},
        {"no host, fragment", kHttp, kP1, kP2, "//#x", nullptr, false},
        // Links clean-up changes.
        {"spaces around", kHttp, kP1, kP2, " x.html ", nullptr, false},
        {"backslash in link", kHttp, kP1, kP2, "sub\\x.html", nullptr, true},
        {"backslash in page", kHttp, "http://example.test/docs\\a\\p1.html", "http://example.test/docs\\a\\p2.html",
         "x.html", nullptr, false},
        // Pages of another folder.
        {"base element into another folder", kHttp, kP1, "http://example.test/docs/b/", "x.html", nullptr, false},
        {"redirected page", kHttp, kP1, "http://example.test/moved/p1.html", "x.html", nullptr, false},
        {"sub-folder", kHttp, kP1, "http://example.test/docs/a/b/p.html", "x.html", nullptr, false},
        {"other host", kHttp, kP1, "http://other.test/docs/a/p2.html", "x.html", nullptr, false},
        {"other port", kHttp, kP1, "http://example.test:8080/docs/a/p2.html", "/x.html", nullptr, false},
        {"other scheme", kHttp, kP1, "https://example.test/docs/a/p2.html", "//other.test/x", nullptr, false},
    };
    return cases;
}

class ResolvedLinkCacheTable : public ::testing::TestWithParam<LinkCase> {
protected:
    ResolvedLinkCacheTable() : m_site(GetParam().site.root) { applySiteSetting(m_site, GetParam().site); }

    SiteManagerDouble m_site;
};

// What filing reads of a resolved link and of the element built from it.
void expectSameAnswer(const CElement::ResolvedLink& cached, const CElement::ResolvedLink& alone,
                      ISiteManagerServices& site)
{
    EXPECT_EQ(cached.cleaned, alone.cleaned);
    EXPECT_EQ(cached.absolute, alone.absolute);
    const CElement fromCache(cached, &site, 3);
    const CElement own(alone, &site, 3);
    ASSERT_EQ(fromCache.m_pURI != nullptr, own.m_pURI != nullptr);
    if (own.m_pURI) {
        EXPECT_EQ(fromCache.m_pURI->normalized(), own.m_pURI->normalized());
        EXPECT_EQ(fromCache.m_pURI->fullOriginal(), own.m_pURI->fullOriginal());
        EXPECT_EQ(fromCache.m_pURI->original(), own.m_pURI->original());
        EXPECT_EQ(fromCache.m_pURI->kind, own.m_pURI->kind);
    }
    EXPECT_EQ(fromCache.m_nKind, own.m_nKind);
    EXPECT_EQ(fromCache.m_bExternal, own.m_bExternal);
    EXPECT_EQ(fromCache.m_nLinkState, own.m_nLinkState);
}

// The cache's answer for link against base, checked against resolving it alone.
void expectResolvesAsAlone(CResolvedLinkCache& cache, const std::string& link, const CElement::LinkBase& base,
                           ISiteManagerServices& site)
{
    const auto cached = cache.resolve(link, base);
    const auto alone = CElement::resolve_link(link.c_str(), base);
    ASSERT_EQ(cached.has_value(), alone.has_value()) << link;
    if (!alone)
        return;
    expectSameAnswer(*cached, *alone, site);
    // Whether the address is its own key, asked twice (the second answer is the kept one),
    // and for another text (a local link whose folder was changed).
    const std::string changed = alone->absolute + "/Index.html";
    for (const bool lowerCase : {false, true}) {
        for (int twice = 0; twice < 2; ++twice)
            EXPECT_EQ(cache.own_http_key(cached->absolute, lowerCase), isOwnHttpKey(alone->absolute, lowerCase));
        EXPECT_EQ(cache.own_http_key(changed, lowerCase), isOwnHttpKey(changed, lowerCase));
    }
    // The symbol-table hash of the address likewise.
    for (int twice = 0; twice < 2; ++twice)
        EXPECT_EQ(cache.key_hash(cached->absolute), CSymbolTable::hash_of(alone->absolute));
    EXPECT_EQ(cache.key_hash(changed), CSymbolTable::hash_of(changed));
}

TEST_P(ResolvedLinkCacheTable, LinkOfAnotherPageResolvesAsAlone)
{
    const LinkCase& link = GetParam();
    const auto firstBase = CElement::resolve_base(link.firstPage, &m_site);
    const auto secondBase = CElement::resolve_base(link.secondPage, &m_site);
    ASSERT_TRUE(firstBase && secondBase);
    const std::string firstLink = link.firstLink;
    const std::string secondLink = link.secondLink ? link.secondLink : link.firstLink;
    CResolvedLinkCache cache;
    cache.use_base(*firstBase);
    expectResolvesAsAlone(cache, firstLink, *firstBase, m_site);
    cache.use_base(*secondBase);
    EXPECT_EQ(cache.holds(secondLink), link.served);
    expectResolvesAsAlone(cache, secondLink, *secondBase, m_site);
    // A third page of the first folder is given its folder's answer again.
    cache.use_base(*firstBase);
    expectResolvesAsAlone(cache, firstLink, *firstBase, m_site);
}

INSTANTIATE_TEST_SUITE_P(Links, ResolvedLinkCacheTable, ::testing::ValuesIn(linkCases()),
                         [](const ::testing::TestParamInfo<LinkCase>& info) {
                             return linkCaseTestName(info.param.name);
                         });

TEST(ResolvedLinkCache, SiteRootIsPartOfTheFolder)
{
    // A local site's absolute paths start at its root: the same folder under another root
    // resolves them elsewhere.
    SiteManagerDouble outer("file:///srv/site/");
    SiteManagerDouble inner("file:///srv/site/a/");
    outer.siteKind = inner.siteKind = 2;
    const auto outerBase = CElement::resolve_base("file:///srv/site/a/p.html", &outer);
    const auto innerBase = CElement::resolve_base("file:///srv/site/a/p.html", &inner);
    ASSERT_TRUE(outerBase && innerBase);
    CResolvedLinkCache cache;
    const std::string link = "/x.html";
    cache.use_base(*outerBase);
    const auto fromOuter = cache.resolve(link, *outerBase);
    cache.use_base(*innerBase);
    EXPECT_FALSE(cache.holds(link));
    const auto fromInner = cache.resolve(link, *innerBase);
    ASSERT_TRUE(fromOuter && fromInner);
    EXPECT_EQ(fromOuter->absolute, CElement::resolve_link(link.c_str(), *outerBase)->absolute);
    EXPECT_EQ(fromInner->absolute, CElement::resolve_link(link.c_str(), *innerBase)->absolute);
    EXPECT_NE(fromOuter->absolute, fromInner->absolute);
}

TEST(ResolvedLinkCache, StaysWithinItsCapacity)
{
    SiteManagerDouble site("http://example.test/");
    CResolvedLinkCache cache(8);
    for (int folder = 0; folder < 5; ++folder) {
        const std::string page = "http://example.test/f" + std::to_string(folder) + "/p.html";
        const auto base = CElement::resolve_base(page.c_str(), &site);
        ASSERT_TRUE(base);
        cache.use_base(*base);
        for (int i = 0; i < 20; ++i) {
            const std::string link = "x" + std::to_string(i % 7) + ".html";
            const auto cached = cache.resolve(link, *base);
            ASSERT_TRUE(cached);
            EXPECT_EQ(cached->absolute, CElement::resolve_link(link.c_str(), *base)->absolute);
            EXPECT_LE(cache.size(), 8U);
        }
    }
}

TEST(ResolvedLinkCache, RestsWhileLinksDoNotRepeat)
{
    // Pages whose links all differ: after a probe the cache keeps none; pages whose links
    // repeat are served again once the rest is over. Every answer is the one alone.
    SiteManagerDouble site("http://example.test/");
    const auto base = CElement::resolve_base("http://example.test/f/p.html", &site);
    ASSERT_TRUE(base);
    CResolvedLinkCache cache;
    int next = 0;
    const auto filePage = [&](bool repeating) {
        cache.use_base(*base);
        for (int i = 0; i < 64; ++i) {
            const std::string link = "x" + std::to_string(repeating ? i : next++) + ".html";
            expectResolvesAsAlone(cache, link, *base, site);
        }
    };
    for (std::size_t page = 0; page * 64 < CResolvedLinkCache::kProbeLinks; ++page)
        filePage(false);
    filePage(false);
    cache.use_base(*base);
    EXPECT_EQ(cache.size(), 0U);
    EXPECT_FALSE(cache.holds("x" + std::to_string(next - 1) + ".html"));
    for (std::size_t page = 0; page * 64 <= CResolvedLinkCache::kFirstRest + 64; ++page)
        filePage(true);
    cache.use_base(*base);
    EXPECT_TRUE(cache.holds("x1.html"));
}

TEST(ResolvedLinkCache, PoolLendsEachCacheToOneUserAtATime)
{
    CResolvedLinkCache::Pool pool;
    CResolvedLinkCache* first = nullptr;
    {
        const auto lease = pool.take();
        const auto other = pool.take();
        first = &*lease;
        EXPECT_NE(first, &*other);
    }
    const auto again = pool.take();
    EXPECT_TRUE(&*again == first || again->size() == 0);
}

}  // namespace
