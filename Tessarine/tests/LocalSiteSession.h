#pragma once

// A desktop session on a copy of the end-to-end fixture site, crawled as a local folder into
// a site map that the session opened: the site-maintenance tests change the copy's files.

#include "CMainFrame.h"
#include "CTSTreeView.h"
#include "DesktopSession.h"
#include "ProfileSection.h"
#include "SiteFiles.h"
#include "SiteMapCrawl.h"
#include "StartupParameters.h"
#include "UserInput.h"

#include "E2eSite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace desktoptest {

// Registers the engine server, copies the site to the folder (prepare then changes the copy
// or the registration), crawls it into a map beside it and opens that; false when the map's
// tree did not appear.
inline bool OpenLocalSiteCopy(DesktopSession& session, const std::filesystem::path& site,
                              const std::function<void()>& prepare = {},
                              const std::function<void(TStartupParameters&)>& adjust = {})
{
    if (std::system((std::string(VARLO_CRANDLE_PROGRAM) + " -RegServer").c_str()) != 0)
        return false;
    ProfileSection::ForWriting("Report Options").WriteString("Template", std::string(VARLO_BUILD_DIR) + "/bin/template");
    std::filesystem::copy(testsupport::e2eSite::folder(), site, std::filesystem::copy_options::recursive);
    if (prepare)
        prepare();
    TStartupParameters params;
    params.start_URI = "file://" + (site / "index.html").string();
    params.site_root = "file://" + site.string();
    params.home_page_type = TStartupParameters::kLocalSite;
    params.num_scanning_threads = 2;
    if (adjust)
        adjust(params);
    const std::filesystem::path map = site.parent_path() / "local.vts";
    // Registered above: the registration stays as prepare left it.
    return CrawlIntoMap(params, map) && OpenMap(session, map, false);
}

// The fixture: the session on the copy, its bytes before any change (after prepareSite), the
// File View and the user's mouse and keys.
class LocalSiteTest : public ::testing::Test {
protected:
    virtual void prepareSite() {}
    // Changes the scan parameters of the crawl.
    virtual void adjustScan(TStartupParameters&) {}
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        site = session.Folder() / "site";
        ASSERT_TRUE(OpenLocalSiteCopy(session, site, [&] {
            prepareSite();
            original = sitefiles::siteBytesOf(site);
        }, [&](TStartupParameters& params) { adjustScan(params); })) << "the site map's tree did not appear";
        tree = session.Frame()->GetFileTree();
    }

    std::string urlOf(const std::string& relative) const { return "file://" + (site / relative).string(); }
    TreeItem itemOf(const std::string& relative) { return tree->Logic().SelectItemForNode(urlOf(relative)); }
    std::function<void()> rightClick(TreeItem item)
    {
        return [this, item] { input.ClickItem(*tree, item, wxMOD_NONE, wxMOUSE_BTN_RIGHT); };
    }

    DesktopSession session;
    std::filesystem::path site;
    sitefiles::SiteBytes original;
    CTSTreeView* tree = nullptr;
    UserInput input {session};
};

}  // namespace desktoptest
