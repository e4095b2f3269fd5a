// The engine object's web-service queries without the bus, against a loopback nginx: the
// description comes back as the server sent it, whatever its type and the case of its
// name, a description in another declared encoding as UTF-8; a missing, failing, unreadable
// or oversized description, an unreachable service and an address that is no web address
// fail with an empty text; the engine's list of web-service names, filled by the scan of a
// local folder; the web-service rules of a scanned folder in the rule reports and the site
// counts.

#include "Crandle.h"

#include "LoopbackPeers.h"
#include "NginxPeer.h"
#include "ReportTestSupport.h"
#include "SiteStatistics.h"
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

namespace {

// A scanned local folder with a calculator service whose Add method the Internet root's
// server answers; the rules are stored as the Web Methods view stores them (the service
// named below the site root) and as older scan plans hold them (the file's absolute path).
class WebServiceRulesInReports : public ::testing::Test {
protected:
    void scan(const std::string& rules)
    {
        std::filesystem::create_directories(site.path() / "svc");
        testsupport::writeFile(site.path() / "index.html",
                               "<html><body><a href=\"svc/calc.asmx\">calc</a></body></html>");
        testsupport::writeFile(site.path() / "svc" / "calc.asmx", "<%@ WebService Class=\"Calc\" %>");
        testsupport::writeFile(site.path() / "svc" / "stock.asmx", "<%@ WebService Class=\"Stock\" %>");
        TStartupParameters params = reporttest::LocalParams(site.path());
        params.internet_site_root = "http://127.0.0.1:" + std::to_string(peer.port()) + "/";
        params.DotNetWebServices = rules;
        reporttest::Scan(engine, params);
    }

    // The rows of a report: path, rule type, value, problem and defect texts.
    std::vector<ReportRowOut> rows(int report)
    {
        EXPECT_GE(engine.SelectReport(report), S_OK);
        const std::vector<int> fields {0, 22, 23, 24, 25};
        EXPECT_EQ(engine.EnumReset(&fields), S_OK);
        std::vector<ReportRowOut> all;
        std::vector<ReportRowOut> batch;
        while (engine.EnumNext(50, batch) == S_OK)
            all.insert(all.end(), batch.begin(), batch.end());
        return all;
    }

    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir site;
    loopback::HttpPeer peer {[](httplib::Server& server, loopback::HttpPeer& self) {
        server.Get("/svc/calc.asmx/Add", [&self](const httplib::Request& request, httplib::Response& response) {
            self.record(request);
            const long sum = std::strtol(request.get_param_value("a").c_str(), nullptr, 10) +
                             std::strtol(request.get_param_value("b").c_str(), nullptr, 10);
            response.set_content("<?xml version=\"1.0\"?><int xmlns=\"http://tempuri.org/\">" + std::to_string(sum) +
                                     "</int>",
                                 "text/xml");
        });
    }};
    CCrandle engine;
};

// A failing rule is reported against the service's page and counted whether it names the
// service below the site root or by the file's absolute path; a rule naming no page of the
// site is in no report row and no count.
TEST_F(WebServiceRulesInReports, RulesBelongToTheServicePageByTheirNameBelowTheRootOrAbsolutePath)
{
    const std::string absolute = (site.path() / "svc" / "calc.asmx").string();
    scan("\r\fsum\fsvc/calc.asmx\fAdd\fa=2&b=3\f5\f"
         "\r\fwrong sum\fsvc/calc.asmx\fAdd\fa=2&b=3\f6\f"
         "\r\fold plan\f" +
         absolute +
         "\fAdd\fa=1&b=1\f3\f"
         "\r\fno page\fsvc/none.asmx\fAdd\fa=1&b=1\f2\f");
    const std::string page = "file://" + absolute;
    // Path, rule type, value, problem and defect of each row that is about a rule.
    using Row = std::vector<std::string>;
    const auto ruleRows = [&](int report) {
        std::vector<Row> listed;
        for (const ReportRowOut& row : rows(report))
            if (row.texts[1] == ".NET Assertion")
                listed.push_back(row.texts);
        return listed;
    };
    EXPECT_EQ(ruleRows(23), (std::vector<Row> {{page, ".NET Assertion", "5", "Failed Vettics", "wrong sum"},
                                               {page, ".NET Assertion", "n/a", "Failed Vettics", "old plan"}}));
    EXPECT_EQ(ruleRows(27), (std::vector<Row> {{page, ".NET Assertion", "6", "Failed Vettics", "wrong sum"},
                                               {page, ".NET Assertion", "3", "Failed Vettics", "old plan"}}));
    EXPECT_EQ(ruleRows(31), (std::vector<Row> {{page, ".NET Assertion", "5", "n/a", "5"},
                                               {page, ".NET Assertion", "6", "Failed Vettics", "6"},
                                               {page, ".NET Assertion", "3", "Failed Vettics", "3"}}));

    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(engine.GetSiteCounts(bytes), S_OK);
    TSiteCounts counts {};
    DecodeSiteCounts(bytes.data(), bytes.size(), counts);
    EXPECT_EQ(counts.m_assertions, 3u);
    EXPECT_EQ(counts.m_failed_assertions, 2u);
    EXPECT_EQ(counts.m_pages_with_failed_global_Vettics, 1u);
}

}  // namespace
