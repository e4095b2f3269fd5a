// A link with a fragment that shares the element of an earlier link into the same page
// gives what its own element gives: the key, the address and kind, the anchor's name and
// the original text. Links that an element would write differently share nothing.

#include "FragmentTargets.h"

#include "LinkTableSite.h"
#include "SiteManagerDouble.h"
#include "Uri.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table: two links found in this order on the same page of a site set up as site
// says. The order counts, because the first link's element is filed and the second link then asks
// for it.
struct LinkPair {
    const char* name;
    SiteSetting site;
    const char* page;
    const char* first;
    const char* second;
    bool shared;  // the second link is filed with the first one's element
};

constexpr SiteSetting kHttp {"http://example.test/docs/"};
constexpr SiteSetting kHttpNoCase {"http://example.test/docs/", false};
// This setting and the next differ only in their last value, and the rows show the effect: after
// "a.html#x", the link "a.html#Y" shares nothing under this one but is shared under
// kHttpAgentRules.
constexpr SiteSetting kHttpLowerFragments {"http://example.test/docs/", true, true, 1};
constexpr SiteSetting kHttpAgentRules {"http://example.test/docs/", true, true, 0};
constexpr SiteSetting kFiles {"file:///srv/site/", true, false, 0, 2};

// Each row runs through both parameterised tests below, so a new row needs links that hold for
// both. Both links must resolve, since SharedLinkGivesWhatItsOwnElementGives fails otherwise, even
// for a row marked false. A row's name becomes part of the test's name, and GoogleTest rejects
// duplicates, so names must stay distinct after linkCaseTestName has converted them.
const std::vector<LinkPair>& linkPairs()
{
    // The rows marked false matter as much as the others: for them the test demands that no
    // element is found. Rows close to each other often differ in one detail only, so that a
    // failure points at the rule concerned, as with "a.html#x" followed by "a.html#y?z=1", which
    // is shared, and by "a.html#/route", which is not.
    static const std::vector<LinkPair> pairs {
        {"relative", kHttp, "http://example.test/docs/index.html", "lib/a.html#x", "lib/a.html#y", true},
        {"parent folder", kHttp, "http://example.test/docs/sub/p.html", "../lib/a.html#x", "../lib/a.html#Second", true},
        {"dot segment", kHttp, "http://example.test/docs/sub/p.html", "./a.html#x", "./a.html#y", true},
        {"query", kHttp, "http://example.test/docs/index.html", "a.html?v=1&b=2#x", "a.html?v=1&b=2#y", true},
        {"session query", kHttp, "http://example.test/docs/index.html", "a.html?sid=7;b=2#x", "a.html?sid=7;b=2#y", true},
        {"path parameters", kHttp, "http://example.test/docs/index.html", "a.html;v=1#x", "a.html;v=1#y", true},
        {"fragment only", kHttp, "http://example.test/docs/index.html", "#top", "#bottom", true},
        {"fragment only, page with query", kHttp, "http://example.test/docs/i.html?q=1", "#top", "#end", true},
        {"encoded page", kHttp, "http://example.test/docs/index.html", "a%20b.html#x", "a%20b.html#sec%2Dtwo", true},
        {"encoded fragment", kHttp, "http://example.test/docs/index.html", "a.html#%C3%A9t%C3%A9", "a.html#x%20y", true},
        {"capitals", kHttp, "http://example.test/docs/index.html", "Lib/A.HTML#x", "Lib/A.HTML#Y", true},
        {"capitals, site without case", kHttpNoCase, "http://example.test/docs/index.html", "Lib/A.HTML#x",
         "Lib/A.HTML#Y", true},
        {"written absolute", kHttp, "http://example.test/docs/index.html", "http://example.test/docs/a.html#x",
         "http://example.test/docs/a.html#y", true},
        {"host in capitals", kHttp, "http://example.test/docs/index.html", "http://Example.TEST/docs/a.html#x",
         "http://Example.TEST/docs/a.html#y", true},
        // The site's root names no port: an address with one lies outside the site.
        {"port written out", kHttp, "http://example.test/docs/index.html", "http://example.test:80/docs/a.html#x",
         "http://example.test:80/docs/a.html#y", false},
        {"from the site root", kHttp, "http://example.test/docs/sub/p.html", "/docs/a.html#x", "/docs/a.html#y", true},
        {"agent rules, capital", kHttpAgentRules, "http://example.test/docs/index.html", "a.html#x", "a.html#Y", true},
        {"agent rules", kHttpAgentRules, "http://example.test/docs/index.html", "a.html#x", "a.html#y", true},
        {"agent lowers fragments", kHttpLowerFragments, "http://example.test/docs/index.html", "a.html#x", "a.html#z",
         true},
        {"agent lowers a capital", kHttpLowerFragments, "http://example.test/docs/index.html", "a.html#x", "a.html#Y",
         false},
        {"agent lowers the first link's capital", kHttpLowerFragments, "http://example.test/docs/index.html",
         "a.html#X", "a.html#y", false},
        {"local files", kFiles, "file:///srv/site/index.html", "sub/a.html#x", "sub/a.html#y", true},
        {"local files, parent folder", kFiles, "file:///srv/site/sub/p.html", "../a.html#x", "../a.html#y", true},
        {"local files, fragment only", kFiles, "file:///srv/site/index.html", "#top", "#end", true},
        {"local files, agent lowers a capital", {"file:///srv/site/", true, true, 4, 2}, "file:///srv/site/index.html",
         "a.html#x", "a.html#Y", false},
        {"local files, query", kFiles, "file:///srv/site/index.html", "a.html?v=2#x", "a.html?v=2#y", true},
        {"same page, other spelling", kHttp, "http://example.test/docs/index.html", "a.html#x", "./a.html#y", false},
        {"image", kHttp, "http://example.test/docs/index.html", "pic.gif#x", "pic.gif#y", false},
        {"PDF document", kHttp, "http://example.test/docs/index.html", "doc.pdf#page=2", "doc.pdf#page=3", false},
        {"external page", kHttp, "http://example.test/docs/index.html", "http://other.test/a.html#x",
         "http://other.test/a.html#y", false},
        {"mail address", kHttp, "http://example.test/docs/index.html", "mailto:a@example.test#x",
         "mailto:a@example.test#y", false},
        {"slash in fragment", kHttp, "http://example.test/docs/index.html", "a.html#x", "a.html#/route", false},
        {"second hash", kHttp, "http://example.test/docs/index.html", "a.html#x", "a.html#x#y", false},
        {"blank in fragment", kHttp, "http://example.test/docs/index.html", "a.html#x", "a.html#two words", false},
        {"backslash in fragment", kHttp, "http://example.test/docs/index.html", "a.html#x", "a.html#a\\b", false},
        {"backslash in page", kHttp, "http://example.test/docs/index.html", "sub\\a.html#x", "sub\\a.html#y", false},
        {"empty fragment", kHttp, "http://example.test/docs/index.html", "a.html#x", "a.html#", false},
        {"character reference", kHttp, "http://example.test/docs/index.html", "a.html#x", "a.html#&amp;y", false},
        {"character reference in page", kHttp, "http://example.test/docs/index.html", "a&amp;b.html#x",
         "a&amp;b.html#y", false},
        // A link that clean-up changes resolves and builds its element on its own.
        {"spaces around", kHttp, "http://example.test/docs/index.html", " a.html#x", " a.html#y ", false},
        {"space in page", kHttp, "http://example.test/docs/index.html", "a  b.html#x", "a  b.html#y", false},
        {"query only", kHttp, "http://example.test/docs/i.html?q=1", "?r=2#x", "?r=2#y", true},
        {"question mark in fragment", kHttp, "http://example.test/docs/index.html", "a.html#x", "a.html#y?z=1", true},
        {"no scheme", kHttp, "http://example.test/docs/index.html", "//example.test/docs/a.html#x",
         "//example.test/docs/a.html#y", true},
        {"dot segments written absolute", kHttp, "http://example.test/docs/index.html",
         "http://example.test/docs/x/../a.html#x", "http://example.test/docs/x/../a.html#y", true},
        {"above the site's root", kHttp, "http://example.test/docs/index.html", "../../a.html#x", "../../a.html#y",
         false},
        {"local files, above the root", kFiles, "file:///srv/site/index.html", "../a.html#x", "../a.html#y", false},
        {"control character", kHttp, "http://example.test/docs/index.html", "a.html#x", "a.html#\ty", false},
        // Fragments of 16 bytes and more are looked at 16 bytes at a time, the last ones in
        // the 16 that end the fragment.
        {"long fragments", kHttp, "http://example.test/docs/index.html", "a.html#module-package.first",
         "a.html#module-package.second.member", true},
        {"long fragment, blank past 16 bytes", kHttp, "http://example.test/docs/index.html", "a.html#x",
         "a.html#module-package.sec ond", false},
        {"long fragment, backslash at its end", kHttp, "http://example.test/docs/index.html", "a.html#x",
         "a.html#module-package-member\\", false},
        {"long fragment, slash in the last bytes", kHttp, "http://example.test/docs/index.html", "a.html#x",
         "a.html#module-package-member-two/b", false},
        {"long fragment, slash first", kHttp, "http://example.test/docs/index.html", "a.html#x",
         "a.html#/module-package-member-two", false},
        {"long fragment, control character", kHttp, "http://example.test/docs/index.html", "a.html#x",
         "a.html#module-package-member\ttwo", false},
        {"long fragment, character reference", kHttp, "http://example.test/docs/index.html", "a.html#x",
         "a.html#module-package-member&amp;y", false},
        {"long fragment, blank at its end", kHttp, "http://example.test/docs/index.html", "a.html#x",
         "a.html#module-package-member-two ", false},
        {"long fragment, agent lowers a capital past 16 bytes", kHttpLowerFragments,
         "http://example.test/docs/index.html", "a.html#x", "a.html#module-package-member-Two", false},
        {"long fragment, agent lowers a capital at 16 bytes", kHttpLowerFragments,
         "http://example.test/docs/index.html", "a.html#x", "a.html#module-package-mZ-abc", false},
        {"long fragment, agent lowers, none written", kHttpLowerFragments, "http://example.test/docs/index.html",
         "a.html#x", "a.html#module-package-member-two", true},
        {"long fragment, agent lowers, bytes above 127", kHttpLowerFragments, "http://example.test/docs/index.html",
         "a.html#x", "a.html#\xC3\xA9t\xC3\xA9-module-package-\xC3\x80@[`{", true},
        {"long fragment, agent keeps capitals", kHttpAgentRules, "http://example.test/docs/index.html", "a.html#x",
         "a.html#Module-Package-Member-Two", true},
    };
    return pairs;
}

// GoogleTest makes a new fixture for each row and test, so no site state carries over from one
// case to the next.
class FragmentTargetsTable : public ::testing::TestWithParam<LinkPair> {
protected:
    // The site double gets its root when it is constructed; the other settings are applied in the
    // body, once m_site exists.
    FragmentTargetsTable() : m_site(GetParam().site.root) { applySiteSetting(m_site, GetParam().site); }

    // The reference answer: the link is resolved from the page's text alone, with no base prepared
    // beforehand and no page remembered from an earlier link.
    std::optional<CElement::ResolvedLink> resolve(const char* link)
    {
        return CElement::resolve_link(link, GetParam().page, &m_site);
    }

    SiteManagerDouble m_site;
};

TEST_P(FragmentTargetsTable, LinkResolvesAsAlone)
{
    // The second link's page part is resolved by the first: it resolves as it does alone.
    const LinkPair& pair = GetParam();
    // The page's address is resolved once and serves both links, while the reference calls of
    // resolve() start from its text each time.
    const auto base = CElement::resolve_base(pair.page, &m_site);
    ASSERT_TRUE(base);
    CFragmentTargets targets(&m_site);
    // Carries the state from one link to the next: a call to resolve may set it, and the following
    // call starts from what it finds there. It has to start as null, as no link has been seen yet.
    CFragmentTargets::Page* page = nullptr;
    const std::string first = pair.first;
    const std::string second = pair.second;
    // This call is a check and also the preparation: it leaves in targets and page what the second
    // link may build on. Without it the second link would be resolved as a first one and the test
    // would prove nothing about sharing.
    EXPECT_EQ(targets.resolve(first, *base, page).has_value(), resolve(pair.first).has_value());
    const auto alone = resolve(pair.second);
    const auto shared = targets.resolve(second, *base, page);
    // Has to stop the test on a difference, because the block below looks only at alone before it
    // reads shared.
    ASSERT_EQ(shared.has_value(), alone.has_value());
    if (alone) {
        EXPECT_EQ(shared->cleaned, alone->cleaned);
        EXPECT_EQ(shared->absolute, alone->absolute);
    }
}

// Plays the filing of two links in the order a page gives them: resolve the first, build its
// element and add it, then resolve the second and ask for a target. For a shared pair, each value
// read through the borrowed element is compared with that of an element built from the second link
// itself.
TEST_P(FragmentTargetsTable, SharedLinkGivesWhatItsOwnElementGives)
{
    const LinkPair& pair = GetParam();
    const auto base = CElement::resolve_base(pair.page, &m_site);
    ASSERT_TRUE(base);
    CFragmentTargets targets(&m_site);
    CFragmentTargets::Page* page = nullptr;
    const std::string firstLink = pair.first;
    const std::string secondLink = pair.second;
    const auto first = targets.resolve(firstLink, *base, page);
    ASSERT_TRUE(first);
    // The last argument is the same as for secondElement below, so a difference between the two
    // elements cannot come from it.
    const CElement firstElement(*first, &m_site, 3);
    // A page that is still null means that the first link cannot lend its element, and nothing is
    // added.
    if (page) {
        const std::string_view fragment = CFragmentTargets::fragment_of(pair.first, *first);
        // Nothing may be found before the first element is added; a target found later therefore
        // comes from that add.
        EXPECT_EQ(targets.target_for(page, fragment), nullptr);
        targets.add(*page, fragment, firstElement);
    }
    // The same page variable goes in again, so that the second link can be matched with the first
    // one's page. For "a.html#x" followed by "./a.html#y" the pair must end up unshared, although
    // both name one page.
    const auto second = targets.resolve(secondLink, *base, page);
    ASSERT_TRUE(second);
    // Without a page there is no fragment to ask for, and an empty fragment skips the lookup in
    // the next line. Both count as not shared, so "a.html#" can pass only in a row marked false.
    const std::string_view fragment = page ? CFragmentTargets::fragment_of(pair.second, *second) : std::string_view();
    const CFragmentTargets::Target* target = fragment.empty() ? nullptr : targets.target_for(page, fragment);
    // Compares in both directions: a missing target fails a row marked true, and a target found
    // fails a row marked false. It must be fatal, since the code below relies on a target for
    // shared rows. The message gives both absolute addresses.
    ASSERT_EQ(target != nullptr, pair.shared) << first->absolute << " then " << second->absolute;
    if (!target)
        return;

    // What filing the second link reads of its element, against an element of its own.
    const CElement secondElement(*second, &m_site, 3);
    // own holds the expected values; borrowed is the URI of the first link's element, which still
    // carries the first link's fragment. That is why the fragment and the original text are taken
    // from fragment and url_of, and only the remaining values from borrowed.
    const CUri& own = *secondElement.m_pURI;
    const CUri& borrowed = *target->element->m_pURI;
    EXPECT_EQ(fragment, own.fragment());
    // The first row shows the need: the element was built for "lib/a.html#x", yet the text for the
    // second link has to end in "#y".
    EXPECT_EQ(CFragmentTargets::url_of(*target, fragment), own.original());
    // Must outlive url, which may be a view of text put here.
    std::string room;
    const std::string_view url = CFragmentTargets::url_of(*target, fragment, second->absolute, room);
    EXPECT_EQ(url, own.original());
    // The path form of a web address ends its absolute text.
    if (own.kind == kUriKindHttp) {
        // Compares addresses, not characters: the text is already known to be equal, and equal end
        // pointers show that url is a view of the end of second->absolute and not a copy.
        EXPECT_EQ(url.data() + url.size(), second->absolute.data() + second->absolute.size());
    }
    // The two links differ in their fragments, so these texts can be equal only if the fragment is
    // no part of them.
    EXPECT_EQ(borrowed.normalized(), own.normalized());
    EXPECT_EQ(borrowed.fullOriginal(), own.fullOriginal());
    EXPECT_EQ(borrowed.kind, own.kind);
    EXPECT_EQ(target->element->m_nKind, secondElement.m_nKind);
    EXPECT_EQ(target->element->m_bExternal, secondElement.m_bExternal);
    EXPECT_EQ(target->element->m_nLinkState, secondElement.m_nLinkState);
}

TEST(FragmentTargetsUrl, ViewOfTheTextOnlyWhenItEndsWithTheOriginalText)
{
    struct Case {
        const char* urlHead;
        bool urlHasFragment;
        const char* fragment;
        const char* link;
        const char* url;
        bool ofLink;  // the answer is a view of the end of the text
    };
    // The row with the link "a.html#y" is shorter than the expected "/d/a.html#y", so a comparison
    // from the end must not run past the link's start. The "/d/A.html#" row shows that case
    // counts.
    const Case cases[] = {
        {"/d/a.html#", true, "y", "http://h/d/a.html#y", "/d/a.html#y", true},
        {"/d/a.html#", true, "y", "/d/a.html#y", "/d/a.html#y", true},
        {"/d/a.html#", true, "y", "http://h/d/b.html#y", "/d/a.html#y", false},
        {"/d/a.html#", true, "y", "http://h/d/a.html#z", "/d/a.html#y", false},
        {"/d/a.html#", true, "y", "http://h/d/a.html#yy", "/d/a.html#y", false},
        {"/d/a.html#", true, "y", "a.html#y", "/d/a.html#y", false},
        {"/d/A.html#", true, "y", "http://h/d/a.html#y", "/d/A.html#y", false},
        {"/d/a.html", false, "y", "http://h/d/a.html", "/d/a.html", true},
        {"/d/a.html", false, "y", "http://h/d/a.html#y", "/d/a.html", false},
    };
    for (const Case& c : cases) {
        CFragmentTargets::Target target;
        target.urlHead = c.urlHead;
        target.urlHasFragment = c.urlHasFragment;
        // One named string, because the pointer check below needs the very buffer that was passed
        // to url_of.
        const std::string link = c.link;
        // Old text in room must not show up in the answer, so a caller can use one string for many
        // links.
        std::string room = "left from before";
        const std::string_view url = CFragmentTargets::url_of(target, c.fragment, link, room);
        EXPECT_EQ(url, c.url) << c.link;
        // Also fails when a view is returned for a row that expects none.
        EXPECT_EQ(url.data() + url.size() == link.data() + link.size(), c.ofLink) << c.link;
        // The form without a link has no text to view and must still give the same characters.
        EXPECT_EQ(url, CFragmentTargets::url_of(target, c.fragment)) << c.link;
    }
}

INSTANTIATE_TEST_SUITE_P(Links, FragmentTargetsTable, ::testing::ValuesIn(linkPairs()),
                         [](const ::testing::TestParamInfo<LinkPair>& info) {
                             // Puts a name made from the row's own into the test's name, so that a
                             // failure shows which pair it was.
                             return linkCaseTestName(info.param.name);
                         });

}  // namespace
