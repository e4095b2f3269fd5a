/*
 * Checks the parsing of Unix-style FTP listings, first line by line and then as a whole text.
 * parseListLine() either fills an entry or refuses the line; parseUnixListing() gathers the
 * entries of a listing and passes over the rest. Both are given the current time, since a date
 * without a year has no meaning by itself, and fixed times keep the results independent of the day
 * the tests run.
 */
#include "FtpListing.h"

#include <gtest/gtest.h>

using namespace platform::inet;

namespace {

// 2023-12-14 12:00:00 UTC and 2024-01-05 12:00:00 UTC.
constexpr std::int64_t kMidDecember = 1702555200;
constexpr std::int64_t kEarlyJanuary = 1704456000;

// The same December line is read at both times: on 14 December 2023 "Dec 13" is yesterday, while
// on 5 January 2024 that day of the current year would lie ahead, so 2023 is taken and both give
// 1702492200. Other cases cover a lower-case month, a missing group column, the largest 64-bit
// size, and a name that starts with a blank because just one blank separates it from the date.
TEST(FtpListingTest, ParsesUnixListLines)
{
    const struct {
        const char* line;
        std::int64_t now;
        FtpEntryKind kind;
        const char* name;
        const char* target;
        std::uint64_t size;
        std::int64_t modified;
    } cases[] = {
        {"-rw-r--r--   1 owner    group        1234 Mar 04  2020 file name.txt", kMidDecember, FtpEntryKind::File,
         "file name.txt", "", 1234, 1583280000},
        {"drwxr-xr-x   3 owner    group        4096 Dec 13 18:30 docs", kMidDecember, FtpEntryKind::Folder, "docs",
         "", 4096, 1702492200},
        // Without a year the date lies in the past twelve months: December is last year's.
        {"drwxr-xr-x   3 owner    group        4096 Dec 13 18:30 docs\r", kEarlyJanuary, FtpEntryKind::Folder, "docs",
         "", 4096, 1702492200},
        {"lrwxrwxrwx   1 o g 4 Dec 14 03:04 linkdir -> ../docs", kMidDecember, FtpEntryKind::Link, "linkdir",
         "../docs", 4, 1702523040},
        {"-rw-r--r-- 1 ftp 99 feb 29  2020 no group column", kMidDecember, FtpEntryKind::File, "no group column", "",
         99, 1582934400},
        {"-rw-r--r--   1 owner    group  18446744073709551615 Jan 01  2021 huge", kMidDecember, FtpEntryKind::File,
         "huge", "", 18446744073709551615ull, 1609459200},
        {"-rw-r--r--   1 owner    group  0 Jan 01  2021  leading blank", kMidDecember, FtpEntryKind::File,
         " leading blank", "", 0, 1609459200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A new entry for each case, so that no link target is carried over from the line before.
        FtpEntry entry;
        ASSERT_TRUE(parseListLine(c.line, c.now, entry));
        EXPECT_EQ(entry.kind, c.kind);
        EXPECT_EQ(entry.name, c.name);
        EXPECT_EQ(entry.linkTarget, c.target);
        EXPECT_EQ(entry.size, c.size);
        EXPECT_EQ(entry.modified, c.modified);
    }
}

// Covers lines cut off before the name, an empty name, days and hours out of range, a size one
// above the 64-bit maximum, another listing style and an unknown type letter.
TEST(FtpListingTest, RefusesLinesThatAreNoEntry)
{
    const char* const lines[] = {
        "",
        "total 12",
        "-rw-r--r--",
        "-rw-r--r--   1 owner    group        12 Mar",
        "-rw-r--r--   1 owner    group        12 Mar 04  2020",
        "-rw-r--r--   1 owner    group        12 Mar 04  2020 ",
        "-rw-r--r--   1 owner    group        12 Mar 32  2020 bad day",
        "-rw-r--r--   1 owner    group        12 Mar 04 25:00 bad hour",
        "-rw-r--r--   1 owner    group  18446744073709551616 Jan 01  2021 too big",
        "03-04-20  05:06AM       <DIR>          docs",
        "xrw-r--r--   1 owner    group        12 Mar 04  2020 odd type",
    };
    for (const char* line : lines) {
        FtpEntry entry;
        EXPECT_FALSE(parseListLine(line, kMidDecember, entry)) << line;
    }
}

TEST(FtpListingTest, ListingKeepsOrderAndSkipsDotEntries)
{
    // Lines end in CR LF, in LF alone and, for the last, in nothing at all.
    const std::string text = "total 3\r\n"
                             "drwxr-xr-x 2 o g 4096 Jan 01  2021 .\r\n"
                             "drwxr-xr-x 2 o g 4096 Jan 01  2021 ..\r\n"
                             "-rw-r--r-- 1 o g 1 Jan 01  2021 b\r\n"
                             "drwxr-xr-x 2 o g 4096 Jan 01  2021 a\r\n"
                             "garbage line\n"
                             "-rw-r--r-- 1 o g 2 Jan 01  2021 c";
    const std::vector<FtpEntry> entries = parseUnixListing(text, kMidDecember);
    ASSERT_EQ(entries.size(), 3u);
    // "b" stays ahead of "a": the server's order is kept, not sorted.
    EXPECT_EQ(entries[0].name, "b");
    EXPECT_EQ(entries[1].name, "a");
    EXPECT_EQ(entries[1].kind, FtpEntryKind::Folder);
    EXPECT_EQ(entries[2].name, "c");
    EXPECT_EQ(entries[2].size, 2u);
    EXPECT_TRUE(parseUnixListing("", kMidDecember).empty());
}

}  // namespace
