/*
 * Runs CDirectory over a temporary folder with known contents and checks which entries a pattern
 * selects, what each entry reports and how searches fail, restart and close. The fixture builds
 * the folder anew for each test, and its walk helper turns a search into a sorted list that can be
 * compared with literal expectations. A CError passed through construction, stepping and
 * restarting carries the outcome, so tests clear it or use a new one before they rely on the next
 * result.
 */
#include <gtest/gtest.h>

#include "Directory.h"
#include "TestEnvironment.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string name;
    int attributes = 0;
    int isDirectory = 0;
    std::uint64_t size = 0;
    std::time_t written = 0;
    std::time_t accessed = 0;
};

// A folder with files, a subfolder, hidden and read-only entries.
class DirectoryWalk : public ::testing::Test {
protected:
    // The contents are fixed by the expectations below: six files and one subfolder, which with
    // "." and ".." make nine entries. Adding one here changes the "*" lists and the index-based
    // checks.
    void SetUp() override
    {
        testsupport::writeFile(m_dir / "a.htm", "12345");
        testsupport::writeFile(m_dir / "b.htm", "");
        testsupport::writeFile(m_dir / "notes.txt", "notes");
        testsupport::writeFile(m_dir / ".hidden.htm", "h");
        testsupport::writeFile(m_dir / "ro.htm", "read only");
        testsupport::writeFile(m_dir / ".ro-hidden", "");
        fs::create_directory(m_dir / "sub");
        chmod((m_dir / "ro.htm").c_str(), 0444);
        chmod((m_dir / ".ro-hidden").c_str(), 0444);
        // The two times differ so that swapped accessors would be noticed. They are set after the
        // file is written, because writing would replace them.
        const timespec times[2] = {{1100000000, 0}, {1000000000, 0}};  // accessed, written
        utimensat(AT_FDCWD, (m_dir / "a.htm").c_str(), times, 0);
    }

    std::string pattern(const std::string& leaf) const { return (m_dir.path() / leaf).string(); }

    // Every entry from the current one to the end, sorted by name; the error that ended the
    // walk is left in error.
    static std::vector<Entry> walk(CDirectory& directory, CError& error)
    {
        // The search already stands on its first entry once it has opened, so each round reads the
        // current entry before stepping. A search that failed to open gives an empty list.
        std::vector<Entry> entries;
        while (error.is_ok()) {
            entries.push_back({directory.name_of(), directory.attributes_of(), directory.is_directory(),
                               directory.size_of(), directory.time_written(), directory.time_accessed()});
            directory.next_file(error);
        }
        // The file system hands out entries in no fixed order, so sorting is what makes the lists
        // comparable.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
        return entries;
    }

    static std::vector<std::string> names(const std::vector<Entry>& entries)
    {
        std::vector<std::string> out;
        for (const Entry& e : entries)
            out.push_back(e.name);
        return out;
    }

    testsupport::TempDir m_dir;
};

}  // namespace

TEST_F(DirectoryWalk, PatternsSelectEntriesUntilTheEndIsReported)
{
    // This is in byte order, as walk sorts it: the dot comes before the letters, so hidden names
    // lead.
    const std::vector<std::string> everything = {".", "..", ".hidden.htm", ".ro-hidden", "a.htm",
                                                 "b.htm", "notes.txt", "ro.htm", "sub"};
    const struct {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"*.htm", {".hidden.htm", "a.htm", "b.htm", "ro.htm"}},
        {"?.htm", {"a.htm", "b.htm"}},
        {"*", everything},
        {"*.*", everything},
        {"notes.txt", {"notes.txt"}},
        {"sub", {"sub"}},
        {"*.TXT", {}},  // names match with their case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        CError error;
        CDirectory directory(pattern(c.pattern), error);
        // An empty list means that the constructor itself must fail; there is nothing to walk.
        if (c.names.empty()) {
            EXPECT_EQ(error.code_of(), CError::FILE_NOT_FOUND);
            continue;
        }
        const auto entries = walk(directory, error);
        EXPECT_EQ(names(entries), c.names);
        EXPECT_EQ(error.code_of(), CError::ITERATOR_OUT_OF_BOUNDS);
        EXPECT_EQ(error.text4_of(), "UNKNOWN");
        // Asking again after the end reports the end again.
        error.clear();
        // The error was cleared first, so the code checked next can only come from this call.
        directory.next_file(error);
        EXPECT_EQ(error.code_of(), CError::ITERATOR_OUT_OF_BOUNDS);
    }
}

TEST_F(DirectoryWalk, EntriesCarrySizeTimesAndAttributes)
{
    CError error;
    CDirectory directory(pattern("*"), error);
    const auto entries = walk(directory, error);
    // This has to stop the test on failure, because the loop below uses the same index for both
    // lists.
    ASSERT_EQ(entries.size(), 9u);

    const struct {
        const char* name;
        // The values add up: .ro-hidden is 3 + 8 = 11 and .hidden.htm is 1 + 8 = 9. The entries
        // "." and ".." stay at 1, so their leading dot does not count as hidden.
        int attributes;  // the site map's bits: 1, 3 read-only, +8 hidden
        int isDirectory;
    } expected[] = {
        {".", 1, 1},         {"..", 1, 1},    {".hidden.htm", 9, 0}, {".ro-hidden", 11, 0},
        {"a.htm", 1, 0},     {"b.htm", 1, 0}, {"notes.txt", 1, 0},   {"ro.htm", 3, 0},
        {"sub", 1, 1},
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].attributes, expected[i].attributes);
        EXPECT_EQ(entries[i].isDirectory, expected[i].isDirectory);
    }
    // In sorted order index 4 is a.htm, with the five bytes and the times from SetUp, and index 7
    // is ro.htm, with the nine bytes of "read only".
    const Entry& a = entries[4];
    EXPECT_EQ(a.size, 5u);
    EXPECT_EQ(a.written, 1000000000);
    EXPECT_EQ(a.accessed, 1100000000);
    EXPECT_EQ(entries[7].size, 9u);
}

TEST_F(DirectoryWalk, ASearchThatCannotStartSetsTheErrorAndLeavesNoSearch)
{
    // A missing match in an existing folder differs from a folder part that cannot be entered,
    // either because it is absent or because it is a plain file.
    const struct {
        std::string pattern;
        int code;
    } cases[] = {
        {pattern("*.xyz"), CError::FILE_NOT_FOUND},
        {pattern("missing/*.htm"), CError::PATH_NOT_FOUND},
        {pattern("a.htm/*"), CError::PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        CError error;
        CDirectory constructed(c.pattern, error);
        EXPECT_EQ(error.code_of(), c.code);
        EXPECT_EQ(error.text4_of(), c.pattern);
        EXPECT_FALSE(constructed.is_open());
        EXPECT_EQ(constructed.close(), -1);

        CError again;
        CDirectory initialized;
        // A working search is opened first, so that the failing call after it must also drop the
        // old search rather than leave it open.
        initialized.initialize(pattern("*.htm"), again);
        ASSERT_TRUE(again.is_ok());
        initialized.initialize(c.pattern, again);
        EXPECT_EQ(again.code_of(), c.code);
        EXPECT_FALSE(initialized.is_open());
    }

    CError error;
    // An object that never had a search reports the end when stepped, just like one that has been
    // walked through.
    CDirectory none;
    none.next_file(error);
    EXPECT_EQ(error.code_of(), CError::ITERATOR_OUT_OF_BOUNDS);
    EXPECT_EQ(none.close(), -1);
}

TEST_F(DirectoryWalk, InitializeTakesBackslashesAndStartsOver)
{
    std::string backslashed = pattern("*.txt");
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');

    CError error;
    // On a POSIX system a backslash is an ordinary name character, so this pattern names no
    // existing folder; initialize accepts the same text further down.
    CDirectory directory(backslashed, error);  // the constructor takes the pattern as given
    EXPECT_TRUE(error.is_error());

    error.clear();
    directory.initialize(pattern("*.htm"), error);
    ASSERT_TRUE(error.is_ok());
    directory.initialize(backslashed, error);  // ends the open search and starts a new one
    ASSERT_TRUE(error.is_ok());
    EXPECT_EQ(names(walk(directory, error)), std::vector<std::string>{"notes.txt"});
    // Reaching the end does not close the search, so the first close succeeds and only the second
    // finds nothing open.
    EXPECT_EQ(directory.close(), 0);
    EXPECT_EQ(directory.close(), -1);
}
