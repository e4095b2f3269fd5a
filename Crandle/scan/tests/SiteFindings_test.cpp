// Small fixture sites, each showing one way a real site was reported wrongly: large pages,
// redirect chains and loops, the reasons of broken links, the report's lists, query strings
// on a local site and an FTP site. Each is crawled by the command-line scan's session
// against real peers and its findings compared with what the site holds.

#include "ScanTestSupport.h"

#include "LoopbackPeers.h"
#include "NginxPeer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace scantest;

class SiteFindings : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir www;

    void file(const std::string& path, const std::string& text) { testsupport::writeFile(www / path, text); }

    // The folder served by nginx with the given locations.
    std::unique_ptr<loopback::NginxPeer> serve(std::vector<loopback::NginxPeer::Location> locations = {})
    {
        loopback::NginxPeer::Options options;
        options.root = www.path();
        options.locations = std::move(locations);
        return std::make_unique<loopback::NginxPeer>(options);
    }

    // A scan from the served /index.html that completes.
    static FinishedScan scanFromIndex(const loopback::NginxPeer& peer)
    {
        FinishedScan scan = runScan(planFor(peer.url("/index.html"), 2));
        EXPECT_EQ(scan.outcome, CScanSession::Outcome::Completed);
        return scan;
    }

    static std::string linksPage(const std::vector<std::string>& links)
    {
        std::string html = "<html><head><title>t</title></head><body>\n";
        for (const std::string& link : links)
            html += "<a href=\"" + link + "\">" + link + "</a>\n";
        return html + "</body></html>\n";
    }

    static const ScanFindings::BrokenLink* brokenOf(const ScanFindings& findings, const std::string& url)
    {
        for (const auto& broken : findings.brokenLinks) {
            if (broken.url == url)
                return &broken;
        }
        return nullptr;
    }
};

// A page of about 3 MB whose links come after all its bulk.
std::string bigPage(const std::vector<std::string>& links)
{
    std::string html = "<html><head><title>big</title></head><body>\n";
    const std::string row = "<p>" + std::string(90, 'x') + "</p>\n";
    while (html.size() < 3 * 1000 * 1000)
        html += row;
    for (const std::string& link : links)
        html += "<a href=\"" + link + "\">" + link + "</a>\n";
    return html + "</body></html>\n";
}

TEST_F(SiteFindings, APageOfThreeMegabytesIsAValidPageWhoseLastLinksAreFollowed)
{
    // Served with a Content-Length: read whole.
    file("index.html", linksPage({"toc.html"}));
    file("toc.html", bigPage({"end.html", "gone.html"}));
    file("end.html", linksPage({}));
    const auto served = serve();
    const loopback::NginxPeer& peer = *served;
    FinishedScan scan = scanFromIndex(peer);
    EXPECT_EQ(pathsOf(scan.findings.pages, peer.baseUrl()),
              (std::vector<std::string> {"/end.html", "/index.html", "/toc.html"}));
    ASSERT_EQ(scan.findings.brokenLinks.size(), 1u);
    EXPECT_EQ(scan.findings.brokenLinks[0].url, peer.url("/gone.html"));
    EXPECT_TRUE(scan.findings.warnings.empty());

    // Sent in chunks without a length: kept up to the read limit, with a warning, not broken.
    const std::string big = bigPage({"/after-the-cut.html"});
    loopback::HttpPeer chunked([&big](httplib::Server& server, loopback::HttpPeer&) {
        server.Get("/index.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(linksPage({"/big.html"}), "text/html");
        });
        server.Get("/big.html", [&big](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/html", [&big](std::size_t offset, httplib::DataSink& sink) {
                const std::size_t piece = std::min<std::size_t>(65536, big.size() - offset);
                sink.write(big.data() + offset, piece);
                if (offset + piece >= big.size())
                    sink.done();
                return true;
            });
        });
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(chunked.port());
    FinishedScan cut = runScan(planFor(base + "/index.html", 2));
    ASSERT_EQ(cut.outcome, CScanSession::Outcome::Completed);
    EXPECT_EQ(pathsOf(cut.findings.pages, base), (std::vector<std::string> {"/big.html", "/index.html"}));
    EXPECT_TRUE(cut.findings.brokenLinks.empty());
    ASSERT_EQ(cut.findings.warnings.size(), 1u);
    EXPECT_EQ(cut.findings.warnings[0].first, base + "/big.html");
    EXPECT_NE(cut.findings.warnings[0].second.find("1000000"), std::string::npos) << cut.findings.warnings[0].second;
}

TEST_F(SiteFindings, RedirectChainsOfEveryKindReachTheirPageAndALoopIsNamed)
{
    file("index.html", linksPage({"/hop-a", "/see", "/loop-a"}));
    file("final.html", linksPage({}));
    file("other.html", linksPage({}));
    const auto served = serve({loopback::NginxPeer::redirect("/hop-a", "/hop-b", 302),
                               loopback::NginxPeer::redirect("/hop-b", "/hop-c", 307),
                               loopback::NginxPeer::redirect("/hop-c", "/final.html", 308),
                               loopback::NginxPeer::redirect("/see", "/other.html", 303),
                               loopback::NginxPeer::redirect("/loop-a", "/loop-b", 301),
                               loopback::NginxPeer::redirect("/loop-b", "/loop-a", 301)});
    const loopback::NginxPeer& peer = *served;
    FinishedScan scan = scanFromIndex(peer);
    const std::vector<std::string> pages = pathsOf(scan.findings.pages, peer.baseUrl());
    EXPECT_TRUE(contains(pages, "/final.html")) << ::testing::PrintToString(pages);
    EXPECT_TRUE(contains(pages, "/other.html")) << ::testing::PrintToString(pages);
    ASSERT_EQ(scan.findings.brokenLinks.size(), 1u) << scan.findings.brokenLinks[0].url;
    EXPECT_EQ(scan.findings.brokenLinks[0].url, peer.url("/loop-a"));
    EXPECT_EQ(scan.findings.brokenLinks[0].reason, "redirect loop");
}

TEST_F(SiteFindings, EveryBrokenLinkSaysWhy)
{
    file("index.html", linksPage({"missing.html", "file:///etc/hostname", "page.html"}));
    file("page.html", linksPage({}));
    const auto served = serve();
    const loopback::NginxPeer& peer = *served;
    FinishedScan scan = scanFromIndex(peer);
    ASSERT_EQ(scan.findings.brokenLinks.size(), 2u);
    const auto* missing = brokenOf(scan.findings, peer.url("/missing.html"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->reason, "not found");
    const auto* local = brokenOf(scan.findings, "file:///etc/hostname");
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->status, 0);
    EXPECT_EQ(local->reason, "a file:// link on a web site");

    std::ostringstream report;
    PrintScanReport(report, scan.findings, peer.url("/index.html"), "completed");
    EXPECT_NE(report.str().find("  file:///etc/hostname  a file:// link on a web site\n"), std::string::npos)
        << report.str();
    EXPECT_NE(report.str().find("  " + peer.url("/missing.html") + "  [404] not found\n"), std::string::npos);
}

TEST_F(SiteFindings, MailAddressesOrphansAndAnchorsIntoMissingPagesAreListedOnce)
{
    file("index.html", linksPage({"mailto:someone@example.com", "page.html", "missing.html#part", "page.html#none"}));
    file("page.html", "<html><body><h1 id=\"top\">page</h1></body></html>\n");
    file("orphan.html", linksPage({}));

    // The folder: the orphan is an orphan only, the mail address no file.
    FinishedScan local = runScan(planFor(www.path().string(), 2));
    ASSERT_EQ(local.outcome, CScanSession::Outcome::Completed);
    const std::string folder = "file://" + www.path().string();
    EXPECT_EQ(pathsOf(local.findings.pages, folder), (std::vector<std::string> {"/index.html", "/page.html"}));
    EXPECT_TRUE(local.findings.files.empty()) << ::testing::PrintToString(local.findings.files);
    EXPECT_EQ(pathsOf(local.findings.orphans, folder), (std::vector<std::string> {"/orphan.html"}));
    EXPECT_TRUE(local.findings.orphansKnown);
    // The anchor into the missing page goes with the broken link, not among broken anchors.
    ASSERT_EQ(local.findings.brokenLinks.size(), 1u);
    EXPECT_EQ(local.findings.brokenLinks[0].url, folder + "/missing.html");
    EXPECT_EQ(local.findings.brokenLinks[0].anchors,
              (std::vector<std::string> {folder + "/index.html -> #part"}));
    ASSERT_EQ(local.findings.brokenAnchors.size(), 1u);
    EXPECT_EQ(local.findings.brokenAnchors[0].link, folder + "/page.html#none");

    // Over HTTP nothing can know the orphans, and the report says so.
    const auto served = serve();
    const loopback::NginxPeer& peer = *served;
    FinishedScan http = scanFromIndex(peer);
    EXPECT_FALSE(http.findings.orphansKnown);
    EXPECT_TRUE(http.findings.files.empty()) << ::testing::PrintToString(http.findings.files);
    std::ostringstream report;
    PrintScanReport(report, http.findings, peer.url("/index.html"), "completed");
    EXPECT_NE(report.str().find("\nOrphans (not known)\n"), std::string::npos) << report.str();
    EXPECT_EQ(report.str().find("\nOrphans (0)"), std::string::npos);
}

TEST_F(SiteFindings, LinksWithQueryStringsNameTheFilesOfAFolder)
{
    file("index.html", "<html><head><link rel=\"stylesheet\" href=\"theme.css?2022.1\"></head><body>"
                       "<a href=\"page.html?lang=en#top\">page</a><img src=\"logo.gif?v=3\"></body></html>\n");
    file("page.html", "<html><body><a name=\"top\">top</a></body></html>\n");
    file("theme.css", "body { color: black; }\n");
    file("logo.gif", "GIF89a\x01\x00\x01\x00\x00\x00\x00;");
    FinishedScan scan = runScan(planFor(www.path().string(), 2));
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    const std::string folder = "file://" + www.path().string();
    EXPECT_TRUE(scan.findings.brokenLinks.empty()) << scan.findings.brokenLinks[0].url;
    EXPECT_TRUE(scan.findings.orphans.empty()) << ::testing::PrintToString(scan.findings.orphans);
    EXPECT_TRUE(scan.findings.brokenAnchors.empty());
    EXPECT_EQ(pathsOf(scan.findings.pages, folder), (std::vector<std::string> {"/index.html", "/page.html"}));
    EXPECT_EQ(pathsOf(scan.findings.files, folder), (std::vector<std::string> {"/logo.gif", "/theme.css"}));
}

TEST_F(SiteFindings, AnFtpSiteIsCrawledThroughItsListingsAndPages)
{
    loopback::FtpPeer ftp("webmaster", "ftp-s3cret");
    testsupport::writeFile(ftp.root() / "index.html", linksPage({"docs/guide.html", "missing.html"}));
    std::filesystem::create_directories(ftp.root() / "docs");
    testsupport::writeFile(ftp.root() / "docs" / "guide.html", linksPage({"../index.html", "pic.gif"}));
    testsupport::writeFile(ftp.root() / "docs" / "pic.gif", "GIF89a\x01\x00\x01\x00\x00\x00\x00;");
    const std::string base = "ftp://127.0.0.1:" + std::to_string(ftp.port());
    FinishedScan scan = runScan(planFor("ftp://webmaster:ftp-s3cret@127.0.0.1:" + std::to_string(ftp.port()) + "/", 2));
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    EXPECT_EQ(scan.session->parameters().start_URI, base + "/");
    EXPECT_EQ(pathsOf(scan.findings.pages, base),
              (std::vector<std::string> {"/", "/docs/", "/docs/guide.html", "/index.html"}));
    EXPECT_EQ(pathsOf(scan.findings.files, base), (std::vector<std::string> {"/docs/pic.gif"}));
    ASSERT_EQ(scan.findings.brokenLinks.size(), 1u);
    EXPECT_EQ(scan.findings.brokenLinks[0].url, base + "/missing.html");
    EXPECT_FALSE(scan.findings.brokenLinks[0].reason.empty());
}

}  // namespace
