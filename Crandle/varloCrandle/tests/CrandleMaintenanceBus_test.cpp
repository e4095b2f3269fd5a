// Site maintenance and link fixing end to end: a client on a private bus scans a local site
// in a temporary folder through the engine server, fixes the links to a page (the files
// change, the lists come back as string-list XML in variants), sets the orphans to ignore,
// re-reads pages and renames a page through the recorded-then-committed edit.

#include "BusTestSupport.h"
#include "EngineRegistration.h"
#include "EngineTestSupport.h"
#include "ScannedLocalSite.h"

#include "CrandleClient.h"

#include "PrivateBus.h"
#include "StringListXml.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

std::string List(const std::vector<std::string>& texts)
{
    std::string xml;
    BuildStringListXml(texts, xml);
    return xml;
}

class MaintenanceOnBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string message;
        ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
        write("index.html", "<html><body><a href=\"old.html\">old</a> <a href=\"new.html\">new</a> "
                            "<a href=\"sub/a.html\">a</a></body></html>");
        write("old.html", "<html><body>old</body></html>");
        write("new.html", "<html><body>new</body></html>");
        write("sub/a.html", "<html><body><a href=\"../old.html\">old</a></body></html>");
        write("orphan.html", "<html><body>nobody links here</body></html>");
        connection = sdbus::createSessionBusConnection();
        connection->enterEventLoopAsync();
    }

    void write(const std::string& relative, const std::string& text)
    {
        fs::create_directories((work.path() / relative).parent_path());
        std::ofstream(work.path() / relative, std::ios::binary) << text;
    }
    std::string read(const std::string& relative) const { return testsupport::readFile(work.path() / relative); }
    std::string url(const std::string& relative) const { return enginetest::FileUrl(work.path() / relative); }
    std::string key(const std::string& relative) const { return enginetest::FileKey(work.path() / relative); }

    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    testsupport::TempDir work;
    std::unique_ptr<sdbus::IConnection> connection;
};

TEST_F(MaintenanceOnBus, LinksFixedOrphansIgnoredAndAPageRenamed)
{
    CCrandleClient engine(*connection);
    ASSERT_EQ(engine.status(), S_OK);
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.StartScan(enginetest::LocalScanPlans(work.path())); }),
              S_OK);
    ASSERT_EQ(bustest::WaitForScanStatus(engine, 3), 3) << "the scan did not complete";

    // Link fixing: both referring pages rewritten, relative to their own folders.
    sdbus::Variant changed;
    sdbus::Variant failed;
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.FixLinksToURL(key("old.html"), url("new.html")); },
                          changed, failed),
              S_OK);
    ASSERT_TRUE(changed.containsValueOfType<std::string>());
    const std::vector<std::string> changedPages = ReadStringListXml(changed.get<std::string>());
    EXPECT_EQ(std::set<std::string>(changedPages.begin(), changedPages.end()),
              (std::set<std::string>{key("index.html"), key("sub/a.html")}));
    EXPECT_EQ(ReadStringListXml(failed.get<std::string>()), std::vector<std::string>{});
    EXPECT_EQ(read("index.html").find("old.html"), std::string::npos) << read("index.html");
    EXPECT_NE(read("sub/a.html").find("href=\"../new.html\""), std::string::npos) << read("sub/a.html");
    int pages = 0;
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.CountLinks(200, key("new.html"), 0); }, pages), S_OK);
    EXPECT_EQ(pages, 3);  // two links of index.html, one of sub/a.html
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.CountLinks(200, key("old.html"), 0); }, pages), S_OK);
    EXPECT_EQ(pages, 0);

    // Orphans to ignore, then a refresh of pages named in a string-list XML in a variant.
    int size = 0;
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.UpdateOrphansToIgnore(List({url("orphan.html")})); },
                          size),
              S_OK);
    EXPECT_EQ(size, 1);
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) {
                  return e.refresh2(sdbus::Variant(List({url("index.html"), url("orphan.html")})));
              }),
              S_OK);
    // The refresh re-reads the pages with the crawl; edits are refused until it ends.
    ASSERT_EQ(bustest::WaitForScanStatus(engine, 3), 3) << "the refresh did not end";
    EXPECT_EQ(engine.call([&](CCrandleProxy& e) { return e.refresh2(sdbus::Variant(std::int32_t {3})); }),
              E_INVALIDARG);
    int exists = 0;
    std::vector<std::uint8_t> node;
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.node_of(key("orphan.html")); }, exists, node), S_OK);
    int orphan = -1;
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.IsAnOrphan(node); }, orphan), S_OK);
    EXPECT_EQ(orphan, 0);

    // A rename recorded, then committed: the file, its node and the link to it move.
    int links = 0;
    std::string files;
    std::string details;
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) {
                  return e.setMoveRenameDelete(List({(work.path() / "new.html").string()}),
                                               List({(work.path() / "renamed.html").string()}));
              },
                          links, files, details),
              S_OK);
    EXPECT_EQ(links, 3);
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.commitAbortMoveRenameDelete(1, 0, 1); }), S_OK);
    EXPECT_TRUE(fs::exists(work.path() / "renamed.html"));
    EXPECT_FALSE(fs::exists(work.path() / "new.html"));
    EXPECT_NE(read("sub/a.html").find("href=\"../renamed.html\""), std::string::npos) << read("sub/a.html");
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.node_of(key("renamed.html")); }, exists, node), S_OK);
    EXPECT_EQ(exists, 1);

    // Two paths and one name: refused.
    ASSERT_EQ(engine.call([&](CCrandleProxy& e) {
                  return e.setMoveRenameDelete(List({url("index.html"), url("orphan.html")}), List({url("x.html")}));
              },
                          links, files, details),
              E_FAIL);
}

}  // namespace
