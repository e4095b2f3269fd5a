// The per-user install of the desktop program into a prefix in use, then the uninstall the
// README gives: the hook removes the run-time data, the listed files go, and the prefix is
// as it was.

#include "DataFolderNames.h"
#include "InstallerTestFiles.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using installer_test::Listing;
using installer_test::RunCommand;
using installer_test::Snapshot;

bool HaveProgram(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(DesktopUninstall, InstallThenUninstallLeavesThePrefixAsItWas)
{
    const testsupport::IsolatedEnvironment environment;
    const testsupport::ScopedEnv home("HOME", (environment.root() / "home").string());
    testsupport::TempDir prefix;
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
    const auto listingBefore = Listing(prefix.path());
    const auto otherBefore = Snapshot(prefix / "bin");

    // Data the programs made, and a saved site map of the user's.
    const fs::path product = environment.root() / "data" / varlo_data::kProductFolder;
    fs::create_directories(product / varlo_data::kSiteInfoFolder / "site");
    fs::create_directories(product / "sites");
    testsupport::writeFile(product / "sites" / "mine.vts", "the user's");

    ASSERT_EQ(RunCommand("cmake --install '" VARLO_BUILD_DIR "' --component desktop --prefix '" + prefix.path().string() + "'",
                  log),
              0)
        << testsupport::readFile(log);
    const std::string installed = testsupport::readFile(prefix / "share/varlo/installed-files.txt");
    for (const char* file : {"/bin/varlo-desktop\n", "/lib/varlo/libUninstall.so\n"})
        EXPECT_NE(installed.find(prefix.path().string() + file), std::string::npos) << installed;

    ASSERT_EQ(RunCommand("bash '" VARLO_SOURCE_DIR "/tools/uninstall-desktop' '" + prefix.path().string() + "'", log), 0)
        << testsupport::readFile(log);
    EXPECT_EQ(Listing(prefix.path()), listingBefore) << testsupport::readFile(log);
    EXPECT_EQ(Snapshot(prefix / "bin"), otherBefore);
    EXPECT_FALSE(fs::exists(product / varlo_data::kSiteInfoFolder));
    EXPECT_TRUE(fs::is_regular_file(product / "sites" / "mine.vts"));

    // Nothing is installed there any more: a second uninstall says so.
    EXPECT_NE(RunCommand("bash '" VARLO_SOURCE_DIR "/tools/uninstall-desktop' '" + prefix.path().string() + "'", log), 0);
}

}  // namespace
