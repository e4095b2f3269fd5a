/*
 * Runs the path helpers over tables of inputs: splitting off a file name, joining parts, finding
 * the root and telling absolute paths from relative ones. The helpers that fill a caller's buffer
 * take its size by reference and hand back the size needed when it is too small, so both buffer
 * and size are set afresh for each call. The last test first registers strings, because some of
 * its paths are given as string numbers.
 */
#include <gtest/gtest.h>

#include "FilePath.h"
#include "framework/StringTable.h"

#include <cstring>
#include <string>
#include <vector>

TEST(FilePath, FileNameFromPathIsThePartAfterTheLastSlash)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/home/site/b.txt", "b.txt"},
        {"b.txt", "b.txt"},
        {"dir/", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const char* name = FileNameFromPath(c.path);
        EXPECT_STREQ(name, c.name) << c.path;
        // A pointer into the argument, not a copy.
        EXPECT_TRUE(name >= c.path && name <= c.path + std::char_traits<char>::length(c.path)) << c.path;
        EXPECT_EQ(FileNameFromPath(std::string_view(c.path)), c.name) << c.path;
    }
    // A null pointer yields an empty text, so callers may use the result without a null test.
    EXPECT_STREQ(FileNameFromPath(static_cast<const char*>(nullptr)), "");
}

TEST(FilePath, MakePathJoinsPartsWithOneSlash)
{
    const struct {
        bool trailing;
        std::vector<std::string> parts;
        const char* joined;
    } cases[] = {
        {false, {"/dir", "/sub", "file"}, "/dir/sub/file"},
        {true, {"/dir", "/sub", "file"}, "/dir/sub/file/"},
        {false, {"a/", "/b"}, "a/b"},
        {false, {"a/", "//", "", "b/"}, "a/b"},
        {true, {"a", "b/"}, "a/b/"},
        {false, {"/"}, "/"},
        {false, {"/", "x"}, "/x"},
        {false, {"", "a"}, "a"},
        {false, {}, ""},
    };
    for (const auto& c : cases) {
        // Both functions must give the same results, so each row runs through the two of them with
        // a fresh buffer. The old content shows that even an empty list of parts has to write a
        // terminator.
        for (auto join : {&UTL::MakePath, &MakePathEx}) {
            char buffer[64] = "garbage";
            std::uint32_t size = sizeof buffer;
            bool ok = false;
            // The length of a braced list is fixed when compiling, so each number of parts needs
            // its own call. A row with more than four parts would lose the rest in the default
            // branch.
            switch (c.parts.size()) {
            case 0: ok = join(c.trailing, buffer, size, {}); break;
            case 1: ok = join(c.trailing, buffer, size, {c.parts[0]}); break;
            case 2: ok = join(c.trailing, buffer, size, {c.parts[0], c.parts[1]}); break;
            case 3: ok = join(c.trailing, buffer, size, {c.parts[0], c.parts[1], c.parts[2]}); break;
            default: ok = join(c.trailing, buffer, size, {c.parts[0], c.parts[1], c.parts[2], c.parts[3]}); break;
            }
            EXPECT_TRUE(ok) << c.joined;
            EXPECT_STREQ(buffer, c.joined);
        }
    }
}

TEST(FilePath, MakePathReportsTheSizeNeededWhenTheBufferIsTooSmall)
{
    // The size reported covers the text up to the part that did not fit; "/dir/sub/file"
    // needs 14 bytes with its terminator, 15 with a trailing separator.
    const struct {
        // With 5 bytes given, "/dir" fits (4 and a terminator) but "/dir/sub" needs 8 + 1 = 9, so
        // 9 is reported, not the final 14.
        bool trailing;
        std::uint32_t given;
        std::uint32_t reported;
    } cases[] = {
        {false, 0, 5}, {false, 5, 9}, {false, 13, 14}, {true, 14, 15},
    };
    for (const auto& c : cases) {
        char buffer[16] = "garbage";
        std::uint32_t size = c.given;
        EXPECT_FALSE(UTL::MakePath(c.trailing, buffer, size, {"/dir", "sub", "file"})) << c.given;
        EXPECT_EQ(size, c.reported) << c.given;
        // A size of 0 means that not even a terminator may be written, so the old content stays.
        // With a larger size the failed call leaves an empty text, not a partial path.
        EXPECT_STREQ(buffer, c.given > 0 ? "" : "garbage") << c.given;
    }
    // Exactly the 13 characters and the terminator: the smallest buffer that succeeds.
    char buffer[14];
    std::uint32_t size = sizeof buffer;
    EXPECT_TRUE(UTL::MakePath(false, buffer, size, {"/dir", "sub", "file"}));
    EXPECT_STREQ(buffer, "/dir/sub/file");
}

TEST(FilePath, GetPathRootIsTheSlashOfAnAbsolutePath)
{
    const struct {
        const char* path;
        bool found;
        const char* root;
    } cases[] = {
        {"/x/y", true, "/"},
        {"/", true, "/"},
        {"//server/share", true, "/"},
        {"x/y", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        char buffer[8];
        // Without a terminator in the buffer, the comparison below holds only if the function
        // writes one, also when it finds no root.
        std::memset(buffer, 'z', sizeof buffer);
        std::uint32_t size = sizeof buffer;
        EXPECT_EQ(UTL::GetPathRoot(c.path, buffer, size), c.found) << c.path;
        EXPECT_STREQ(buffer, c.root) << c.path;
    }
    // The root "/" takes 2 bytes with its terminator. One byte has room for the terminator alone,
    // and the size comes back as 2.
    char small[1] = {'z'};
    std::uint32_t size = sizeof small;
    EXPECT_FALSE(UTL::GetPathRoot("/x", small, size));
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(small[0], '\0');
}

TEST(FilePath, IsAbsoluteFilePathTakesTextsAndStringNumbers)
{
    // Static rows stay valid after the test returns, whatever the string table keeps of them.
    static const platform::framework::StringRow rows[] = {{61001, "/var/reports"}, {61002, "reports"}};
    platform::framework::RegisterStrings(rows);
    const struct {
        TextOrResource path;
        bool absolute;
    } cases[] = {
        {"/x", true},
        {"/", true},
        {"x/y", false},
        {"./x", false},
        {"", false},
        {nullptr, false},
        {61001, true},
        {61002, false},
        {61999, false},  // no such string: the empty text
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAbsoluteFilePath(c.path), c.absolute) << c.path.text();
}
