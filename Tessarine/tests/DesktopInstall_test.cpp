// The install step of the desktop program into a prefix of the user's own (no root): the
// program, its help pages, and its desktop entry, icon and file types, which the desktop's
// own tools accept.

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sys/wait.h>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs a shell command; its output goes where the command sends it, else nowhere.
int RunQuietly(const std::string& command)
{
    const bool redirected = command.find('>') != std::string::npos;
    const int status = std::system((command + (redirected ? " 2>&1" : " >/dev/null 2>&1")).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveProgram(const std::string& name)
{
    return RunQuietly("command -v " + name) == 0;
}

}  // namespace

TEST(DesktopInstall, APerUserPrefixGetsTheProgramItsDesktopEntryIconAndFileTypes)
{
    testsupport::TempDir prefix;
    const std::string log = (prefix / "install.log").string();
    ASSERT_EQ(RunQuietly("cmake --install " + std::string(VARLO_BUILD_DIR) + " --component desktop --prefix " +
                  prefix.path().string() + " >" + log),
              0)
        << testsupport::readFile(log);

    const fs::path share = prefix / "share";
    const fs::path program = prefix / "bin" / "varlo-desktop";
    const fs::path entry = share / "applications" / "varlo-desktop.desktop";
    for (const fs::path& file : {program, entry, share / "icons/hicolor/scalable/apps/varlo-desktop.svg",
                                 share / "mime/packages/varlo-desktop.xml", share / "varlo/help/index.html"})
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);

    const std::string text = testsupport::readFile(entry);
    EXPECT_NE(text.find("\nExec=varlo-desktop %f\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nMimeType=application/x-varlo-scan-plan;application/x-varlo-site-map;\n"),
              std::string::npos)
        << text;
    if (HaveProgram("desktop-file-validate")) {
        const std::string report = (prefix / "validate.log").string();
        EXPECT_EQ(RunQuietly("desktop-file-validate " + entry.string() + " >" + report), 0)
            << testsupport::readFile(report);
    }
    else
        std::cout << "desktop-file-validate is not installed: the entry's form is not checked\n";

    // The prefix's MIME database knows both file types by their extensions.
    if (HaveProgram("update-mime-database")) {
        for (const char* type : {"x-varlo-scan-plan", "x-varlo-site-map"})
            EXPECT_TRUE(fs::is_regular_file(share / "mime" / "application" / (std::string(type) + ".xml"))) << type;
        const std::string globs = testsupport::readFile(share / "mime" / "globs2");
        EXPECT_NE(globs.find(":application/x-varlo-scan-plan:*.spln"), std::string::npos) << globs;
        EXPECT_NE(globs.find(":application/x-varlo-site-map:*.vts"), std::string::npos) << globs;
    } else {
        std::cout << "update-mime-database is not installed: the file types are not compiled\n";
    }
}
