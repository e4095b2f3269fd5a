#pragma once

// A document over a copy of the end-to-end fixture site, scanned as a folder into a map the
// document opened, with the engine server on a private bus; the site's bytes and the
// engine's model of it to compare with a fresh scan of the folder.

#include "DocumentTestSupport.h"
#include "ScanUi.h"
#include "SiteFiles.h"

#include "TSLDoc.h"
#include "ViewRecordStructs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

namespace doctest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using sitefiles::fileText;
using sitefiles::SiteBytes;
using sitefiles::siteBytesOf;

// The site model as the file tree sees it: every item (its key, folder or file) and, for
// files, the number of links into it.
inline std::set<std::string> engineModelOf(CCrandleClient& engine, const std::string& folder = {})
{
    std::set<std::string> model;
    std::int32_t count = 0;
    if (engine.call([&](CCrandleProxy& e) { return e.GetNumTreeBranchChildren(folder, 0); }, count) != S_OK ||
        count <= 0)
        return model;
    std::vector<viewstructs::FileViewInfo> children;
    EXPECT_EQ(engine.call([&](CCrandleProxy& e) { return e.GetTreeBranchChildren(folder, count); }, children), S_OK);
    for (const auto& child : children) {
        const std::string key = std::get<1>(std::get<0>(child));
        if (std::get<1>(child) == 1) {
            model.insert("folder " + key);
            model.merge(engineModelOf(engine, key));
            continue;
        }
        std::int32_t links = -1;
        engine.call([&](CCrandleProxy& e) { return e.CountLinks(200, key, 0); }, links);
        model.insert("file " + key + " <- " + std::to_string(links));
    }
    return model;
}

// What a new engine finds in a scan of the folder.
inline std::set<std::string> freshModelOf(const fs::path& folder)
{
    auto connection = sdbus::createSessionBusConnection();
    connection->enterEventLoopAsync();
    CCrandleClient engine(*connection);
    const std::string plans = doctest::LocalFolderScanPlans(folder);
    EXPECT_EQ(engine.call([&](CCrandleProxy& e) { return e.StartScan(plans); }), S_OK);
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    std::int32_t status = 0;
    while (status != 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status), S_OK);
    }
    EXPECT_EQ(status, 3) << "the fresh scan of " << folder << " did not complete";
    return engineModelOf(engine);
}

// The fixture: prepareSite may add files to the copy before it is scanned.
template <class Ui>
class LocalSiteDocument : public DocumentOnPrivateBus<Ui> {
protected:
    virtual void prepareSite() {}
    void SetUp() override
    {
        DocumentOnPrivateBus<Ui>::SetUp();
        site = fs::weakly_canonical(this->environment.root()) / "site";
        fs::copy(testsupport::e2eSite::folder(), site, fs::copy_options::recursive);
        for (const char* name : {"varlonew.htm", "varlomoved.htm", "varlodel.htm"})
            fs::copy_file(fs::path(VARLO_SHIPPED_TEMPLATES) / name, this->environment.root() / "template" / name);
        prepareSite();
        original = siteBytesOf(site);
        const fs::path map = this->environment.root() / "Site.vts";
        ScanFolderIntoMap(site, map);
        ASSERT_TRUE(this->doc.OnOpenDocument(map.string())) << (this->ui.fatal.empty() ? "" : this->ui.fatal.front());
        ASSERT_TRUE(this->ui.runUntil([&] { return this->idle(); }, 60s));
        ASSERT_EQ(this->doc.GetScanStatus(), CTSLDoc::kSiteMapLoaded);
        ASSERT_EQ(this->doc.GetSiteRootUriText(1).rfind("file://" + site.string(), 0), 0u)
            << this->doc.GetSiteRootUriText(1);
    }
    void TearDown() override
    {
        // Read-only folders of a test are writable again, so the folder can go.
        for (const auto& entry : fs::recursive_directory_iterator(site))
            if (entry.is_directory())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        DocumentOnPrivateBus<Ui>::TearDown();
    }

    std::string path(const std::string& relative) const { return (site / relative).string(); }
    std::string url(const std::string& relative) const { return "file://" + path(relative); }
    // The model of the site's folder (a loaded map also lists the folders above it).
    std::set<std::string> model()
    {
        std::set<std::string> items = engineModelOf(*this->doc.GetCrandle());
        std::erase_if(items, [&](const std::string& item) {
            return item.rfind("folder ", 0) == 0 && (item.substr(7) + "/").rfind(site.string() + "/", 0) != 0;
        });
        return items;
    }
    // The engine has nothing pending: a commit now changes no file.
    void expectNothingPending()
    {
        const SiteBytes before = siteBytesOf(site);
        EXPECT_EQ(this->doc.GetSiteModified()->call(
                      [](CCrandleProxy& e) { return e.commitAbortMoveRenameDelete(1, 1, 1); }),
                  S_OK);
        EXPECT_EQ(siteBytesOf(site), before);
    }
    // Waits until the engine has read again the files it was asked to.
    void waitForEngine()
    {
        std::int32_t status = 0;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        do {
            std::this_thread::sleep_for(10ms);
            this->doc.GetCrandle()->call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status);
        } while (status != 3 && status != 7 && std::chrono::steady_clock::now() < deadline);
        this->ui.runFor(50ms);
    }

    fs::path site;
    SiteBytes original;
};

}  // namespace doctest
