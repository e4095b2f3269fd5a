/*
 * Runs the path, drive, folder-picking and shell-launch helpers and compares their results with
 * literals or with what appears on disk. Tests that touch files work inside a temporary directory
 * of their own. Some output strings start as "stale", which shows that a helper overwrites its
 * output instead of adding to it. The last test starts a real script, waits for it to end and then
 * reads what it recorded.
 */
#include <gtest/gtest.h>

#include "FolderBrowser.h"
#include "PathHelpers.h"
#include "ShellHelpers.h"
#include "TestEnvironment.h"

#include <filesystem>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

TEST(PathHelpers, AppendPathPartPutsExactlyOneSeparator)
{
    struct Row {
        const char* base;
        const char* name;
        const char* joined;
    };
    // A separator is added only between two non-empty parts and one at the joint is kept, so "a/"
    // + "/b" style doubling never survives: "/srv/" + "/x/" gives "/srv/x". An empty name also
    // drops the base's trailing separator ("a/" gives "a"), but a lone "/" stays, since it is the
    // root.
    const Row rows[] = {
        {"c:\\dir\\", "\\file", "c:\\dir\\file"}, {"a", "b", "a/b"}, {"a/", "", "a"},   {"", "x/", "x"},
        {"", "/", "/"},                          {"/", "", "/"},    {"/srv/", "/x/", "/srv/x"}, {"a/", "b", "a/b"},
        {"a", "/b", "a/b"},
    };
    for (const Row& row : rows) {
        std::string out = "stale";
        AppendPathPart(row.base, row.name, out);
        EXPECT_EQ(out, row.joined) << row.base << " + " << row.name;
    }
}

TEST(PathHelpers, CreatePathFoldersMakesFoldersButNotTheFileName)
{
    testsupport::TempDir tmp;
    const fs::path root = tmp.path();
    EXPECT_TRUE(CreatePathFolders((root / "a/b/file.txt").string()));
    EXPECT_TRUE(fs::is_directory(root / "a/b"));
    EXPECT_FALSE(fs::exists(root / "a/b/file.txt"));

    EXPECT_TRUE(CreatePathFolders((root / "a/b/c/").string()));
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
    // A doubled separator and folders that already exist still count as success.
    EXPECT_TRUE(CreatePathFolders((root / "a//b/c/").string()));

    // A regular file stands where a folder is needed, so nothing can be created below it and the
    // call must report false.
    testsupport::writeFile(root / "blocker", "x");
    EXPECT_FALSE(CreatePathFolders((root / "blocker/sub/").string()));
    EXPECT_FALSE(fs::exists(root / "blocker/sub"));
}

TEST(PathHelpers, DriveQuestionsAnswerAsForALocalDisk)
{
    EXPECT_TRUE(IsLogicalDriveRoot("/"));
    EXPECT_FALSE(IsLogicalDriveRoot("/home"));
    EXPECT_FALSE(IsNetworkOrCdromPath("/mnt/cdrom/x"));
    EXPECT_FALSE(IsRemoteDrivePath("\\\\server\\share"));
    EXPECT_EQ(GetNetworkConnectionName("Z:"), "");
    std::string shortPath;
    GetShortPath("/a long/path name.html", shortPath);
    EXPECT_EQ(shortPath, "/a long/path name.html");
    EXPECT_EQ(GetPathRoot("/home/site/x"), "/");
    EXPECT_EQ(GetPathRoot("C:\\Site\\x"), "C:\\");

    const std::string folder = GetAppFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // Finding the test executable itself in the folder ties the answer to the running program's
    // location, not to the working directory.
    EXPECT_TRUE(fs::exists(fs::path(folder) / "varlo_common_common_tests"));
    EXPECT_EQ(GetVorlunePath(), folder + "Vorlune");
}

TEST(PathHelpers, BrowseForFolderUsesTheInstalledBrowser)
{
    std::string folder = "stale";
    EXPECT_FALSE(BrowseForFolder(folder, "Pick"));
    EXPECT_EQ(folder, "");
    // The setter hands back the former handler, which is put back at the end so that later tests
    // in this process see the state they would have had.
    const auto previous = SetFolderBrowserHandler([](const std::string& title, std::uintptr_t, std::string& chosen) {
        chosen = "/chosen/" + title;
        return true;
    });
    EXPECT_TRUE(BrowseForFolder(folder, "Pick"));
    EXPECT_EQ(folder, "/chosen/Pick");
    SetFolderBrowserHandler(previous);
}

TEST(PathHelpers, RunShellCommandPassesQuotedParametersAsSingleArguments)
{
    testsupport::TempDir tmp;
    const fs::path script = tmp / "record.sh";
    const fs::path output = tmp / "args.txt";
    // Each argument is printed in its own brackets, so a wrongly split or joined one is visible in
    // the text.
    testsupport::writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"" + output.string() + "\"\n");
    fs::permissions(script, fs::perms::owner_all);

    pid_t child = 0;
    // Double quotes group words, while the semicolon is plain text: ";rm -rf x" arrives as three
    // arguments and is not run as a command.
    ASSERT_TRUE(RunShellCommand(script.string(), "one \"two words\"  ;rm -rf x", 1, "open", &child));
    int status = 0;
    // Waiting comes before reading, because the script may still be writing its output.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(testsupport::readFile(output), "[one][two words][;rm][-rf][x]");

    EXPECT_FALSE(RunShellCommand("", "", 1, nullptr));
}

}  // namespace
