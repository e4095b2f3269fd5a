// Small sites that hold what real documentation sites hold, each scanned over a private
// nginx and, where it applies, as a local folder: anchor names with dots and pluses, names
// that start or end with a dot, the files pages use through srcset, posters, object data
// and style sheets, and a robots.txt with Allow rules and patterns.

#include "ScanTestSupport.h"

#include "NginxPeer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace scantest;
using Files = std::vector<std::pair<std::string, std::string>>;

// The title and shell are the same for each page, so a test writes out only the body it cares
// about. The body is inserted without escaping, so markup passed in stays markup.
std::string html(const std::string& body)
{
    return "<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n" + body + "</body></html>\n";
}

// The href doubles as the link text and is written as given, so escapes such as %2B reach the
// scanner untouched.
std::string anchor(const std::string& href)
{
    return "<a href=\"" + href + "\">" + href + "</a>\n";
}

// Writes the files (site paths) under the folder.
void writeSite(const testsupport::TempDir& folder, const Files& files)
{
    for (const auto& [path, text] : files) {
        // Site paths must start with a slash. It is cut off because joining an absolute path with
        // / would drop the folder and point at the root of the disk; an empty path would make
        // substr throw.
        const std::filesystem::path file = folder.path() / path.substr(1);
        std::filesystem::create_directories(file.parent_path());
        testsupport::writeFile(file, text);
    }
}

// Keeps the order and any duplicates of the findings, so comparing the result with a one-element
// list also proves that nothing else was reported broken.
std::vector<std::string> brokenPaths(const ScanFindings& findings, const std::string& base)
{
    std::vector<std::string> paths;
    for (const ScanFindings::BrokenLink& link : findings.brokenLinks)
        paths.push_back(pathOf(link.url, base));
    return paths;
}

// Each test fills m_site first and then scans it. Members are destroyed in reverse order, so the
// nginx peer goes before the folder it serves, and the environment goes last.
class SiteContentCrawl : public ::testing::Test {
protected:
    // Scans the site over nginx and as a folder; both must complete.
    std::pair<FinishedScan, FinishedScan> scanBoth(const std::string& startPath)
    {
        loopback::NginxPeer::Options options;
        options.root = m_site.path();
        // The peer is kept in a member, not a local, because the tests still ask it for baseUrl()
        // after this method has returned.
        m_peer = std::make_unique<loopback::NginxPeer>(options);
        FinishedScan http = runScan(planFor(m_peer->url(startPath), 3));
        // EXPECT is used because the ASSERT macros return without a value, which does not compile
        // in a function that returns a pair.
        EXPECT_EQ(http.outcome, CScanSession::Outcome::Completed);
        // The folder scan is given the folder itself; startPath applies only to the scan over
        // nginx.
        FinishedScan local = runScan(planFor(m_site.path().string(), 3));
        EXPECT_EQ(local.outcome, CScanSession::Outcome::Completed);
        return {std::move(http), std::move(local)};
    }

    // There is no slash at the end, so what follows the base in a URL is a site path with its
    // leading slash, the form the expected values use.
    std::string localBase() const { return "file://" + m_site.path().string(); }

    testsupport::IsolatedEnvironment m_environment;
    testsupport::TempDir m_site;
    std::unique_ptr<loopback::NginxPeer> m_peer;
};

TEST_F(SiteContentCrawl, AnchorNamesWithDotsAndPlusesAreFound)
{
    // The targets cover double-quoted, single-quoted and unquoted ids and the older name
    // attribute. Both a+b and a%2Bb must reach the name "a+b", and caf%C3%A9 must match the raw
    // UTF-8 bytes in the page. No element is called Top, yet #Top is valid because HTML defines it
    // as the top of the document. Only missing.name is left over.
    writeSite(m_site, {
        {"/index.html", html(anchor("ref.html#id-1.11.7.11.10") + anchor("ref.html#str.join") +
                             anchor("ref.html#module-os.path") + anchor("ref.html#a+b") + anchor("ref.html#a%2Bb") +
                             anchor("ref.html#caf%C3%A9") + anchor("ref.html#Top") + anchor("#local.name") +
                             anchor("ref.html#missing.name") + "<p id=\"local.name\">here</p>\n")},
        {"/ref.html", html("<div id=\"id-1.11.7.11.10\">x</div>\n<dl><dt id=str.join>join</dt></dl>\n"
                           "<span id='module-os.path'>os</span>\n<a name=\"a+b\">ab</a>\n<h2 id=\"caf\xC3\xA9\">c</h2>\n")},
    });
    auto [http, local] = scanBoth("/index.html");
    for (const auto& [scan, base] : {std::pair {&http, m_peer->baseUrl()}, std::pair {&local, localBase()}}) {
        SCOPED_TRACE(base);
        // This must be an ASSERT, since the next line reads element 0.
        ASSERT_EQ(scan->findings.brokenAnchors.size(), 1u);
        EXPECT_EQ(pathOf(scan->findings.brokenAnchors[0].link, base), "/ref.html#missing.name");
        EXPECT_TRUE(scan->findings.brokenLinks.empty());
    }
}

TEST_F(SiteContentCrawl, NamesThatStartOrEndWithADotAreRequested)
{
    // Only whole "." and ".." segments may be resolved: a/../b.html becomes /b.html, and
    // dir./../d..e.html becomes /d..e.html, while "dir." and "d..e" stay as names. No folder "a"
    // is written, so that link works only if the path is reduced before the file is looked up.
    writeSite(m_site, {
        {"/index.html", html(anchor("/.travis.yml") + anchor(".well-known/security.txt") + anchor("dir./x.html") +
                             anchor("a/../b.html") + anchor("./c.html") + anchor("dir./../d..e.html") +
                             anchor("/.missing"))},
        {"/.travis.yml", "language: cpp\n"},
        {"/.well-known/security.txt", "Contact: mailto:someone@example.test\n"},
        {"/dir./x.html", html("x")},
        {"/b.html", html("b")},
        {"/c.html", html("c")},
        {"/d..e.html", html("d")},
    });
    auto [http, local] = scanBoth("/index.html");
    for (const auto& [scan, base] : {std::pair {&http, m_peer->baseUrl()}, std::pair {&local, localBase()}}) {
        SCOPED_TRACE(base);
        const std::vector<std::string> pages = pathsOf(scan->findings.pages, base);
        const std::vector<std::string> files = pathsOf(scan->findings.files, base);
        for (const char* page : {"/dir./x.html", "/b.html", "/c.html", "/d..e.html"})
            EXPECT_TRUE(contains(pages, page)) << page;
        // The dot-files may be listed as files or as pages; the test only requires that they were
        // found.
        for (const char* file : {"/.travis.yml", "/.well-known/security.txt"})
            EXPECT_TRUE(contains(files, file) || contains(pages, file)) << file;
        EXPECT_EQ(brokenPaths(scan->findings, base), std::vector<std::string> {"/.missing"});
    }
    // The missing dot-file was asked for, and answered 404.
    ASSERT_EQ(http.findings.brokenLinks.size(), 1u);
    EXPECT_EQ(http.findings.brokenLinks[0].status, 404);
    // Each file written above is linked from the index, so a dot-file listed as an orphan would
    // mean its link was not matched to it.
    EXPECT_TRUE(local.findings.orphans.empty());
}

TEST_F(SiteContentCrawl, FilesUsedThroughSrcsetPostersObjectsAndStyleSheetsAreChecked)
{
    // Just the eight-byte PNG signature, with no image data after it.
    const std::string png = "\x89PNG\r\n\x1a\n";
    // References in a style sheet resolve against the sheet, not the page: ../img/from-css.png in
    // /css/site.css is /img/from-css.png. base.css is reached only through the import in site.css,
    // so imports must be followed a level further. The url in print.css sits inside a comment and
    // must be ignored.
    writeSite(m_site, {
        {"/index.html",
         "<html><head><title>t</title>\n<link rel=\"stylesheet\" href=\"css/site.css\">\n"
         "<style>\nbody { background: url(\"img/bg.png\") }\n@import 'css/print.css';\n</style></head><body>\n"
         "<div style=\"background-image: url(img/div.png)\">x</div>\n"
         "<img src=\"img/a.png\" alt=\"a\" srcset=\"img/a-2x.png 2x, img/a-3x.png 3x, img/missing-4x.png 4x\">\n"
         "<picture><source srcset=\"img/wide.png 800w, img/narrow.png 400w\"><img src=\"img/a.png\" alt=\"\"></picture>\n"
         "<video poster=\"img/poster.png\" controls></video>\n"
         "<object data=\"media/doc.pdf\" type=\"application/pdf\"></object>\n</body></html>\n"},
        {"/css/site.css", "@import url(\"base.css\");\n.x { background: url(../img/from-css.png) }\n"},
        {"/css/base.css", ".y { background: url('../img/from-base.png') }\n"},
        {"/css/print.css", "/* url(../img/never.png) */ p { color: black }\n"},
        {"/media/doc.pdf", "%PDF-1.4\n"},
        {"/img/bg.png", png},
        {"/img/div.png", png},
        {"/img/a.png", png},
        {"/img/a-2x.png", png},
        {"/img/a-3x.png", png},
        {"/img/wide.png", png},
        {"/img/narrow.png", png},
        {"/img/poster.png", png},
        {"/img/from-css.png", png},
        {"/img/from-base.png", png},
        {"/img/unused.png", png},
    });
    auto [http, local] = scanBoth("/index.html");
    // Holds each file written above except the start page and unused.png.
    const std::vector<std::string> used = {"/css/site.css",   "/css/base.css",      "/css/print.css",    "/media/doc.pdf",
                                           "/img/bg.png",     "/img/div.png",       "/img/a.png",        "/img/a-2x.png",
                                           "/img/a-3x.png",   "/img/wide.png",      "/img/narrow.png",   "/img/poster.png",
                                           "/img/from-css.png", "/img/from-base.png"};
    for (const auto& [scan, base] : {std::pair {&http, m_peer->baseUrl()}, std::pair {&local, localBase()}}) {
        SCOPED_TRACE(base);
        const std::vector<std::string> files = pathsOf(scan->findings.files, base);
        for (const std::string& file : used)
            EXPECT_TRUE(contains(files, file)) << file;
        // The missing image is the last of three srcset candidates, so checking only the first
        // would not find it.
        EXPECT_EQ(brokenPaths(scan->findings, base), std::vector<std::string> {"/img/missing-4x.png"});
        EXPECT_FALSE(contains(files, "/img/never.png"));
    }
    // In the folder only the file nothing uses is an orphan.
    EXPECT_EQ(pathsOf(local.findings.orphans, localBase()), std::vector<std::string> {"/img/unused.png"});
}

TEST_F(SiteContentCrawl, RobotsTxtAllowRulesAndPatternsDecideWhatIsRequested)
{
    writeSite(m_site, {
        {"/index.html", html(anchor("private/secret.html") + anchor("private/public.html") + anchor("doc.pdf") +
                             anchor("docs/manual.pdf") + anchor("page.html") + anchor("tie/x.html"))},
        {"/private/secret.html", html("s")},
        {"/private/public.html", html("p")},
        {"/doc.pdf", "%PDF-1.4\n"},
        {"/docs/manual.pdf", "%PDF-1.4\n"},
        {"/page.html", html("page")},
        {"/tie/x.html", html("tie")},
    });
    loopback::NginxPeer::Options options;
    options.root = m_site.path();
    options.robotsTxt = "User-agent: OtherBot\nDisallow: /\n\n"
                        "User-agent: *\n"
                        "Disallow: /private/\n"
                        "Allow: /private/public.html\n"
                        "Disallow: /*.pdf$\n"
                        "Allow: /docs/*.pdf$\n"
                        "Disallow: /tie/\n"
                        "Allow: /tie/\n";
    loopback::NginxPeer peer(options);
    FinishedScan scan = runScan(planFor(peer.url("/index.html"), 2));
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    // The comparison depends on order: the list is alphabetical, although the index links to
    // secret.html first.
    EXPECT_EQ(pathsOf(scan.findings.excluded, peer.baseUrl()),
              (std::vector<std::string> {"/doc.pdf", "/private/secret.html"}));
    const std::vector<std::string> pages = pathsOf(scan.findings.pages, peer.baseUrl());
    EXPECT_TRUE(contains(pages, "/private/public.html"));
    EXPECT_TRUE(contains(pages, "/tie/x.html"));
    EXPECT_TRUE(contains(pathsOf(scan.findings.files, peer.baseUrl()), "/docs/manual.pdf"));
    // The findings alone can't show that an excluded URL was never fetched, so the server's log is
    // checked too. The spaces around each path make it match a whole request target, not part of a
    // longer one.
    for (const std::string& line : peer.accessLog()) {
        EXPECT_EQ(line.find(" /private/secret.html "), std::string::npos) << line;
        EXPECT_EQ(line.find(" /doc.pdf "), std::string::npos) << line;
    }
}

}  // namespace
