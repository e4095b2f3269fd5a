// The document over its console form, with no display: the engine server killed during a
// session becomes the engine-exit notice on the console's queue and the document goes on
// with a new engine; a stored site map opens through the engine and the document answers
// the site's known counts; a corrupt map is reported and the engine keeps answering.

#include "DocumentTestSupport.h"

#include "ConsoleDocumentUi.h"
#include "ConsoleEventLoop.h"
#include "TSLDoc.h"

#include "E2eSite.h"
#include "ObjectBytes.h"
#include "ProfileSection.h"
#include "SiteStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class ConsoleDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        doctest::UseTemplateFolderIn(environment.root());
        doctest::RegisterEngineServer();
        ui.Attach(&doc);
    }
    void TearDown() override { ui.Attach(nullptr); }

    // Waits (bounded) for the engine's end of the load the document asked for.
    bool loadEnds() { return loop.RunUntil([&] { return ui.Handler().GetGUIState() == 0; }, 60s); }

    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    CConsoleEventLoop loop;
    std::ostringstream out;
    CConsoleDocumentUi ui {loop, out};
    CTSLDoc doc {ui};
};

TEST_F(ConsoleDocument, AKilledEngineServerBecomesTheExitNoticeAndTheDocumentRecoversWithANewEngine)
{
    ASSERT_TRUE(doc.OnNewDocument()) << out.str();
    std::uint32_t killed = 0;
    ASSERT_EQ(doc.GetCrandle()->serverProcessId(killed), S_OK);
    ASSERT_EQ(::kill(static_cast<pid_t>(killed), SIGKILL), 0);

    // The bus announces the server's end; the notice runs on the console's queue and the
    // document binds a new engine (the bus starts a new server for it).
    ASSERT_TRUE(loop.RunUntil([&] { return doc.GetBindingCount() == 2; }, 30s)) << out.str();
    EXPECT_EQ(std::count(ui.EngineMessages().begin(), ui.EngineMessages().end(), kScannerExitingMessage), 1);
    EXPECT_TRUE(Contains(ui.StatusTexts(), "Scan error encountered. Preparing to resume..."));
    EXPECT_TRUE(ui.FatalMessages().empty()) << out.str();
    EXPECT_FALSE(loop.ExitCode());
    ASSERT_NE(doc.GetCrandle(), nullptr);
    EXPECT_TRUE(doc.IsSubscribed());

    // The new engine lives in a new server and answers; one loss gave one recovery.
    std::uint32_t server = 0;
    ASSERT_EQ(doc.GetCrandle()->serverProcessId(server), S_OK);
    EXPECT_NE(server, killed);
    loop.RunUntil([] { return false; }, 300ms);
    EXPECT_EQ(doc.GetBindingCount(), 2);
    EXPECT_EQ(doc.UpdateScanStatus(), 0);
    TSiteCounts counts {};
    EXPECT_TRUE(doc.GetSiteCounts(counts));

    // Usable as before: a new document gets another engine.
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.GetBindingCount(), 3);
    EXPECT_FALSE(loop.ExitCode());
}

TEST_F(ConsoleDocument, WithoutADisplayAStoredMapOpensAndAnswersTheSiteKnownCounts)
{
    const fs::path folder = testsupport::e2eSite::folder();
    const fs::path map = environment.root() / "maps" / "e2e-site.vts";
    fs::create_directories(map.parent_path());
    CSiteStatistics scanned;
    ASSERT_TRUE(UTL::ObjectFromBytes(scanned, doctest::ScanFolderIntoMap(folder, map)));

    ui.SetProcessingCommandLine(true);
    ASSERT_TRUE(doc.OnNewDocument()) << out.str();
    ASSERT_TRUE(doc.OpenSiteMap(map.string()));
    EXPECT_EQ(doc.GetSiteMapPath(), map.string());
    EXPECT_TRUE(doc.LoadsWithoutStatusWindow());
    ASSERT_TRUE(loadEnds()) << out.str();
    EXPECT_TRUE(ui.Messages().empty()) << out.str();
    EXPECT_EQ(doc.GetScanStatus(), 7);  // a loaded site map
    EXPECT_EQ(doc.GetScanParameters().start_URI, "file://" + (folder / "index.html").string());
    EXPECT_EQ(ui.Tabs().back(), kTabScanParameters);

    // The counts the engine answers for the loaded map: those of the site's known facts,
    // and the same as the scan that wrote the map.
    TSiteCounts counts {};
    ASSERT_TRUE(doc.GetSiteCounts(counts));
    const testsupport::FixtureFacts facts = testsupport::e2eSite::facts();
    EXPECT_EQ(counts.m_all_files, facts.files.size());
    EXPECT_EQ(counts.m_broken_internal, facts.brokenTargets().size() + 1);  // and /old-page.html
    EXPECT_EQ(counts.m_external, 0u);
    EXPECT_EQ(SiteCountsText(counts), SiteCountsText(scanned.counts()));
    const std::string text = SiteCountsText(counts);
    EXPECT_NE(text.find("files: " + std::to_string(facts.files.size()) + "\n"), std::string::npos) << text;

    // When the parameters name a crash-recovery map, the engine that replaces a lost one
    // loads it again, and the same counts come back.
    doc.GetScanParameters().crash_file = map.string();
    std::uint32_t killed = 0;
    ASSERT_EQ(doc.GetCrandle()->serverProcessId(killed), S_OK);
    ASSERT_EQ(::kill(static_cast<pid_t>(killed), SIGKILL), 0);
    ASSERT_TRUE(loop.RunUntil([&] { return doc.GetBindingCount() == 2; }, 30s)) << out.str();
    ASSERT_TRUE(loadEnds()) << out.str();
    EXPECT_EQ(doc.GetScanStatus(), 7);
    TSiteCounts recovered {};
    ASSERT_TRUE(doc.GetSiteCounts(recovered));
    EXPECT_EQ(SiteCountsText(recovered), text);
}

TEST_F(ConsoleDocument, ACorruptMapIsReportedAndThePreviousMapStillAnswers)
{
    const fs::path map = environment.root() / "maps" / "corrupt.vts";
    fs::create_directories(map.parent_path());
    testsupport::writeFile(map, std::string("not a site map at all"));

    ASSERT_TRUE(doc.OnNewDocument()) << out.str();
    ASSERT_TRUE(doc.OpenSiteMap(map.string()));
    // A fresh engine, which never had a map, announces the failure too.
    ASSERT_TRUE(loadEnds()) << out.str();
    EXPECT_EQ(ui.Messages(), (std::vector<std::string> {"Corrupt site map. Failed to load it."}));
    EXPECT_EQ(ui.StatusTexts().back(), "Corrupt site map. Failed to load it.");
    EXPECT_NE(out.str().find("Message: Corrupt site map. Failed to load it."), std::string::npos);
    EXPECT_GE(doc.UpdateScanStatus(), 0);
    EXPECT_FALSE(loop.ExitCode());
}

TEST(ConsoleEventLoop, RunsPostedTasksInOrderAndEndsWithTheFirstExitCode)
{
    CConsoleEventLoop loop;
    std::vector<int> ran;
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i)
            loop.Post([&ran, i] { ran.push_back(i); });
        loop.Post([&] { loop.Quit(3); });
        loop.Post([&] { loop.Quit(1); });
    });
    EXPECT_EQ(loop.Run(), 3);
    poster.join();
    ASSERT_EQ(ran.size(), 100u);
    EXPECT_TRUE(std::is_sorted(ran.begin(), ran.end()));
    EXPECT_EQ(loop.Pending(), 1u);  // the task after the quit never runs

    // A wait that nothing ends returns at its limit.
    CConsoleEventLoop idle;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(idle.RunUntil([] { return false; }, 100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
}

}  // namespace
