/*
 * Checks that the facts two test sites state about themselves agree with what is really there. For
 * the generated site and the hand-made one, an independent walk over the files on disk collects
 * the same kind of facts, and expectSameFacts compares both sets. Further tests pin the counts,
 * the dependence on the seed, the refusal of an empty site and the answers nginx gives for the
 * hand-made site.
 */
#include "E2eSite.h"
#include "FixtureSite.h"
#include "NginxPeer.h"
#include "SiteWalk.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace {

using testsupport::FixtureFacts;
using testsupport::FixtureSite;
using testsupport::FixtureSiteOptions;

// Each field has its own non-fatal check, so one run shows every kind of fact that differs. A
// field added to FixtureFacts goes unchecked until it gets a line here.
void expectSameFacts(const FixtureFacts& expected, const FixtureFacts& found)
{
    EXPECT_EQ(expected.startPage, found.startPage);
    EXPECT_EQ(expected.pages, found.pages);
    EXPECT_EQ(expected.images, found.images);
    EXPECT_EQ(expected.links, found.links);
    EXPECT_EQ(expected.brokenLinks, found.brokenLinks);
    EXPECT_EQ(expected.anchorLinks, found.anchorLinks);
    EXPECT_EQ(expected.brokenAnchors, found.brokenAnchors);
    EXPECT_EQ(expected.redirects, found.redirects);
    EXPECT_EQ(expected.excluded, found.excluded);
    EXPECT_EQ(expected.orphans, found.orphans);
    EXPECT_EQ(expected.files, found.files);
}

FixtureSiteOptions optionsWith(std::size_t pages, std::uint64_t seed, std::size_t perFolder, std::size_t images)
{
    FixtureSiteOptions options;
    options.pages = pages;
    options.seed = seed;
    options.pagesPerFolder = perFolder;
    options.images = images;
    return options;
}

// The facts a generated site promises are the facts a walk of its written files finds:
// every page reachable, each relative reference resolving where the facts say.
TEST(FixtureSite, FactsMatchAWalkOfTheWrittenFiles)
{
    // The cases include the edges: a single page without images, one page per folder, a last
    // folder that is not full (60 pages by 7) and a folder limit of 1000 that 120 pages never
    // reach.
    const FixtureSiteOptions cases[] = {
        optionsWith(1, 1, 40, 0),   optionsWith(2, 2, 1, 1),     optionsWith(60, 3, 7, 8),
        optionsWith(300, 4, 40, 20), optionsWith(120, 5, 1000, 3),
    };
    for (const FixtureSiteOptions& options : cases) {
        // All cases share the same checks, so the trace tells which one failed.
        SCOPED_TRACE("pages " + std::to_string(options.pages) + ", seed " + std::to_string(options.seed));
        const FixtureSite site(options);
        testsupport::TempDir dir;
        site.write(dir.path());
        expectSameFacts(site.facts(), sitewalk::walk(dir.path(), "/index.html"));
    }
}

TEST(FixtureSite, CountsFollowTheOptions)
{
    FixtureSiteOptions options = optionsWith(200, 9, 25, 6);
    options.brokenLinks = 4;
    options.brokenImages = 2;
    options.brokenAnchors = 3;
    options.orphans = 2;
    const FixtureSite site(options);
    const FixtureFacts& facts = site.facts();
    EXPECT_EQ(200u, facts.pageCount());
    // The 4 broken links and 2 broken images add up to 6, here and in brokenLinks; broken anchors
    // are counted apart.
    EXPECT_EQ(6u, facts.brokenTargets().size());
    EXPECT_EQ(6u, facts.brokenLinks.size());
    EXPECT_EQ(3u, facts.brokenAnchors.size());
    EXPECT_EQ(2u, std::count_if(facts.orphans.begin(), facts.orphans.end(),
                                [](const std::string& path) { return path.starts_with("/orphans/"); }));
    // An image that no page uses is listed among the orphans instead of the images. With 5 used
    // and 1 unused, orphans holds 3 entries, and 5 + (3 - 2) gives the 6 asked for.
    EXPECT_EQ(facts.images.size() + (facts.orphans.size() - 2), 6u);
    // The pages lie in subfolders two deep besides the start page.
    EXPECT_EQ("/f0/g0/p1.html", facts.pages.front());
    // The start page comes last in the list because "/f" sorts before "/i".
    EXPECT_EQ("/index.html", facts.pages.back());
}

TEST(FixtureSite, TheSeedAloneDecidesTheSite)
{
    const FixtureSite first(optionsWith(80, 42, 10, 5));
    const FixtureSite again(optionsWith(80, 42, 10, 5));
    const FixtureSite other(optionsWith(80, 43, 10, 5));
    // Equal options must give equal links and equal text for every file, so a failing site can be
    // made again from its options.
    EXPECT_EQ(first.facts().links, again.facts().links);
    for (const std::string& path : first.facts().files)
        EXPECT_EQ(first.fileText(path), again.fileText(path)) << path;
    // Only the seed differs here, 43 instead of 42, so the difference in links comes from it
    // alone.
    EXPECT_NE(first.facts().links, other.facts().links);
    // An unknown path gives an empty text, not an exception.
    EXPECT_EQ("", first.fileText("/no/such.html"));
}

TEST(FixtureSite, RefusesASiteWithoutPages)
{
    EXPECT_THROW(FixtureSite(optionsWith(0, 1, 10, 1)), std::invalid_argument);
}

// The hand-made end-to-end site holds what its facts say (robots.txt and the server's
// redirect applied as a crawl would).
TEST(E2eSite, FactsMatchAWalkOfItsFiles)
{
    // A walk over files sees no server answers, so the redirect and the disallowed folder are
    // handed to it as rules. They must match the nginx options and robots.txt that the next test
    // checks.
    sitewalk::Rules rules;
    rules.redirects["/old-page.html"] = "/news/latest.html";
    rules.disallowed.push_back("/private/");
    expectSameFacts(testsupport::e2eSite::facts(), sitewalk::walk(testsupport::e2eSite::folder(), "/index.html", rules));
}

TEST(E2eSite, ServedWithItsRedirectAndRobotsRules)
{
    loopback::NginxPeer peer(testsupport::e2eSite::peerOptions());
    httplib::Client client("127.0.0.1", peer.port());
    const auto moved = client.Get("/old-page.html");
    // A failed request carries no response, so each result is asserted before it is dereferenced.
    ASSERT_TRUE(moved);
    // The client does not follow redirects by default, which is why the 301 itself and its
    // Location can be checked.
    EXPECT_EQ(301, moved->status);
    EXPECT_EQ(peer.url("/news/latest.html"), moved->get_header_value("Location"));
    const auto robots = client.Get("/robots.txt");
    ASSERT_TRUE(robots);
    EXPECT_EQ("User-agent: *\nDisallow: /private/\n", robots->body);
    const auto missing = client.Get("/missing.html");
    ASSERT_TRUE(missing);
    EXPECT_EQ(404, missing->status);
    const auto logo = client.Get("/img/logo.gif");
    ASSERT_TRUE(logo);
    EXPECT_EQ(200, logo->status);
    EXPECT_EQ("image/gif", logo->get_header_value("Content-Type"));
}

}  // namespace
