// The smart rescan, the refresh of given files and the link status against the engine server
// on a private bus, over a loopback nginx site that changes between the scan and the rescan.

#include "ScanUi.h"

#include "SiteStatistics.h"
#include "TSLDoc.h"
#include "Uri.h"

#include "NginxPeer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void WriteSitePage(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    // A later modification time than any earlier version, whatever the clock's resolution.
    static auto stamp = fs::file_time_type::clock::now();
    stamp += 5s;
    fs::last_write_time(path, stamp);
}

// The frame's state as the port reports it.
class RescanUi : public doctest::ScanUi {
public:
    int CurrentGUIState() const override { return handler.GetGUIState(); }
};

class DocumentRescan : public doctest::DocumentOnPrivateBus<RescanUi> {
protected:
    void SetUp() override
    {
        DocumentOnPrivateBus::SetUp();
        WriteSitePage(www / "index.html", "<html><body><a name=\"top\"></a><a href=\"sub/page.html\">sub</a> "
                                          "<a href=\"gone.html\">gone</a> <a href=\"#top\">top</a></body></html>");
        WriteSitePage(www / "sub" / "page.html", "<html><body><a href=\"../index.html\">up</a></body></html>");
        WriteSitePage(www / "gone.html", "<html><body>soon gone</body></html>");
        loopback::NginxPeer::Options options;
        options.root = www;
        nginx = std::make_unique<loopback::NginxPeer>(options);
    }
    void scan(CTSLDoc& document, RescanUi& port)
    {
        ASSERT_TRUE(document.OnNewDocument()) << (port.fatal.empty() ? "" : port.fatal.front());
        TStartupParameters& params = document.GetScanParameters();
        params.start_URI = nginx->url("/index.html");
        params.DeriveHomePageType();
        params.num_scanning_threads = 2;
        document.OnScanStart();
        ASSERT_TRUE(port.runUntil([&] {
            return document.GetScanStatus() == CTSLDoc::kScanComplete &&
                   port.handler.GetGUIState() == CEngineEventHandler::kStateNone;
        }));
        document.GetURIs();
    }
    // The engine holds a node for the link's target (it answers with an empty record for a
    // key it does not know).
    bool knows(const std::string& link)
    {
        tagPageViewInfo record {};
        const std::unique_ptr<CUri> target = doc.GetLinkStatus(link, record);
        lastKey = record.m_URI.m_URLFullOriginal;
        return target && !record.m_URI.m_URLFullOriginal.empty();
    }
    std::string lastKey;

    fs::path www = environment.root() / "www";
    std::unique_ptr<loopback::NginxPeer> nginx;
};

TEST_F(DocumentRescan, ASmartRescanAfterTheSiteChangedGivesTheModelOfAFreshScan)
{
    scan(doc, ui);
    doc.SetCurrentNode(*doc.MakeSiteUri(nginx->url("/index.html")));
    ASSERT_TRUE(knows("gone.html"));
    EXPECT_FALSE(knows("added.html"));

    WriteSitePage(www / "index.html", "<html><body><a href=\"sub/page.html\">sub</a> <a href=\"added.html\">new</a>"
                                      "</body></html>");
    WriteSitePage(www / "added.html", "<html><body>added <a href=\"sub/page.html\">sub</a></body></html>");
    fs::remove(www / "gone.html");

    ui.states.clear();
    ui.windowOpenings.clear();
    doc.OnSmartRescan();
    EXPECT_EQ(ui.windowOpenings.size(), 1u);
    ASSERT_TRUE(ui.runUntil([&] { return doc.GetScanStatus() == CTSLDoc::kScanComplete && idle(); }));
    ASSERT_GE(ui.states.size(), 2u);
    EXPECT_EQ(ui.states.front(), CTSLDoc::kSmartRescanRunning);
    EXPECT_EQ(ui.states.back(), CTSLDoc::kScanComplete);
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();

    doc.GetURIs();
    doc.SetCurrentNode(*doc.MakeSiteUri(nginx->url("/index.html")));
    EXPECT_TRUE(knows("added.html"));
    EXPECT_TRUE(knows("sub/page.html"));

    // A fresh scan of the changed site counts the same.
    RescanUi freshUi;
    CTSLDoc fresh {freshUi};
    freshUi.doc = &fresh;
    scan(fresh, freshUi);
    TSiteCounts rescanned {}, scanned {};
    ASSERT_TRUE(doc.GetSiteCounts(rescanned));
    ASSERT_TRUE(fresh.GetSiteCounts(scanned));
    EXPECT_EQ(rescanned.m_all_files, scanned.m_all_files);
    EXPECT_EQ(rescanned.m_internal, scanned.m_internal);
    EXPECT_EQ(rescanned.m_broken_links, scanned.m_broken_links);
    EXPECT_EQ(rescanned.m_broken_internal, scanned.m_broken_internal);
    fresh.DeleteContents();
    freshUi.doc = nullptr;
}

TEST_F(DocumentRescan, ARefusedSmartRescanIsShownAndLeavesNoWindowWaiting)
{
    // Enough pages that the first rescan still runs when the second is asked for.
    std::string index = "<html><body>";
    for (int i = 0; i < 400; ++i) {
        const std::string name = "p" + std::to_string(i) + ".html";
        WriteSitePage(www / name, "<html><body>" + name + "</body></html>");
        index += "<a href=\"" + name + "\">" + name + "</a> ";
    }
    WriteSitePage(www / "index.html", index + "</body></html>");
    scan(doc, ui);
    ui.windowOpenings.clear();
    doc.OnSmartRescan();
    ASSERT_EQ(ui.windowOpenings.size(), 1u);
    doc.OnSmartRescan();
    EXPECT_EQ(ui.windowOpenings.size(), 1u);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].rfind("The smart rescan could not start:", 0), 0u) << ui.messages[0];
    // The first rescan ends as usual.
    EXPECT_TRUE(ui.runUntil([&] { return doc.GetScanStatus() == CTSLDoc::kScanComplete && idle(); }));
}

TEST_F(DocumentRescan, ARefreshOfAnEditedPageUpdatesItsLinks)
{
    scan(doc, ui);
    const std::string page = nginx->url("/sub/page.html");
    doc.SetCurrentNode(*doc.MakeSiteUri(page));
    EXPECT_FALSE(knows("fresh.html"));

    // An empty list asks nothing.
    doc.RefreshState({});
    EXPECT_EQ(doc.GetScanStatus(), CTSLDoc::kScanComplete);

    WriteSitePage(www / "sub" / "fresh.html", "<html><body>fresh</body></html>");
    WriteSitePage(www / "sub" / "page.html", "<html><body><a href=\"../index.html\">up</a> "
                                             "<a href=\"fresh.html\">fresh</a></body></html>");
    doc.RefreshState({page});
    EXPECT_EQ(doc.GetScanStatus(), CTSLDoc::kScanning);
    EXPECT_EQ(ui.CurrentGUIState(), CEngineEventHandler::kStateRefreshingLinks);
    ASSERT_TRUE(ui.runUntil([&] { return doc.GetScanStatus() == CTSLDoc::kScanComplete && idle(); }));
    doc.SetCurrentNode(*doc.MakeSiteUri(page));
    EXPECT_TRUE(knows("fresh.html"));

    // Link status: targets by their keys, a place on the same page by the page's key.
    doc.SetCurrentNode(*doc.MakeSiteUri(nginx->url("/index.html")));
    const struct {
        std::string link;
        bool known;
    } links[] = {
        {"sub/page.html", true},
        {"/sub/fresh.html", true},
        {nginx->url("/gone.html"), true},
        {"never-linked.html", false},
        {"#top", true},
    };
    for (const auto& l : links)
        EXPECT_EQ(knows(l.link), l.known) << l.link << " " << lastKey;

    // A refresh while the frame re-reads a changed page keeps that state.
    ui.handler.SetGUIState(CEngineEventHandler::kStateRereadingPage);
    doc.RefreshState({page});
    EXPECT_EQ(ui.CurrentGUIState(), CEngineEventHandler::kStateRereadingPage);
    ui.runUntil([&] { return doc.GetScanStatus() == CTSLDoc::kScanComplete; });
}

}  // namespace
