/*
 * Checks how names become paths in the runtime folder: the folder's place and mode, the escaping
 * and case rules for each kind of name, and the shortening of long names. Each test builds its own
 * isolated environment first, since the expected paths depend on it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "TestEnvironment.h"
#include "ipc/LocalNames.h"

using namespace platform::ipc;

TEST(LocalNames, RuntimeFolderIsPrivateFolderUnderXdgRuntimeDir)
{
    testsupport::IsolatedEnvironment env;
    const std::string folder = runtimeFolder();
    EXPECT_EQ(folder, (env.root() / "run" / "varlo").string());
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions to compare.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(LocalNames, MailslotNamesMapToLocalSocketFiles)
{
    testsupport::IsolatedEnvironment env;
    const std::string folder = runtimeFolder() + "/";
    // The last case shows why a dot within a name is escaped: a plain dot stands for a backslash,
    // so "a.b" and "a\b" must give different files.
    const struct {
        const char* mailslot;
        const char* file;
    } cases[] = {
        {"\\\\.\\mailslot\\runtime\\crandle", "mailslot.runtime.crandle"},
        {"\\\\*\\mailslot\\runtime\\crandle", "mailslot.runtime.crandle"},
        {"\\\\SomeHost\\MailSlot\\Runtime\\CRANDLE", "mailslot.runtime.crandle"},
        {"\\\\*\\mailslot\\cvrmgr", "mailslot.cvrmgr"},
        {"\\\\.\\mailslot\\a.b c/d", "mailslot.a%2Eb%20c%2Fd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mailslotSocketPath(c.mailslot), folder + c.file) << c.mailslot;
    // Nothing is left once the server part is dropped, so there is no path.
    EXPECT_EQ(mailslotSocketPath("\\\\.\\"), "");
    EXPECT_EQ(windowSocketPath("CVR Manager"), folder + "window.cvr%20manager");
    // Mutex names keep their upper case, unlike the window title above.
    EXPECT_EQ(mutexLockPath("VARLORuntimeFileLogMutex"), folder + "mutex.VARLORuntimeFileLogMutex");
}

TEST(LocalNames, OverlongNamesAreShortenedDistinctlyToFitASocketPath)
{
    testsupport::IsolatedEnvironment env;
    // The two names differ only in their 300th character, which is cut off, so only the hash of
    // the whole name can tell them apart.
    const std::string a = windowSocketPath(std::string(300, 'a'));
    const std::string b = windowSocketPath(std::string(299, 'a') + "b");
    EXPECT_NE(a, b);
    // A Linux socket address holds 108 bytes including the closing null, hence 107; the test also
    // asks for five bytes to spare.
    EXPECT_LE(a.size() + 5, 107u);
    EXPECT_EQ(localFileName("abc", false, 10), "abc");
    // The limit includes the hash: 40 characters come out as exactly 30.
    EXPECT_EQ(localFileName(std::string(40, 'x'), false, 30).size(), 30u);
}
