// The desktop's file side of site edits: placeholder texts, private backups under unique
// names, pages written only where nothing stands, restores with the old bytes and mode.

#include "FileManager.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// EXPECT_TRUE reports a failed read with its path but lets the test go on, so a comparison after
// it may add a second failure.
std::string bytesOfFile(const fs::path& path)
{
    std::string bytes;
    EXPECT_TRUE(CFileManager::ReadFile(path.string(), bytes)) << path;
    return bytes;
}

// lstat describes a symbolic link itself instead of its target. The mask 07777 keeps the set-id
// and sticky bits as well, so an expected 0600u also demands that those are clear.
unsigned modeOfFile(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST(FileManagerPlaceholders, TheLinkIsEncodedEscapedAndPutInEveryPlaceOnce)
{
    // The third case shows the encoding in two steps: the quote and angle brackets become %22, %3E
    // and %3C, while & becomes the entity &amp;. In the fourth, the run of trailing line ends
    // shrinks to a single newline.
    struct Case {
        const char* templateText;
        const char* link;
        const char* expected;
    } const cases[] {
        {"<a href=\"%new_URL%\">%new_URL%</a> %new_URL%\n", "team.html", "<a href=\"team.html\">team.html</a> team.html\n"},
        {"go %new_URL%\n", "%new_URL%", "go %new_URL%\n"},  // not expanded again
        {"<a href=\"%new_URL%\">", "a\"><script>b&c.html", "<a href=\"a%22%3E%3Cscript%3Eb&amp;c.html\">"},
        {"page\n\n\r\n\n", "x", "page\n"},
        {"no key\n", "x", "no key\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileManager::PlaceholderText(c.templateText, c.link), c.expected) << c.templateText << " / " << c.link;
}

TEST(FileManagerBackups, BackupsArePrivateUniqueAndComeBackWithTheirBytesAndMode)
{
    testsupport::IsolatedEnvironment environment;
    const fs::path site = environment.root() / "site";
    fs::create_directories(site / "a");
    fs::create_directories(site / "b");
    std::ofstream(site / "a" / "page.htm", std::ios::binary) << "first\r\n";
    // Both files are called page.htm, so backups named after the file alone would collide in the
    // one backup folder.
    std::ofstream(site / "b" / "page.htm", std::ios::binary) << "second";
    // Mode 0440 differs from the 0600 expected of a backup, so a restore that merely copied the
    // backup's own mode would fail the check at the end.
    fs::permissions(site / "b" / "page.htm", fs::perms::owner_read | fs::perms::group_read);

    // BackupFile fills these records and the restore calls below take them back, so they must
    // outlive the changes made to the pages.
    CUndoOperation::Backup first, second;
    std::string why;
    ASSERT_TRUE(CFileManager::BackupFile((site / "a" / "page.htm").string(), first, why)) << why;
    ASSERT_TRUE(CFileManager::BackupFile((site / "b" / "page.htm").string(), second, why)) << why;
    EXPECT_NE(first.backup, second.backup);
    EXPECT_EQ(fs::path(first.backup).parent_path(), fs::path(CFileManager::BackupFolder()));
    EXPECT_EQ(modeOfFile(CFileManager::BackupFolder()), 0700u);
    EXPECT_EQ(modeOfFile(first.backup), 0600u);
    EXPECT_EQ(bytesOfFile(first.backup), "first\r\n");

    // A missing file is no backup, and says which file.
    CUndoOperation::Backup none;
    EXPECT_FALSE(CFileManager::BackupFile((site / "gone.htm").string(), none, why));
    EXPECT_NE(why.find("gone.htm"), std::string::npos) << why;

    // Restoring never replaces what stands there; in the file's place it brings back the
    // bytes and the mode.
    EXPECT_FALSE(CFileManager::RestoreFile(second, why));
    EXPECT_EQ(bytesOfFile(site / "b" / "page.htm"), "second");
    fs::remove(site / "b" / "page.htm");
    ASSERT_TRUE(CFileManager::RestoreFile(second, why)) << why;
    EXPECT_EQ(bytesOfFile(site / "b" / "page.htm"), "second");
    EXPECT_EQ(modeOfFile(site / "b" / "page.htm"), 0440u);
    // RestoreOver is the counterpart that does replace: the page now holds "changed" and must
    // return to "first\r\n", carriage return included.
    std::ofstream(site / "a" / "page.htm", std::ios::binary) << "changed";
    ASSERT_TRUE(CFileManager::RestoreOver(first, why)) << why;
    EXPECT_EQ(bytesOfFile(site / "a" / "page.htm"), "first\r\n");
}

TEST(FileManagerBackups, NewPagesAreWrittenOnlyWhereNothingStands)
{
    testsupport::TempDir work;
    std::string why;
    ASSERT_TRUE(CFileManager::CreateExclusive((work.path() / "new.htm").string(), "new", why)) << why;
    // The second call brings different bytes, so an overwrite would show up as "other" in the next
    // check.
    EXPECT_FALSE(CFileManager::CreateExclusive((work.path() / "new.htm").string(), "other", why));
    EXPECT_EQ(bytesOfFile(work.path() / "new.htm"), "new");
    // Not through a link either, even one that leads nowhere yet.
    fs::create_symlink(work.path() / "target.htm", work.path() / "link.htm");
    EXPECT_FALSE(CFileManager::CreateExclusive((work.path() / "link.htm").string(), "x", why));
    // exists() follows links, but here it is asked about the target itself, which a write through
    // link.htm would have created.
    EXPECT_FALSE(fs::exists(work.path() / "target.htm"));

    CUOManager undo;
    auto record = std::make_unique<CUndoOperation>();
    record->kind = CUndoOperation::kNewFile;
    undo.AddOperation(std::move(record));
    EXPECT_TRUE(undo.CanUndo());
    undo.Clear();
    EXPECT_FALSE(undo.CanUndo());
    // Taking from an emptied manager gives a null pointer, so callers must test the result before
    // using it.
    EXPECT_EQ(undo.TakeLastOperation(), nullptr);
}

}  // namespace
