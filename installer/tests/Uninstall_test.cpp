// The uninstall hook, loaded by name as an uninstaller loads it, on data the real programs
// made (a desktop scan with crash recovery, a comparison) plus planted awkward entries.

#include "DataFolderNames.h"
#include "InstallerLibrary.h"
#include "InstallerTestFiles.h"
#include "TestEnvironment.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using installer_test::RunCommand;
using installer_test::Snapshot;
using installer_test::Unwritable;
using HookFunction = int();

std::vector<std::string> RunTimeEntries()
{
    std::vector<std::string> entries(std::begin(varlo_data::kRunTimeFolders), std::end(varlo_data::kRunTimeFolders));
    entries.insert(entries.end(), std::begin(varlo_data::kRunTimeFiles), std::end(varlo_data::kRunTimeFiles));
    return entries;
}

class UninstallTest : public ::testing::Test {
protected:
    UninstallTest()
        : m_library(VARLO_UNINSTALL_LIBRARY), initialize(m_library.get<HookFunction>("UninstInitialize")),
          uninitialize(m_library.get<HookFunction>("UninstUnInitialize")), home(m_environment.root() / "home"),
          product(m_environment.root() / "data" / varlo_data::kProductFolder), canary(m_environment.root() / "canary"),
          m_home("HOME", home.string())
    {
        fs::create_directories(home);
        fs::create_directories(canary / "inner");
        testsupport::writeFile(canary / "file.txt", "canary");
        testsupport::writeFile(canary / "inner" / "deep.txt", "deep canary");
    }

    // The settings stores, which the hook never touches.
    std::map<std::string, std::string> Settings() const
    {
        auto settings = Snapshot(m_environment.root() / "settings");
        for (const auto& [path, kind] : Snapshot(m_environment.root() / "config"))
            settings["config/" + path] = kind;
        return settings;
    }

private:
    testsupport::IsolatedEnvironment m_environment;
    InstallerLibrary m_library;

protected:
    HookFunction* initialize;
    HookFunction* uninitialize;
    fs::path home;
    fs::path product;
    fs::path canary;
    fs::path root() const { return m_environment.root(); }

private:
    testsupport::ScopedEnv m_home;
};

TEST_F(UninstallTest, AfterADesktopScanAndAComparisonExactlyTheRunTimeDataGoes)
{
    const fs::path log = root() / "programs.log";
    // The desktop program starts a private bus of its own for its engine server.
    const testsupport::ScopedEnv noSessionBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root() / "no-bus").string());
    const std::string bin = std::string(VARLO_BUILD_DIR) + "/bin/";
    ASSERT_EQ(RunCommand(bin + "varlo-debug-key", log), 0) << testsupport::readFile(log);

    // A desktop scan of the sample site that saves a crash-recovery map after every file.
    const fs::path sites = product / "sites";
    fs::create_directories(sites);
    const fs::path plan = root() / "plan.spln";
    testsupport::writeFile(plan, "<?xml version=\"1.0\" encoding=\"ISO8859-1\"?>\n<SPLN><startup_parameters>"
                                 "<home_page_type>2</home_page_type><start_URI>file://" VARLO_SOURCE_DIR
                                 "/samples/site/index.html</start_URI><num_links_save_map>1</num_links_save_map>"
                                 "<crash_file>" + (sites / "recovery.vts").string() +
                                     "</crash_file></startup_parameters></SPLN>\n");
    const fs::path map = sites / "site.vts";
    const int scanned = RunCommand(bin + "varlo-desktop -nogui -scan:'" + plan.string() + "' -savemap:'" + map.string() + "'", log);
    ASSERT_TRUE(scanned == 0 || scanned == 1) << scanned << "\n" << testsupport::readFile(log);
    ASSERT_TRUE(fs::is_regular_file(map)) << testsupport::readFile(log);
    ASSERT_TRUE(fs::is_regular_file(sites / "recovery.vts")) << testsupport::readFile(log);
    // A comparison of the map with itself, its reports in the default folder.
    ASSERT_EQ(RunCommand(bin + "varlo-scan --compare '" + map.string() + "' '" + map.string() + "'", log), 0)
        << testsupport::readFile(log);
    ASSERT_TRUE(fs::is_directory(product / varlo_data::kSiteInfoFolder)) << testsupport::readFile(log);
    ASSERT_TRUE(fs::is_directory(product / varlo_data::kCompareFolder)) << testsupport::readFile(log);

    // The monitor's and the log tool's data, with nested folders, read-only files and
    // folders, dot files and links out of the data folder.
    const fs::path events = product / varlo_data::kEventsFolder;
    fs::create_directories(events / "1a" / "2b" / "3c");
    testsupport::writeFile(events / "1a" / "2b" / "3c" / "result.txt", "result");
    testsupport::writeFile(events / ".hidden", "dot file");
    testsupport::writeFile(product / varlo_data::kEventLogFile, "log line\n");
    const fs::path data = product / varlo_data::kLogToolDataFolder;
    fs::create_directories(data / ".cache" / "x");
    testsupport::writeFile(data / ".cache" / "x" / ".y", "dot");
    testsupport::writeFile(data / "readonly.txt", "read only");
    fs::permissions(data / "readonly.txt", fs::perms::owner_read);
    fs::create_directories(data / "locked" / "inner");
    testsupport::writeFile(data / "locked" / "inner" / "file", "in a locked folder");
    fs::permissions(data / "locked" / "inner", fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(data / "locked", fs::perms::none);
    fs::create_directory_symlink(canary, product / varlo_data::kSiteInfoFolder / "to-canary");
    fs::create_symlink(canary / "file.txt", events / "to-canary-file");
    fs::create_symlink(canary / "gone", events / "dangling");
    // A run-time folder that is itself a link: the link goes, not what it names.
    fs::create_directory_symlink(canary / "inner", product / varlo_data::kLogToolHtmlFolder);
    // The user's own files in the data folder stay.
    testsupport::writeFile(product / ".keep", "the user's");
    fs::create_directories(product / "checkers");
    testsupport::writeFile(product / "checkers" / "rule.txt", "the user's");

    const auto canaryBefore = Snapshot(canary);
    const auto settingsBefore = Settings();
    const auto keptBefore = Snapshot(product, RunTimeEntries());
    ASSERT_FALSE(settingsBefore.empty());

    EXPECT_EQ(initialize(), 1);
    for (const std::string& entry : RunTimeEntries())
        EXPECT_FALSE(fs::exists(fs::symlink_status(product / entry))) << entry;
    EXPECT_EQ(Snapshot(product), keptBefore);
    EXPECT_EQ(Snapshot(canary), canaryBefore);
    EXPECT_EQ(Settings(), settingsBefore);
    EXPECT_EQ(uninitialize(), 1);

    // A second run finds the data folder and nothing left to remove.
    EXPECT_EQ(initialize(), 1);
    EXPECT_EQ(Snapshot(product), keptBefore);
    EXPECT_EQ(Snapshot(canary), canaryBefore);
    EXPECT_EQ(uninitialize(), 1);
}

TEST_F(UninstallTest, ADataFolderThatIsNoRealFolderOfTheUsersIsLeftAlone)
{
    const auto plant = [](const fs::path& folder) {
        fs::create_directories(folder / varlo_data::kSiteInfoFolder / "site");
        testsupport::writeFile(folder / varlo_data::kSiteInfoFolder / "site" / "name.txt", "site");
        testsupport::writeFile(folder / varlo_data::kEventLogFile, "log");
    };
    plant(canary);
    const auto canaryBefore = Snapshot(canary);

    // None at all.
    EXPECT_EQ(initialize(), 0);
    // A link to a folder elsewhere.
    fs::create_directories(product.parent_path());
    fs::create_directory_symlink(canary, product);
    EXPECT_EQ(initialize(), 0);
    fs::remove(product);
    // A file.
    testsupport::writeFile(product, "not a folder");
    EXPECT_EQ(initialize(), 0);
    EXPECT_TRUE(fs::is_regular_file(product));
    fs::remove(product);
    EXPECT_EQ(Snapshot(canary), canaryBefore);

    // The home folder itself: $XDG_DATA_HOME/varlo is $HOME.
    {
        const fs::path varloHome = root() / "varlo";
        plant(varloHome);
        const testsupport::ScopedEnv dataHome("XDG_DATA_HOME", root().string());
        const testsupport::ScopedEnv homeIsIt("HOME", varloHome.string());
        const auto before = Snapshot(varloHome);
        EXPECT_EQ(initialize(), 0);
        EXPECT_EQ(Snapshot(varloHome), before);
    }

    // Someone else's folder (only root can give a folder away).
    if (::geteuid() == 0) {
        plant(product);
        ASSERT_EQ(::chown(product.c_str(), 65534, 65534), 0);
        const auto before = Snapshot(product);
        EXPECT_EQ(initialize(), 0);
        EXPECT_EQ(Snapshot(product), before);
    }
    EXPECT_EQ(uninitialize(), 1);
}

// A file system mounted on a folder for the life of the object (root only); mounted() is
// false where mounting is not allowed.
class ScopedMount {
public:
    explicit ScopedMount(const fs::path& folder) : m_folder(folder)
    {
        m_mounted = ::geteuid() == 0 && ::mount("none", folder.c_str(), "tmpfs", 0, "size=1m") == 0;
    }
    ~ScopedMount()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;
    bool mounted() const { return m_mounted; }

private:
    fs::path m_folder;
    bool m_mounted = false;
};

TEST_F(UninstallTest, WhatCannotGoStaysAndTheRestGoesOn)
{
    const fs::path siteInfo = product / varlo_data::kSiteInfoFolder;
    fs::create_directories(siteInfo / "stuck");
    fs::create_directories(siteInfo / "free" / "inner");
    fs::create_directories(siteInfo / "mounted");
    testsupport::writeFile(siteInfo / "stuck" / "file", "cannot go");
    testsupport::writeFile(siteInfo / "free" / "inner" / "file", "can go");
    fs::create_directories(product / varlo_data::kCompareFolder / "report");
    testsupport::writeFile(product / varlo_data::kEventLogFile, "log");
    const Unwritable stuck(siteInfo / "stuck");
    // Another file system below a run-time folder is never entered.
    const ScopedMount mount(siteInfo / "mounted");
    if (mount.mounted())
        testsupport::writeFile(siteInfo / "mounted" / "elsewhere", "on another file system");
    if (!stuck.immutable() && !mount.mounted())
        GTEST_SKIP() << "only root can make a folder its owner cannot empty (immutable flag, mount)";

    EXPECT_EQ(initialize(), 1);
    if (stuck.immutable()) {
        EXPECT_TRUE(fs::is_regular_file(siteInfo / "stuck" / "file"));
    }
    if (mount.mounted()) {
        EXPECT_TRUE(fs::is_regular_file(siteInfo / "mounted" / "elsewhere"));
    }
    EXPECT_FALSE(fs::exists(siteInfo / "free"));
    EXPECT_FALSE(fs::exists(product / varlo_data::kCompareFolder));
    EXPECT_FALSE(fs::exists(product / varlo_data::kEventLogFile));
}

}  // namespace
