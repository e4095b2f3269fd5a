// A scan run start to end by the console form, with no display: the document starts it on
// the engine server of a private bus, the console's loop works off the engine's events and
// the run's output follows the scan states to the end.

#include "DocumentTestSupport.h"

#include "ConsoleDocumentUi.h"
#include "ConsoleEventLoop.h"
#include "TSLDoc.h"

#include "E2eSite.h"
#include "NginxPeer.h"
#include "SiteStatistics.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace std::chrono_literals;

TEST(ConsoleScan, TheConsoleFormRunsAScanOfTheSiteToItsEnd)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    doctest::UseTemplateFolderIn(environment.root());
    doctest::RegisterEngineServer();
    loopback::NginxPeer peer(testsupport::e2eSite::peerOptions());

    CConsoleEventLoop loop;
    std::ostringstream out;
    CConsoleDocumentUi ui(loop, out);
    CTSLDoc doc(ui);
    ui.Attach(&doc);
    ASSERT_TRUE(doc.OnNewDocument()) << out.str();
    doc.GetScanParameters().start_URI = peer.url("/index.html");
    doc.GetScanParameters().DeriveHomePageType();

    doc.OnScanStart();
    const bool ended = loop.RunUntil(
        [&] { return doc.GetScanStatus() == CTSLDoc::kScanComplete && ui.Handler().GetGUIState() == 0; }, 90s);
    ui.Attach(nullptr);
    ASSERT_TRUE(ended) << out.str();

    const std::string text = out.str();
    EXPECT_NE(text.find("Status: Scanning."), std::string::npos) << text;
    EXPECT_NE(text.find("Scan status: 3"), std::string::npos) << text;
    EXPECT_EQ(ui.StatusTexts().back(), "Scan complete");
    EXPECT_TRUE(ui.FatalMessages().empty());
    EXPECT_TRUE(ui.Messages().empty());
    TSiteCounts counts;
    ASSERT_TRUE(doc.GetSiteCounts(counts));
    // every file the crawl reaches: the pages, the images and the missing targets
    EXPECT_GE(counts.m_all_files, static_cast<int>(testsupport::e2eSite::facts().pageCount()));
    EXPECT_GT(counts.m_broken_links, 0);
}

}  // namespace
