/*
 * Feeds literal URLs and paths to the text helpers and compares the results, mostly through tables
 * whose rows name the input and each expected output. Upper and lower case are handled according
 * to a CaseSwitch object: the case test creates one with 0 and one with 1, each in its own block,
 * and calls the same helpers under both. The last test writes settings shared by the whole
 * process, so it reads the site map version first and puts it back.
 */
#include <gtest/gtest.h>

#include "CaseSwitch.h"
#include "HelperSwitches.h"
#include "UrlText.h"

#include <string>

namespace {

TEST(UrlText, SchemeAndPrefixTests)
{
    // Only the NoCase form matches "HTTPS" with "https". An empty prefix fits a text, and a prefix
    // longer than the text must fail.
    EXPECT_TRUE(StartsWithNoCase("HTTPS://x", "https"));
    EXPECT_FALSE(StartsWith("HTTPS://x", "https"));
    EXPECT_TRUE(StartsWith("abc", ""));
    EXPECT_FALSE(StartsWithNoCase("ab", "abc"));

    struct Row {
        const char* text;
        bool http;
        bool ftp;
        bool known;
    };
    const Row rows[] = {
        {"HTTP://h", true, false, true},      {"https:x", true, false, true},  {"httpx://h", false, false, false},
        {"Ftp://h", false, true, true},        {"mailto:a@b", false, false, true}, {"NEWS:x", false, false, true},
        {"telnet://h", false, false, true},   {"gopher://h", false, false, true}, {"file:///x", false, false, false},
        {"http", false, false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(IsHttpUrl(row.text), row.http) << row.text;
        EXPECT_EQ(IsFtpUrl(row.text), row.ftp) << row.text;
        EXPECT_EQ(HasKnownScheme(row.text), row.known) << row.text;
    }

    // Looping over a std::string leaves out the terminating NUL that the bare literal would also
    // supply; NUL is expected to be legal below.
    for (char c : std::string("\"*/:<>?\\|")) {
        EXPECT_TRUE(IsIllegalFileNameChar(c)) << c;
    }
    EXPECT_FALSE(IsIllegalFileNameChar('a'));
    EXPECT_FALSE(IsIllegalFileNameChar('\0'));
    EXPECT_TRUE(HasIllegalFileNameChar("a?b"));
    EXPECT_FALSE(HasIllegalFileNameChar("page.htm"));
    EXPECT_FALSE(IsMultiByteCodePage());
}

TEST(UrlText, LooksLikeFileUrl)
{
    struct Row {
        const char* text;
        bool file;
    };
    const Row rows[] = {
        {"http://host.example", false}, {"http://h/a/", false},   {"http://h/a/page.htm", true},
        {"http://h/a/?x", true},        {"page.htm", true},       {"/page.htm", true},
        {"http://h/a", false},          {"http://h/a.b/c", false}, {"http://h/a//x.htm", false},
        {"", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(LooksLikeFileUrl(row.text), row.file) << row.text;
    }
}

TEST(UrlText, CaseHandlingFollowsTheSwitch)
{
    {
        CaseSwitch insensitive(0);
        EXPECT_EQ(CompareUrlTexts("HTTP://H/A", "http://h/a"), 0);
        // This order needs case folding: compared byte by byte, "h" sorts after "H" and the result
        // would be greater.
        EXPECT_LT(CompareUrlTexts("http://h/a", "HTTP://H/B"), 0);
        EXPECT_GT(CompareUrlTexts("http://h/ab", "http://h/A"), 0);
        std::string text = "HTTP://H/Dir/Page?Q=A";
        // Lowering stops at the question mark, so "Q=A" survives; LowerIfCaseInsensitive below
        // lowers the query too.
        LowerUrlPathPart(text);
        EXPECT_EQ(text, "http://h/dir/page?Q=A");
        text = "HTTP://H/Dir?Q";
        LowerIfCaseInsensitive(text);
        EXPECT_EQ(text, "http://h/dir?q");
        text = "HTTP://Host.EXAMPLE/Dir/Page?Q=A";
        NormalizeUrlCase(text, true);
        EXPECT_EQ(text, "http://host.example/dir/page?Q=A");
        text = "HTTP://Host.EXAMPLE/Dir/Page?Q=A";
        NormalizeUrlCase(text, false);
        EXPECT_EQ(text, "http://host.example/Dir/Page?Q=A");
    }
    {
        CaseSwitch sensitive(1);
        EXPECT_NE(CompareUrlTexts("HTTP://H/A", "http://h/a"), 0);
        std::string text = "HTTP://H/Dir/Page?Q=A";
        LowerUrlPathPart(text);
        LowerIfCaseInsensitive(text);
        EXPECT_EQ(text, "HTTP://H/Dir/Page?Q=A");
        text = "HTTP://Host.EXAMPLE/Dir/Page";
        // Scheme and host are lowered under either switch, but the sensitive one overrides the
        // true flag and keeps the path.
        NormalizeUrlCase(text, true);
        EXPECT_EQ(text, "http://host.example/Dir/Page");
        for (bool lowerPath : {false, true}) {
            text = "HTTP://Host.EXAMPLE";
            NormalizeUrlCaseStd(text, lowerPath);
            EXPECT_EQ(text, "http://host.example/");
        }
        text = "Dir/Page.HTM";
        NormalizeUrlCase(text, true);
        EXPECT_EQ(text, "Dir/Page.HTM");
        text = "HTTP://H/Dir/Page.HTM?Q";
        // The folder is lowered even under the sensitive switch, up to the last slash before the
        // file name.
        LowerUrlFolder(text);
        EXPECT_EQ(text, "http://h/dir/Page.HTM?Q");
        text = "Page.HTM";
        LowerUrlFolder(text);
        EXPECT_EQ(text, "Page.HTM");
    }
}

TEST(UrlText, SlashesAndFolders)
{
    std::string text = "a\\b/c";
    ToForwardSlashesStd(text);
    EXPECT_EQ(text, "a/b/c");
    SlashesToBackslashes(text);
    EXPECT_EQ(text, "a\\b\\c");
    char buffer[] = "x/y/z";
    SlashesToBackslashesInPlace(buffer);
    EXPECT_STREQ(buffer, "x\\y\\z");

    struct Row {
        const char* url;
        const char* folder;
        const char* file;
        const char* folderWithQuery;
        const char* urlFolder;
    };
    // The split ignores slashes after the question mark: the first row yields "b.asp?x=/y" as the
    // file.
    const Row rows[] = {
        {"http://h/a/b.asp?x=/y", "http://h/a/", "b.asp?x=/y", "http://h/a/?x=/y", "http://h/"},
        {"page.htm", "", "", "", ""},
        {"c:\\site\\dir\\p.htm", "c:\\site\\dir\\", "p.htm", "c:\\site\\dir\\", "c:/site/dir/"},
        {"/site/dir/p.htm?q", "/site/dir/", "p.htm?q", "/site/dir/?q", "/site/dir/"},
        {"https://H:8080/a/b", "https://H:8080/a/", "b", "https://H:8080/a/", "https://H:8080/"},
        {"http://h\\a\\b.htm", "http://h\\a\\", "b.htm", "http://h\\a\\", "http://h/"},
        {"httpx", "", "", "", "httpx"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        // Both outputs start filled, so the "page.htm" row, which expects two empty strings,
        // proves that they are overwritten.
        std::string folder = "stale";
        std::string file = "stale";
        SplitUrlFolderAndFile(row.url, folder, file);
        EXPECT_EQ(folder, row.folder);
        EXPECT_EQ(file, row.file);
        EXPECT_EQ(GetUrlFolderWithQuery(row.url), row.folderWithQuery);
        EXPECT_EQ(GetUrlFolder(row.url), row.urlFolder);
    }
}

TEST(UrlText, ProcessWideSwitchesKeepTheirValues)
{
    const int saved = GetSiteMapFileVersion();
    SetSiteMapFileVersion(7);
    EXPECT_EQ(GetSiteMapFileVersion(), 7);
    SetSiteMapFileVersion(saved);
    SetUrlSlashSensitive(1);
    EXPECT_EQ(IsUrlSlashSensitive(), 1);
    SetUrlSlashSensitive(0);
    DetectWindowsNT();
    EXPECT_EQ(IsWindowsNT(), 1);
}

}  // namespace
