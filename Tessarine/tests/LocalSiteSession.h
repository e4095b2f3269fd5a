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
#include <map>
#include <utility>
#include <vector>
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
    // The filled part of the File View: for the top level and each filled folder (by path),
    // its children in order, as "<text> <path>" with "/" after a folder.
    using TreeListing = std::map<std::string, std::vector<std::string>>;
    TreeListing treeListing()
    {
        TreeListing listing;
        IFileTreeControl& control = tree->Control();
        std::vector<std::pair<std::string, TreeItem>> folders {{"", nullptr}};
        while (!folders.empty()) {
            const auto [path, folder] = folders.back();
            folders.pop_back();
            if (folder && tree->Logic().IsUnfilled(folder))
                continue;
            std::vector<std::string>& children = listing[path];
            for (TreeItem child : control.Children(folder)) {
                const CFileViewItem* data = control.GetData(child);
                children.push_back(control.GetText(child) + " " + (data ? data->m_strPath : "?") +
                                   (data && data->m_bFolder ? "/" : ""));
                if (data && data->m_bFolder)
                    folders.emplace_back(data->m_strPath, child);
            }
        }
        return listing;
    }
    // Expects the File View to list what a fresh fill from the engine's model lists: the tree
    // rebuilt (it stays so) with the folders filled that were filled before (a folder not yet
    // filled fills when it is opened).
    void expectTreeAsFreshFill(const std::string& when)
    {
        const TreeListing before = treeListing();
        EXPECT_EQ(before, freshTreeListing(before)) << "the tree " << when;
    }
    TreeListing freshTreeListing(const TreeListing& before)
    {
        tree->OnDocumentUpdate(6);
        for (const auto& [path, children] : before)
            if (!path.empty())
                tree->Logic().FillItem(tree->Logic().SelectItemForNode("file://" + path));
        TreeListing fresh = treeListing();
        std::erase_if(fresh, [&](const auto& folder) { return !before.contains(folder.first); });
        return fresh;
    }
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
