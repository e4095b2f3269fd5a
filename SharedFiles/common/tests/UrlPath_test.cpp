/*
 * Tests joining and tidying of paths and web addresses through tables of inputs and expected
 * results. One function appends a relative path to a folder, one removes "." and ".." segments in
 * place, and one resolves a link against the page or folder that holds it. The last also accepts a
 * string number as its base.
 */
#include <gtest/gtest.h>

#include "UrlPath.h"
#include "framework/StringTable.h"

TEST(UrlPath, MergeRelativePath)
{
    // In "/a/b" with "../../../c" the first two steps drop "b" and "a" and the third finds nothing
    // left, yet the level count is still 3. A leading slash is lost in the result. The double
    // slash is kept after "http:" and "https:" but becomes single after "ftp:".
    const struct {
        const char* base;
        const char* relative;
        const char* merged;
        int levels;
    } cases[] = {
        {"a/b/dir", "page.htm", "a/b/dir/page.htm", 0},
        {"/a/b", "../c", "a/c", 1},
        {"/a/b", "../../../c", "c", 3},
        {"/a/dir", "dir/x.htm", "a/dir/x.htm", 0},  // the repeated folder is not doubled
        {"/a/dir", "x/dir/y", "a/x/dir/y", 0},
        {"http://h/a", "b.htm", "http://h/a/b.htm", 0},
        {"https://h/a/", "./b", "https://h/a/b", 0},
        {"ftp://h/a", "b", "ftp:/h/a/b", 0},
        {"a\\b", "c\\d", "a/b/c/d", 0},
        {"a/b/c/..", "x", "a/b/x", 1},
        {"a/b/.", "x", "a/b/x", 0},
        {"a/..", "x", "x", 0},
        {"", "../x/../y", "x/y", 0},
        {"/", "a/b", "a/b", 0},
        {"../a", "", "a", 0},
        {"a/b", "a/b", "a/b", 0},
    };
    for (const auto& c : cases) {
        // Starts at a value no row expects, so a call that never writes the count is noticed.
        int levels = -1;
        EXPECT_EQ(MergeRelativePath(c.base, c.relative, &levels), c.merged) << c.base << " + " << c.relative;
        EXPECT_EQ(levels, c.levels) << c.base << " + " << c.relative;
        EXPECT_EQ(MergeRelativePath(c.base, c.relative), c.merged);
    }
}

TEST(UrlPath, CollapseDotSegmentsRemovesOnlyWholeDotSegments)
{
    // In "a/../../b" the first ".." cancels "a" and the second has nothing to cancel, which leaves
    // "../b". With forceSlash the result starts at the root instead, so the unresolved ".." is
    // dropped and "/b" remains.
    const struct {
        const char* path;
        bool forceSlash;
        const char* collapsed;
    } cases[] = {
        {"./a/b/../c", true, "/a/c"},
        {"a/./b", false, "a/b"},
        {"./a", false, "a"},
        {"a/./", false, "a/"},
        {"a/.", false, "a/."},  // a final "." stays
        {"a/./.", false, "a/."},
        // Names that begin or end with dots are ordinary segments.
        {"a/.b/c", false, "a/.b/c"},
        {"/a/.hidden/./x", false, "/a/.hidden/x"},
        {"/x/a..b/../c", false, "/x/c"},
        {"/x/.../c", false, "/x/.../c"},
        {"a/b/../c", false, "a/c"},
        {"a\\b\\..\\c", false, "a\\c"},
        {"a/b/..", false, "a"},
        {"a/b/../", false, "a/"},
        {"a/../c", false, "c"},
        {"http://h/a/./b/../c", false, "http://h/a/c"},
        // ".." never climbs above the root of an absolute path...
        {"/a/..", false, "/"},
        {"/../a", false, "/a"},
        {"/a/b/../../..", false, "/"},
        // ... and a relative path keeps what it cannot resolve.
        {"../a", false, "../a"},
        {"../../a", false, "../../a"},
        {"a/../../b", false, "../b"},
        {"../a", true, "/a"},
        {"a/../../b", true, "/b"},
        {"", false, ""},
        {"", true, "/"},
        {"/", false, "/"},
    };
    for (const auto& c : cases) {
        // The function changes its argument, so each row works on a copy.
        std::string path = c.path;
        CollapseDotSegments(path, c.forceSlash);
        EXPECT_EQ(path, c.collapsed) << c.path << " force " << c.forceSlash;
    }
}

TEST(UrlPath, ResolveLinkPath)
{
    static const platform::framework::StringRow rows[] = {{63001, "http://h/docs/index.htm"}};
    platform::framework::RegisterStrings(rows);
    // A dot in the last segment of the base marks it as a file, which is dropped before joining:
    // "b.htm" gives way to "c.htm", while "dir" is kept as a folder. A link starting with a slash
    // replaces everything after the host.
    const struct {
        TextOrResource base;
        const char* relative;
        const char* resolved;
    } cases[] = {
        {"http://h/a/b.htm", "c.htm", "http://h/a/c.htm"},
        {"http://h/a/b.htm", "/x/y.htm", "http://h/x/y.htm"},
        {"http://h/a/b.htm", "../c.htm", "http://h/c.htm"},
        {"http://h/a/dir", "x.htm", "http://h/a/dir/x.htm"},  // no dot: a folder
        {"http://h.com", "x.htm", "http://h.com/x.htm"},      // the dot of a host is no file
        {"/site/page.htm", "img/x.gif", "site/img/x.gif"},
        {63001, "a.htm", "http://h/docs/a.htm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveLinkPath(c.base, c.relative), c.resolved) << c.base.text() << " + " << c.relative;
}
