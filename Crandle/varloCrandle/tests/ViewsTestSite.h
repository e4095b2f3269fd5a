#pragma once

// The local site the view tests scan, described once: its files, folders, titles and links.
// Tests derive what the views must answer from this description.
//
//   index.html        "Home": page.html, page.html#sec, page.html#nosuch, frames.html,
//                     sub/deep.html, missing.html (broken), img.gif (image), a mailto link
//   page.html         "Page": offers the name "sec"; links index.html; an author and a
//                     description in META tags
//   frames.html       "Frames": a frame set showing page.html
//   sub/deep.html     "Deep": runs a script; links ../index.html, ../page.html#sec and
//                     inner/leaf.html
//   sub/inner/leaf.html "Leaf": links ../../big.html
//   big.html          "Big": 150,000 bytes of text, slow to download; links nothing
//   orphan.html       "Orphan": linked by nothing, 100,000 bytes (slow as well)
//   img.gif           a 1 x 1 GIF

#include "Crandle.h"
#include "EngineTestSupport.h"

#include "EventCodes.h"
#include "TestEnvironment.h"
#include "UriFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace viewstest {

struct SiteFile {
    std::string path;  // relative to the site's folder
    std::string title; // empty for files that are not pages
    std::string body;
    std::string head;  // more of the page's head
};

inline const std::string kMailto = "mailto:webmaster@example.com";

inline const std::vector<SiteFile>& SiteFiles()
{
    static const std::vector<SiteFile> files{
        {"index.html", "Home",
         "<a href=\"page.html\">page</a> <a href=\"page.html#sec\">section</a>"
         "<a href=\"page.html#nosuch\">nowhere</a> <a href=\"frames.html\">frames</a>"
         "<a href=\"sub/deep.html\">deep</a> <a href=\"missing.html\">missing</a>"
         "<img src=\"img.gif\"> <a href=\"" + kMailto + "\">mail</a>",
         ""},
        {"page.html", "Page", "<a id=\"sec\">s</a> <a href=\"index.html\">home</a>",
         "<meta name=\"author\" content=\"Ann\"><meta name=\"description\" content=\"A page\">"},
        {"frames.html", "Frames", "", ""},
        {"sub/deep.html", "Deep",
         "<script>var x = 1;</script><a href=\"../index.html\">home</a>"
         "<a href=\"../page.html#sec\">section</a> <a href=\"inner/leaf.html\">leaf</a>",
         ""},
        {"sub/inner/leaf.html", "Leaf", "<a href=\"../../big.html\">big</a>", ""},
        {"big.html", "Big", std::string(150000, 'b'), ""},
        {"orphan.html", "Orphan", std::string(100000, 'o'), ""},
        {"img.gif", "", "", ""},
    };
    return files;
}

// A 1 x 1 GIF.
inline const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00"
                              "\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                              43);

// The bytes of a page of the description.
inline std::string PageText(const SiteFile& file)
{
    return "<html><head><title>" + file.title + "</title>" + file.head + "</head><body>" + file.body + "</body></html>";
}

inline void WriteSite(const std::filesystem::path& root)
{
    for (const SiteFile& file : SiteFiles()) {
        const std::filesystem::path path = root / file.path;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        if (file.path == "img.gif")
            out << kGif;
        else if (file.path == "frames.html")
            out << "<html><head><title>Frames</title></head><frameset><frame src=\"page.html\"></frameset></html>";
        else
            out << PageText(file);
    }
}

// The folders of the description (relative paths), "" for the site's own folder.
inline std::set<std::string> SiteFolders()
{
    std::set<std::string> folders{""};
    for (const SiteFile& file : SiteFiles()) {
        for (auto parent = std::filesystem::path(file.path).parent_path(); !parent.empty();
             parent = parent.parent_path())
            folders.insert(parent.string());
    }
    return folders;
}

// The names directly below a folder of the description: (name, is a folder).
inline std::set<std::pair<std::string, bool>> ChildrenOf(const std::string& folder)
{
    std::set<std::pair<std::string, bool>> children;
    const std::string prefix = folder.empty() ? "" : folder + "/";
    for (const SiteFile& file : SiteFiles()) {
        if (!file.path.starts_with(prefix))
            continue;
        const std::string rest = file.path.substr(prefix.size());
        const std::size_t slash = rest.find('/');
        children.insert({rest.substr(0, slash), slash != std::string::npos});
    }
    return children;
}

// Scans with the parameters and waits for the scan's last event: the end-of-scan steps have
// run by then.
inline void ScanToTheEnd(CCrandle& engine, TStartupParameters params)
{
    std::string plans;
    params.WriteXml(plans);
    auto sink = std::make_shared<enginetest::EventRecorder>();
    ASSERT_NE(engine.Advise(sink), 0u);
    ASSERT_EQ(engine.SetSubscribeList(1, 1, {EVENT_SCAN_COMPLETE}), S_OK);
    ASSERT_EQ(engine.StartScan(plans), S_OK);
    using namespace std::chrono_literals;
    ASSERT_TRUE(sink->waitForMessage(MessageOfEvent(EVENT_SCAN_COMPLETE), 60s)) << "the scan did not complete";
}

// An engine holding the finished scan of the site.
class ScannedSite : public ::testing::Test {
public:
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir siteDir;
    CCrandle engine;

    // The node key of a file of the site.
    std::string key(const std::string& relative) const
    {
        return normalizeUriText("file://" + (siteDir.path() / relative).string(), false);
    }
    // The folder tree's key of a folder or file of the site ("" for the site's folder).
    std::string treeKey(const std::string& relative) const
    {
        const std::filesystem::path path = relative.empty() ? siteDir.path() : siteDir.path() / relative;
        return path.string();
    }

protected:
    // Parameters to scan with; tests may add to them before the scan.
    virtual void adjust(TStartupParameters&) {}

    void SetUp() override
    {
        WriteSite(siteDir.path());
        TStartupParameters params;
        params.start_URI = "file://" + (siteDir.path() / "index.html").string();
        params.site_root = "file://" + siteDir.path().string();
        params.home_page_type = TStartupParameters::kLocalSite;
        params.num_scanning_threads = 2;
        adjust(params);
        ScanToTheEnd(engine, params);
    }
};

}  // namespace viewstest
