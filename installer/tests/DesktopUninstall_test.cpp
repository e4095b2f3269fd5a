// The per-user install of the desktop program into ~/.local in use, then the uninstall the
// README gives. There the product's data folder (~/.local/share/varlo) also holds installed
// files: the hook removes the run-time data and nothing installed, the listed files go, and
// the prefix is as it was but for the user's own data.

#include "DataFolderNames.h"
#include "InstallerLibrary.h"
#include "InstallerTestFiles.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using installer_test::Checksum;
using installer_test::Listing;
using installer_test::RunCommand;
using installer_test::Snapshot;

bool HaveProgram(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The files an install listed, each with its checksum.
std::map<std::string, std::uint64_t> InstalledFiles(const fs::path& list)
{
    std::map<std::string, std::uint64_t> files;
    std::istringstream lines(testsupport::readFile(list));
    for (std::string file; std::getline(lines, file);)
        if (!file.empty())
            files[file] = fs::exists(file) ? Checksum(file) : 0;
    return files;
}

TEST(DesktopUninstall, InstallThenUninstallLeavesThePrefixAsItWas)
{
    const testsupport::IsolatedEnvironment environment;
    const fs::path home = environment.root() / "home";
    const testsupport::ScopedEnv homeVariable("HOME", home.string());
    // No XDG_DATA_HOME: the data folder is ~/.local/share/varlo, inside the prefix.
    const testsupport::ScopedEnv dataHome("XDG_DATA_HOME", "");
    const fs::path prefix = home / ".local";
    const fs::path log = environment.root() / "install.log";

    // A prefix in use: another program with its desktop entry and file type.
    fs::create_directories(prefix / "bin");
    testsupport::writeFile(prefix / "bin" / "other-tool", "#!/bin/sh\n");
    fs::create_directories(prefix / "share" / "applications");
    testsupport::writeFile(prefix / "share/applications/other-tool.desktop",
                           "[Desktop Entry]\nType=Application\nName=Other\nExec=other-tool %f\n"
                           "MimeType=application/x-other-tool;\n");
    fs::create_directories(prefix / "share/mime/packages");
    testsupport::writeFile(prefix / "share/mime/packages/other-tool.xml",
                           "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/"
                           "shared-mime-info\">\n<mime-type type=\"application/x-other-tool\"><comment>Other</comment>"
                           "<glob pattern=\"*.other\"/></mime-type>\n</mime-info>\n");
    if (HaveProgram("update-mime-database")) {
        ASSERT_EQ(RunCommand("update-mime-database '" + (prefix / "share/mime").string() + "'", log), 0);
    }
    if (HaveProgram("update-desktop-database")) {
        ASSERT_EQ(RunCommand("update-desktop-database '" + (prefix / "share/applications").string() + "'", log), 0);
    }
    const auto listingBefore = Listing(prefix);
    const auto otherBefore = Snapshot(prefix / "bin");

    ASSERT_EQ(RunCommand("cmake --install '" VARLO_BUILD_DIR "' --component desktop --prefix '" + prefix.string() + "'",
                         log),
              0)
        << testsupport::readFile(log);
    const fs::path list = prefix / "share/varlo/installed-files.txt";
    const auto installed = InstalledFiles(list);
    for (const char* file : {"bin/varlo-desktop", "lib/varlo/libUninstall.so", "share/varlo/help/index.html"})
        EXPECT_TRUE(installed.contains((prefix / file).string())) << file;

    // Data the programs made beside the installed files, and a saved site map of the user's.
    const fs::path product = prefix / "share" / varlo_data::kProductFolder;
    fs::create_directories(product / varlo_data::kSiteInfoFolder / "site");
    testsupport::writeFile(product / varlo_data::kSiteInfoFolder / "site" / "name.txt", "site");
    fs::create_directories(product / varlo_data::kEventsFolder);
    testsupport::writeFile(product / varlo_data::kEventLogFile, "log");
    fs::create_directories(product / "sites");
    testsupport::writeFile(product / "sites" / "mine.vts", "the user's");

    // The installed hook, called as an uninstaller calls it, leaves every installed file.
    {
        const InstallerLibrary hook((prefix / "lib/varlo/libUninstall.so").c_str());
        EXPECT_EQ(hook.get<int()>("UninstInitialize")(), 1);
        EXPECT_EQ(hook.get<int()>("UninstUnInitialize")(), 1);
    }
    EXPECT_EQ(InstalledFiles(list), installed);
    EXPECT_FALSE(fs::exists(product / varlo_data::kSiteInfoFolder));
    EXPECT_FALSE(fs::exists(product / varlo_data::kEventsFolder));
    EXPECT_FALSE(fs::exists(product / varlo_data::kEventLogFile));
    testsupport::writeFile(product / varlo_data::kEventLogFile, "log again");

    // The README's uninstall: the hook, then the listed files and the folders left empty.
    ASSERT_EQ(RunCommand("bash '" VARLO_SOURCE_DIR "/tools/uninstall-desktop' '" + prefix.string() + "'", log), 0)
        << testsupport::readFile(log);
    auto expected = listingBefore;
    for (const char* kept : {"share/varlo/", "share/varlo/sites/", "share/varlo/sites/mine.vts"})
        expected.push_back(kept);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(prefix), expected) << testsupport::readFile(log);
    EXPECT_EQ(Snapshot(prefix / "bin"), otherBefore);
    EXPECT_EQ(testsupport::readFile(product / "sites" / "mine.vts"), "the user's");

    // Nothing is installed there any more: a second uninstall says so.
    EXPECT_NE(RunCommand("bash '" VARLO_SOURCE_DIR "/tools/uninstall-desktop' '" + prefix.string() + "'", log), 0);
}

}  // namespace
