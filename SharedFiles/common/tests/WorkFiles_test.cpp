/*
 * Checks where work files are placed and what they hold: the per-user folder, a failures text that
 * is deleted once taken, and an appended debug trace. The paths depend on environment variables,
 * so each test sets up its environment object before calling the functions.
 */
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "WorkFiles.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(WorkFiles, WorkFolderIsPerUserUnderTheTemporaryFolder)
{
    testsupport::TempDir tmp;
    {
        // The value already ends in a slash, and the expected path has no second one.
        testsupport::ScopedEnv dir("TMPDIR", tmp.path().string() + "/");
        EXPECT_EQ(GetTempWorkFolder(), tmp.path().string() + "/VTS-" + std::to_string(getuid()) + "/");
    }
    // An empty TMPDIR is treated like a missing one and gives "/tmp/".
    testsupport::ScopedEnv none("TMPDIR", "");
    EXPECT_EQ(GetTempWorkFolder(), "/tmp/VTS-" + std::to_string(getuid()) + "/");
}

TEST(WorkFiles, FailuresTextIsTakenOnce)
{
    testsupport::IsolatedEnvironment env;
    EXPECT_EQ(TakeFailuresText(), "");
    fs::create_directories(GetTempWorkFolder());
    const fs::path file = GetTempWorkFolder() + "failures.txt";
    testsupport::writeFile(file, "page one failed\r\npage two failed\r\n");
    EXPECT_EQ(TakeFailuresText(), "page one failed\r\npage two failed\r\n");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(TakeFailuresText(), "");

    // A failures.txt that cannot be read as a file reports the read error.
    fs::create_directories(file);
    EXPECT_EQ(TakeFailuresText(), std::string(1, '\x01'));
}

TEST(WorkFiles, DebugTraceLinesAreAppended)
{
    testsupport::IsolatedEnvironment env;
    WriteDebugTrace("first %d", 1);
    WriteDebugTrace("%s", std::string(600, 'x').c_str());
    const fs::path file = fs::path(std::getenv("XDG_STATE_HOME")) / "varlo" / "VSDEBUG.TXT";
    const std::string text = testsupport::readFile(file);
    // Adding 2 skips the CR LF, so this is where the second record must start.
    const std::size_t second = text.find("\r\n") + 2;
    EXPECT_EQ(text.rfind("Trace Statement at ", 0), 0u);
    EXPECT_NE(text.find(": first 1\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Trace Statement at ", second), second);
    // The 600 characters are cut to 511: a run of 511 is found before the line end, a run of 512
    // is not.
    EXPECT_NE(text.find(std::string(511, 'x') + "\r\n"), std::string::npos);
    EXPECT_EQ(text.find(std::string(512, 'x')), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
