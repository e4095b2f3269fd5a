// The engine object's web-service queries without the bus, against a loopback nginx: the
// description comes back as the server sent it, whatever its type and the case of its
// name; a missing, failing or unreachable service and an address that is no web address
// fail with an empty text; the engine's list of web-service names, filled by the scan of a
// local folder.

#include "Crandle.h"

#include "NginxPeer.h"
#include "ReportTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

const std::string kDescription =
    "<?xml version=\"1.0\"?>\n<definitions name=\"Calc\"><service name=\"Calc\"/></definitions>\n";

HRESULT SetInternetRoot(CCrandle& engine, const std::string& root)
{
    return engine.SetXScanSettings("<scan_parameters><internet_site_root>" + root +
                                   "</internet_site_root></scan_parameters>");
}

TEST(EngineWebServices, TheDescriptionComesFromTheInternetRootAndFailuresFail)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir root;
    std::filesystem::create_directories(root.path() / "svc");
    testsupport::writeFile(root.path() / "svc" / "Calc.xml", kDescription);
    testsupport::writeFile(root.path() / "svc" / "page.html", "<html><body>a page</body></html>");
    loopback::NginxPeer::Options options;
    options.root = root.path();
    options.locations.push_back(loopback::NginxPeer::status("/svc/broken.xml", 500));
    loopback::NginxPeer peer(options);

    CCrandle engine;
    ASSERT_EQ(SetInternetRoot(engine, peer.url("/")), S_OK);
    const struct {
        const char* service;
        HRESULT result;
        std::string description;
    } cases[] = {
        {"svc/Calc.xml", S_OK, kDescription},  // XML, and the name keeps its case
        {"svc/page.html", S_OK, "<html><body>a page</body></html>"},
        {"svc/missing.xml", E_FAIL, ""},
        {"svc/broken.xml", E_FAIL, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        std::string description = "untouched";
        EXPECT_EQ(engine.WebServiceQuery(c.service, description), c.result);
        EXPECT_EQ(description, c.description);
    }

    for (const char* unusable : {"http://127.0.0.1:9/", "ftp://127.0.0.1/", "file:///etc/"}) {
        SCOPED_TRACE(unusable);
        ASSERT_EQ(SetInternetRoot(engine, unusable), S_OK);
        std::string description = "untouched";
        EXPECT_EQ(engine.WebServiceQuery("passwd", description), E_FAIL);
        EXPECT_EQ(description, "");
    }
}

// A new engine knows no web service; a scanned local folder names its service files.
TEST(EngineWebServices, TheListNamesTheServiceFilesOfALocalSite)
{
    testsupport::IsolatedEnvironment environment;
    CCrandle engine;
    std::string names = "untouched";
    EXPECT_EQ(engine.EnumWebServices(names), S_OK);
    EXPECT_EQ(names, "");

    testsupport::TempDir site;
    std::filesystem::create_directories(site.path() / "svc");
    testsupport::writeFile(site.path() / "index.html", "<html><body><a href=\"calc.asmx\">calc</a></body></html>");
    testsupport::writeFile(site.path() / "calc.asmx", "<%@ WebService Class=\"Calc\" %>");
    testsupport::writeFile(site.path() / "svc" / "stock.asmx", "<%@ WebService Class=\"Stock\" %>");
    reporttest::Scan(engine, reporttest::LocalParams(site.path()));
    EXPECT_EQ(engine.EnumWebServices(names), S_OK);
    // The names are the files' paths.
    const std::string base = site.path().string();
    EXPECT_TRUE(names == base + "/calc.asmx;" + base + "/svc/stock.asmx;" ||
                names == base + "/svc/stock.asmx;" + base + "/calc.asmx;")
        << names;
}

}  // namespace
