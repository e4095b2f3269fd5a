#pragma once

// A folder of local files scanned by the engine's own crawl workers: started at its
// index.html, case-sensitive, with no robots.txt and no level limit.

#include "../../MasterExpander/tests/CrawlTestSupport.h"

#include "SiteManager.h"
#include "StartupParameters.h"
#include "StartupParms.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The parameters of such a scan of the folder at the file address root.
inline void setFolderScanParameters(TStartupParameters& params, const std::string& root, int threads)
{
    params.start_URI = root + "/index.html";
    params.site_root = root;
    params.home_page_type = 2;
    params.honor_robots = 0;
    params.level_limit = -1;
    params.case_sensitive = 1;
    params.num_scanning_threads = threads;
}

class FolderScanTest : public ::testing::Test {
protected:
    explicit FolderScanTest(int threads)
    {
        root = "file://" + dir.path().string();
        setFolderScanParameters(params, root, threads);
    }
    void TearDown() override { manager.reset(); }

    // A manager for the parameters, made as the engine makes it when a scan starts.
    void makeManager()
    {
        legacy.ImportFromStartupParameters(params);
        manager = std::make_unique<CSiteManager>(&engine, &legacy, &params);
        engine.subscribe(*manager);
        manager->build_extension_table(&params.HTML_extensions);
        manager->apply_thread_count();
    }

    CError startScan()
    {
        CError error;
        manager->initialize(&engine, CSiteManager::kLocalSite, FetchProxySettings {}, error);
        return error;
    }

    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir dir;
    std::string root;
    crawltest::TestEngine engine;
    CStartupParms legacy;
    TStartupParameters params;
    std::unique_ptr<CSiteManager> manager;
};
