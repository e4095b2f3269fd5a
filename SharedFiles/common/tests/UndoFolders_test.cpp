/*
 * Tests moving and copying site files into the undo folder, removing folder trees and clearing the
 * work folders, all on real files. Each test gets an environment and a site folder of its own,
 * calls one of the operations, and then looks at both the return value and what is left on disk.
 * Files keep their path relative to the site root when they enter the undo folder, so the checks
 * look them up there by that relative path.
 */
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "UndoFolders.h"
#include "WorkFiles.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

// Sets up an empty site folder under the root of the isolated environment. The environment is a
// member, so it already exists when SetUp asks for its root.
class UndoFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_site = m_env.root() / "site";
        fs::create_directories(m_site);
    }

    // Ends with a slash, so what follows it in a file's full path is the relative path used below
    // the undo folder.
    std::string SiteRoot() const { return m_site.string() + "/"; }
    fs::path Undo(const std::string& relative) const { return fs::path(GetUndoFolder()) / relative; }

    testsupport::IsolatedEnvironment m_env;
    fs::path m_site;
};

}  // namespace

TEST_F(UndoFolders, MovingAFolderRecordsTheFolderAndEverythingInIt)
{
    const fs::path folder = m_site / "docs";
    fs::create_directories(folder / "sub");
    writeFile(folder / "a.html", "A");
    writeFile(folder / "b.html", "B");
    writeFile(folder / "sub" / "c.gif", "C");

    std::vector<CUndoItem> moved;
    ASSERT_TRUE(MoveToUndo(SiteRoot(), {folder.string(), true}, moved));

    // An assertion that stops the test, because front() on an empty vector is undefined.
    ASSERT_FALSE(moved.empty());
    // The moved folder itself must be reported first. This has to be checked before sorting, which
    // would put it first anyway since its path is the beginning of all the others.
    EXPECT_EQ(moved.front(), (CUndoItem{folder.string(), true}));
    std::vector<CUndoItem> expected = {
        {folder.string(), true},
        {(folder / "a.html").string(), false},
        {(folder / "b.html").string(), false},
        {(folder / "sub").string(), true},
        {(folder / "sub" / "c.gif").string(), false},
    };
    const auto byPath = [](const CUndoItem& x, const CUndoItem& y) { return x.path < y.path; };
    // The order in which a directory lists its entries is unspecified, so both lists are sorted
    // before they are compared.
    std::sort(moved.begin(), moved.end(), byPath);
    std::sort(expected.begin(), expected.end(), byPath);
    EXPECT_EQ(moved, expected);

    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(readFile(Undo("docs/a.html")), "A");
    EXPECT_EQ(readFile(Undo("docs/b.html")), "B");
    EXPECT_EQ(readFile(Undo("docs/sub/c.gif")), "C");
}

TEST_F(UndoFolders, ANameBeginningWithASpaceIsStillAFile)
{
    const fs::path file = m_site / " leading space.txt";
    writeFile(file, "kept");
    std::vector<CUndoItem> moved;
    ASSERT_TRUE(MoveToUndo(SiteRoot(), {file.string(), false}, moved));
    EXPECT_EQ(moved, (std::vector<CUndoItem>{{file.string(), false}}));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(readFile(Undo(" leading space.txt")), "kept");
}

TEST_F(UndoFolders, PathsThatClimbOutOfTheUndoFolderAreRefused)
{
    writeFile(m_env.root() / "outside.txt", "x");
    // The path does begin with the site root, so comparing prefixes alone would accept it; the
    // ".." then leads to the file beside the site folder.
    const std::string climbing = SiteRoot() + "../outside.txt";
    std::vector<CUndoItem> moved;
    EXPECT_FALSE(MoveToUndo(SiteRoot(), {climbing, false}, moved));
    EXPECT_FALSE(BackupFileToUndo(SiteRoot(), climbing));
    // A refused move must leave no record, since a recorded item would claim a move that did not
    // happen.
    EXPECT_TRUE(moved.empty());
    EXPECT_TRUE(fs::exists(m_env.root() / "outside.txt"));
}

TEST_F(UndoFolders, BackupReplacesAnOlderCopyAndKeepsTheFile)
{
    const fs::path file = m_site / "dir" / "page.html";
    fs::create_directories(file.parent_path());
    writeFile(file, "old");
    ASSERT_TRUE(BackupFileToUndo(SiteRoot(), file.string()));
    // Different content shows whether the second backup really replaced the first copy.
    writeFile(file, "new");
    ASSERT_TRUE(BackupFileToUndo(SiteRoot(), file.string()));
    EXPECT_EQ(readFile(Undo("dir/page.html")), "new");
    EXPECT_TRUE(fs::exists(file));
    // A source that does not exist makes the backup return false.
    EXPECT_FALSE(BackupFileToUndo(SiteRoot(), (m_site / "missing.html").string()));
}

TEST_F(UndoFolders, RemoveFolderTreeSkipsDotNamesAndDoesNotFollowLinks)
{
    const fs::path tree = m_env.root() / "tree";
    const fs::path keep = m_env.root() / "elsewhere";
    fs::create_directories(tree / "sub" / "deeper");
    fs::create_directories(keep);
    writeFile(tree / "a", "a");
    writeFile(tree / "sub" / "deeper" / "b", "b");
    writeFile(keep / "precious", "p");
    // The link points to a folder outside the tree. Removal must delete the link itself, since the
    // tree has to end up empty, but leave the file behind it alone.
    fs::create_directory_symlink(keep, tree / "link");

    // With true the top folder stays and only its contents go. With false, as below, the folder is
    // to go as well, and the result is 0 when something keeps it.
    EXPECT_EQ(RemoveFolderTree((tree / "*.*").string(), true), 1);
    EXPECT_TRUE(fs::is_directory(tree));
    EXPECT_TRUE(fs::is_empty(tree));
    EXPECT_EQ(readFile(keep / "precious"), "p");

    writeFile(tree / ".hidden", "h");
    writeFile(tree / "c", "c");
    EXPECT_EQ(RemoveFolderTree((tree / "*.*").string(), false), 0);  // .hidden keeps it
    EXPECT_FALSE(fs::exists(tree / "c"));
    fs::remove(tree / ".hidden");
    EXPECT_EQ(RemoveFolderTree(tree.string(), false), 1);
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_EQ(RemoveFolderTree(tree.string(), false), 1);  // nothing left to remove
}

TEST_F(UndoFolders, ClearingRemovesUndoAndLocal)
{
    const fs::path local = fs::path(GetTempWorkFolder()) / "Local";
    fs::create_directories(local / "x");
    writeFile(local / "x" / "f", "f");
    const fs::path file = m_site / "f.txt";
    writeFile(file, "f");
    // The backup puts something into the undo folder, so that its absence below shows it was
    // cleared and not merely never created.
    ASSERT_TRUE(BackupFileToUndo(SiteRoot(), file.string()));

    ClearTempWorkFolders();
    EXPECT_FALSE(fs::exists(GetUndoFolder()));
    EXPECT_FALSE(fs::exists(local));
    EXPECT_TRUE(fs::exists(file));
}
