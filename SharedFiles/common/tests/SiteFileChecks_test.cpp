/*
 * Pins down three small checks with fixed tables and ranges: which file names count as site maps,
 * which error codes count as file access errors, and that the memory check reports 1.
 */
#include <gtest/gtest.h>

#include "Error.h"
#include "SiteFileChecks.h"

TEST(SiteFileChecks, SiteMapFileNames)
{
    struct Row {
        const char* name;
        bool siteMap;
    };
    const Row rows[] = {
        {"site.vts", true}, {"SITE.VTS", true},  {"a.b.Vts", true},    {"site.c1", true},
        {"site.C042", true}, {"site.c", false},  {"site.c1a", false},  {"site.vtsx", false},
        {"vts", false},      {"site.", false},   {"dir.vts/site", false}, {"site.html", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsSiteMapFileName(row.name), row.siteMap) << row.name;
}

TEST(SiteFileChecks, FileAccessErrors)
{
    // Walks every code from 0 to 82, so accepting one code too many fails just as missing one
    // does.
    for (int code = 0; code <= 82; ++code) {
        CError error;
        error.set(code, "CFile", "Open", "page.html");
        const bool access = code == 3 || (code >= 13 && code <= 16);
        EXPECT_EQ(IsFileAccessError(error), access) << code;
    }
}

TEST(SiteFileChecks, MemoryIsEnough)
{
    EXPECT_EQ(CheckAvailableMemory(), 1);
}
