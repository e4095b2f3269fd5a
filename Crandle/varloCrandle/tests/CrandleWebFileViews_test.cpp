// The file and property views of pages of a web site (a private nginx on loopback): a
// page's source is fetched from its server, an unreachable page gives the reason it could
// not be reached, a missing page its status, and a moved page's other names never include
// the address asked for.
//
// The site: index.html links old.html (answered 301 to new.html), gone.html (missing) and a
// page on a port where nothing listens.

#include "ViewsTestSite.h"

#include "NginxPeer.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

constexpr const char* kUnreachable = "http://127.0.0.1:1/nowhere.html";
constexpr const char* kNewPage = "<html><head><title>New</title></head><body>new</body></html>";

class WebFileViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream(www.path() / "index.html")
            << "<html><head><title>Home</title></head><body><a href=\"old.html\">old</a>"
               "<a href=\"gone.html\">gone</a> <a href=\""
            << kUnreachable << "\">nowhere</a></body></html>";
        std::ofstream(www.path() / "new.html") << kNewPage;
        loopback::NginxPeer::Options options;
        options.root = www.path();
        options.locations.push_back(loopback::NginxPeer::redirect("/old.html", "/new.html", 301));
        nginx = std::make_unique<loopback::NginxPeer>(options);

        TStartupParameters params;
        params.start_URI = nginx->url("/index.html");
        params.site_root = nginx->baseUrl() + "/";
        params.home_page_type = TStartupParameters::kHttpSite;
        params.check_external_links = 1;
        params.num_scanning_threads = 1;
        viewstest::ScanToTheEnd(engine, params);
    }

    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir www;
    std::unique_ptr<loopback::NginxPeer> nginx;
    CCrandle engine;
};

TEST_F(WebFileViews, UnreachableMissingAndMovedPages)
{
    tagFileProperties properties;
    ASSERT_EQ(engine.GetPropertiesForPath(kUnreachable, properties), S_OK);
    EXPECT_EQ(properties.m_lReturnCode, 0u);
    EXPECT_NE(properties.m_lReasonUnableToConnect, 0u);
    EXPECT_EQ(properties.m_nFileType, 0);
    EXPECT_EQ(properties.m_lLength, 0u);

    ASSERT_EQ(engine.GetPropertiesForPath(nginx->url("/gone.html"), properties), S_OK);
    EXPECT_EQ(properties.m_lReturnCode, 404u);
    EXPECT_EQ(properties.m_nStatus, 0);
    EXPECT_EQ(properties.m_lReasonUnableToConnect, 0u);
    EXPECT_EQ(properties.m_lTotalSize, 0);

    // The moved page (the graph records the 301 on the page it led to, with the old address
    // as its other name): asked for by its new address, the old one is listed; asked for by
    // the old one, that address is not.
    ASSERT_EQ(engine.GetPropertiesForPath(nginx->url("/old.html"), properties), S_OK);
    EXPECT_EQ(properties.m_sRedirectionData.find("old.html"), std::string::npos) << properties.m_sRedirectionData;
    ASSERT_EQ(engine.GetPropertiesForPath(nginx->url("/new.html"), properties), S_OK);
    EXPECT_EQ(properties.m_lReturnCode, 301u);
    EXPECT_EQ(properties.m_sRedirectionData, nginx->url("/old.html") + "\r\n");
    // A web page's total size is the page with its objects alone.
    EXPECT_EQ(properties.m_lTotalSize, static_cast<std::int32_t>(properties.m_lLength));
}

TEST_F(WebFileViews, APagesSourceComesFromItsServer)
{
    std::string source;
    ASSERT_EQ(engine.GetSourceForFile(nginx->url("/new.html"), source), S_OK);
    EXPECT_EQ(source, kNewPage);
    source = "kept";
    EXPECT_EQ(engine.GetSourceForFile(nginx->url("/gone.html"), source), S_FALSE);
    EXPECT_EQ(source, "kept");
}

}  // namespace
