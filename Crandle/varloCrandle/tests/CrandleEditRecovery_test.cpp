// A rename of a page that 3,000 pages link to, committed through the engine server on a
// private bus, with the server killed (SIGKILL) at three moments of the commit: the next
// start of the server leaves the site's files either as they were or fully renamed, byte for
// byte, with no temporary file and no edit journal left.

#include "BusTestSupport.h"
#include "EngineRegistration.h"
#include "EngineTestSupport.h"
#include "ScannedLocalSite.h"

#include "CrandleClient.h"

#include "PrivateBus.h"
#include "SiteEditJournal.h"
#include "StringListXml.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kReferrers = 3000;

std::string List(const std::vector<std::string>& texts)
{
    std::string xml;
    BuildStringListXml(texts, xml);
    return xml;
}

// Every entry below folder with its bytes.
std::map<std::string, std::string> FilesOf(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        files[name] = entry.is_regular_file() ? testsupport::readFile(entry.path()) : std::string("<folder>");
    }
    return files;
}

// The lines the edit journals in the journal folder hold now.
std::size_t JournalLines()
{
    std::size_t lines = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(CSiteEditJournal::folder(), ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string text = testsupport::readFile(it->path());
        lines += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    return lines;
}

class EditRecovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string message;
        ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
        bustest::SetIdleTime(200);
        site = work.path() / "site";
        connection = sdbus::createSessionBusConnection();
        // The commit writes and flushes 3,000 pages one by one: on a busy machine it takes
        // longer than the bus's default call timeout of 25 s, which would end the call
        // as if the server had gone while the commit goes on.
        connection->setMethodCallTimeout(300s);
        connection->enterEventLoopAsync();
    }

    void WriteSite()
    {
        fs::remove_all(site);
        std::string index = "<html><body><a href=\"target.html\">target</a>\n";
        for (int i = 0; i < kReferrers; ++i) {
            const std::string name = "pages/p" + std::to_string(i) + ".html";
            index += "<a href=\"" + name + "\">" + std::to_string(i) + "</a>\n";
            enginetest::WritePage(site / name, "<html><body><p>page " + std::to_string(i) +
                                                   "</p><a href=\"../target.html\">the target</a></body></html>\n");
        }
        enginetest::WritePage(site / "index.html", index + "</body></html>\n");
        enginetest::WritePage(site / "target.html", "<html><body>target</body></html>\n");
    }

    // Scans the site and records the rename of target.html; the engine's client, or null
    // (with a test failure).
    std::unique_ptr<CCrandleClient> ScanAndRecordTheRename()
    {
        auto engine = std::make_unique<CCrandleClient>(*connection);
        int links = 0;
        std::string files;
        std::string details;
        const bool recorded =
            engine->status() == S_OK &&
            engine->call([&](CCrandleProxy& e) { return e.StartScan(enginetest::LocalScanPlans(site)); }) == S_OK &&
            bustest::WaitForScanStatus(*engine, 3, 300s) == 3 &&
            engine->call([&](CCrandleProxy& e) {
                return e.setMoveRenameDelete(List({(site / "target.html").string()}),
                                             List({(site / "renamed.html").string()}));
            },
                         links, files, details) == S_OK;
        EXPECT_TRUE(recorded) << "the scan or the recording of the rename failed";
        EXPECT_EQ(links, kReferrers + 1);
        return recorded ? std::move(engine) : nullptr;
    }

    HRESULT Commit(CCrandleClient& engine)
    {
        return engine.call([](CCrandleProxy& e) { return e.commitAbortMoveRenameDelete(1, 0, 1); });
    }

    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    testsupport::TempDir work;
    fs::path site;
    std::unique_ptr<sdbus::IConnection> connection;
};

TEST_F(EditRecovery, AKilledRenameIsUndoneOrCompletedAtTheNextStart)
{
    WriteSite();
    const std::map<std::string, std::string> before = FilesOf(site);
    std::map<std::string, std::string> after;
    {
        auto engine = ScanAndRecordTheRename();
        ASSERT_TRUE(engine);
        ASSERT_EQ(Commit(*engine), S_OK);
        after = FilesOf(site);
        ASSERT_EQ(after.count("renamed.html"), 1u);
        ASSERT_EQ(after.count("target.html"), 0u);
        ASSERT_NE(after["pages/p7.html"].find("href=\"../renamed.html\""), std::string::npos) << after["pages/p7.html"];
        EXPECT_EQ(JournalLines(), 0u);
    }

    // The journal lines when the kill comes: the first pages written, half of them, all of
    // them (the root line and the move come before the pages).
    for (const std::size_t moment : {std::size_t {4}, std::size_t {kReferrers / 2}, std::size_t {kReferrers + 3}}) {
        SCOPED_TRACE("killed at journal line " + std::to_string(moment));
        WriteSite();
        auto engine = ScanAndRecordTheRename();
        ASSERT_TRUE(engine);
        std::uint32_t pid = 0;
        ASSERT_EQ(engine->serverProcessId(pid), S_OK);
        // The call ends when the server is killed, or with the commit when the kill came late.
        std::thread commit([&] { Commit(*engine); });
        const auto deadline = std::chrono::steady_clock::now() + 300s;
        while (JournalLines() < moment && !bustest::ProcessIsGone(static_cast<pid_t>(pid)) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        commit.join();
        ASSERT_TRUE(bustest::WaitUntilGone(static_cast<pid_t>(pid), 30s));
        engine.reset();

        // The next start of the server.
        CCrandleClient next(*connection);
        ASSERT_EQ(next.status(), S_OK);
        std::uint32_t nextPid = 0;
        ASSERT_EQ(next.serverProcessId(nextPid), S_OK);
        EXPECT_NE(nextPid, pid);
        const std::map<std::string, std::string> now = FilesOf(site);
        EXPECT_TRUE(now == before || now == after)
            << "the site is half renamed: " << now.count("target.html") << " target.html, "
            << now.count("renamed.html") << " renamed.html, " << now.size() << " entries ("
            << before.size() << " before)";
        for (const auto& [name, bytes] : now)
            EXPECT_EQ(fs::path(name).filename().string().rfind(".varlo-", 0), std::string::npos) << name;
        EXPECT_EQ(JournalLines(), 0u);
    }
}

}  // namespace
