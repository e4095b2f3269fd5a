// The engine object's web-service queries without the bus, against a loopback nginx: the
// description comes back as the server sent it, whatever its type and the case of its
// name, a description in another declared encoding as UTF-8; a missing, failing, unreadable
// or oversized description, an unreachable service and an address that is no web address
// fail with an empty text; the engine's list of web-service names, filled by the scan of a
// local folder.

#include "Crandle.h"

#include "LoopbackPeers.h"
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
    // Descriptions in other encodings come back as UTF-8, their declaration naming it.
    testsupport::writeFile(root.path() / "svc" / "latin1.wsdl",
                           "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<definitions name=\"Caf\xE9\"/>\n");
    testsupport::writeFile(root.path() / "svc" / "utf8.wsdl",
                           "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?><definitions name=\"Caf\xC3\xA9\"/>");
    testsupport::writeFile(root.path() / "svc" / "cp1252.wsdl",
                           "<?xml version=\"1.0\" encoding=\"windows-1252\"?><d n=\"\x80\"/>");
    testsupport::writeFile(root.path() / "svc" / "bad-utf8.wsdl", "<?xml version=\"1.0\"?><d n=\"\xE9\"/>");
    testsupport::writeFile(root.path() / "svc" / "unknown.wsdl", "<?xml version=\"1.0\" encoding=\"x-none\"?><d/>");
    testsupport::writeFile(root.path() / "svc" / "huge.wsdl", "<d>" + std::string((8u << 20) + 1, 'x') + "</d>");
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
        {"svc/latin1.wsdl", S_OK, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<definitions name=\"Caf\xC3\xA9\"/>\n"},
        {"svc/utf8.wsdl", S_OK, "<?xml version='1.0' encoding='utf-8'?><definitions name=\"Caf\xC3\xA9\"/>"},
        {"svc/cp1252.wsdl", S_OK, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><d n=\"\xE2\x82\xAC\"/>"},
        {"svc/bad-utf8.wsdl", E_FAIL, ""},  // no declared encoding: UTF-8, which this is not
        {"svc/unknown.wsdl", E_FAIL, ""},
        {"svc/huge.wsdl", E_FAIL, ""},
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
    // A rescan's walk finds the same files again: each is listed once.
    engine.add_web_service_file("calc.asmx");
    EXPECT_EQ(engine.EnumWebServices(names), S_OK);
    // The names are the files' paths below the site's folder, as the engine calls them
    // below its Internet root.
    EXPECT_TRUE(names == "calc.asmx;svc/stock.asmx;" || names == "svc/stock.asmx;calc.asmx;") << names;
}

// A method's call: a value holding "&", "=", blanks, "#" and "%" goes out encoded and
// arrives as one parameter; a service text that would lead to another server is refused
// before any request.
TEST(EngineWebServices, CallsStayOnTheInternetRootsServerAndCarryEncodedValues)
{
    testsupport::IsolatedEnvironment environment;
    loopback::HttpPeer peer([](httplib::Server& server, loopback::HttpPeer& self) {
        server.Get("/svc/echo.asmx/Echo", [&self](const httplib::Request& request, httplib::Response& response) {
            self.record(request);
            response.set_content("<string>" + std::to_string(request.params.size()) + ":" +
                                     request.get_param_value("text") + "</string>",
                                 "text/xml");
        });
    });
    const std::string root = "http://127.0.0.1:" + std::to_string(peer.port()) + "/";
    CCrandle engine;
    ASSERT_EQ(SetInternetRoot(engine, root), S_OK);
    std::string answer;
    ASSERT_EQ(engine.WebServiceQuery("svc/echo.asmx/Echo?text=a%26b%3Dc%20%23%25", answer), S_OK);
    EXPECT_EQ(answer, "<string>1:a&b=c #%</string>");
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(peer.requests()[0].target, "/svc/echo.asmx/Echo?text=a%26b%3Dc%20%23%25");

    for (const char* away : {"@127.0.0.2/x", "/127.0.0.2/x", "svc//x", "..\\x", ":80@evil/x"}) {
        SCOPED_TRACE(away);
        answer = "untouched";
        EXPECT_EQ(engine.WebServiceQuery(away, answer), E_FAIL);
        EXPECT_EQ(answer, "");
    }
    // A root without its closing slash still keeps the call on its server.
    ASSERT_EQ(SetInternetRoot(engine, root.substr(0, root.size() - 1)), S_OK);
    EXPECT_EQ(engine.WebServiceQuery(".example.org/x", answer), E_FAIL);
    EXPECT_EQ(peer.requests().size(), 1u);
}

}  // namespace
