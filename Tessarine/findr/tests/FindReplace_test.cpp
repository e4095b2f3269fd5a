// The finder: its expression dialect and options, empty matches, the time and complexity
// bound, replacement with the offset shift, the size limits of a file, moving to the caret,
// and the write-backs: a local page below the site's root only, a remote page over a real
// FTP server byte for byte.

#include "FindReplace.h"

#include "LoopbackPeers.h"
#include "TestEnvironment.h"
#include "com/ClassRegistry.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using findr::CFindReplace;
using findr::FindMatch;
using Matches = std::vector<FindMatch>;

struct FinderOptions {
    bool ignoreCase = false;
    bool wholeWord = false;
    bool skipTags = false;
    bool insideTags = false;
    bool literal = false;  // the regular-expression option off
};

// A finder of a handed-over text, run once.
std::unique_ptr<CFindReplace> RunOnText(const std::string& pattern, const std::string& text, FinderOptions options = {})
{
    auto finder = std::make_unique<CFindReplace>();
    finder->setIgnoreCase(options.ignoreCase);
    finder->setWholeWord(options.wholeWord);
    finder->setSkipTags(options.skipTags);
    finder->setInsideTags(options.insideTags);
    std::string find = pattern;
    if (options.literal)
        findr::EscapeRegex(find);
    finder->setFindText(find);
    finder->setBuffer(text);
    finder->operate();
    return finder;
}

TEST(FindReplaceEngine, DialectOptionsAndEmptyMatches)
{
    const testsupport::IsolatedEnvironment findEnvironment;
    struct Case {
        const char* pattern;
        std::string text;
        FinderOptions options;
        Matches matches;
    };
    const Case cases[] = {
        // The search text taken literally.
        {"a.b", "axb a.b", {.literal = true}, {{4, 7}}},
        {"(1+1)*2 [x] {y} ^$ \\", "= (1+1)*2 [x] {y} ^$ \\", {.literal = true}, {{2, 22}}},
        // Case folds only with ignore case.
        {"CAT", "cat CAT", {}, {{4, 7}}},
        {"CAT", "cat CAT", {.ignoreCase = true}, {{0, 3}, {4, 7}}},
        // Whole words: each search starts as the text's beginning, so "^" takes the place of
        // the blank the previous match used.
        {"cat", "concat cat", {.wholeWord = true}, {{7, 10}}},
        {"cat", "cat cat", {.wholeWord = true}, {{0, 3}, {4, 7}}},
        // Outside and inside tags.
        {"cat", "<a title='cat'>cat</a>", {.skipTags = true}, {{15, 18}}},
        {"cat", "<a title='cat'>cat</a>", {.insideTags = true}, {{10, 13}}},
        {"cat", "<a title='cat cat'>", {.insideTags = true}, {{14, 17}}},
        // Braces are literal, a backslash before a digit is no back-reference.
        {"a{2}", "aa a{2}", {}, {{3, 7}}},
        {"(a)\\1", "aa a1", {}, {{3, 5}}},
        {"[\\1]", "a1", {}, {{1, 2}}},
        // Empty matches are not recorded; the search goes on one byte further.
        {"x*", "axxb", {}, {{1, 3}}},
        {"a*", "baaa", {}, {{1, 4}}},
        {"^", "a\nb", {}, {}},
        {"$", "a\nb", {}, {}},
        {"(a|)", "bab", {}, {{1, 2}}},
        // Bytes beyond ASCII and NUL bytes are bytes; "." crosses line ends.
        {"\xe9.t", std::string("\0\xe9\nt", 4), {}, {{1, 4}}},
    };
    for (const Case& c : cases) {
        const auto finder = RunOnText(c.pattern, c.text, c.options);
        ASSERT_TRUE(finder->isCompleted()) << c.pattern << " status " << finder->getStatus();
        EXPECT_EQ(finder->getMatches(), c.matches) << c.pattern << " in " << c.text;
        EXPECT_EQ(finder->getMatchCount(), static_cast<int>(c.matches.size())) << c.pattern;
        EXPECT_EQ(finder->getCurrentIndex(), 0u) << c.pattern;
    }

    // The built expression replaces the find text; a new find text is built again.
    const auto finder = RunOnText("cat", "a cat", {.wholeWord = true, .skipTags = true});
    EXPECT_EQ(finder->getFindText(), "(<.*?>)|((\\W|^)(cat)(\\W|$))");
    EXPECT_EQ(finder->getReportedGroup(), 2);
    const auto inside = RunOnText("cat", "<cat>", {.insideTags = true});
    EXPECT_EQ(inside->getFindText(), "<[^>]*(cat)[^>]*>");
    EXPECT_EQ(inside->getReportedGroup(), 1);
}

TEST(FindReplaceEngine, BadPatternsAndTheBoundEndTheSearch)
{
    const testsupport::IsolatedEnvironment findEnvironment;
    for (const char* pattern : {"(", "[a", "a)"}) {
        const auto finder = RunOnText(pattern, "some text (a");
        EXPECT_TRUE(finder->isBadPattern()) << pattern;
        EXPECT_FALSE(finder->operate()) << pattern;
    }

    // A runaway single search ends by the library's complexity limit long before an hour.
    CFindReplace runaway;
    runaway.setTimeLimit(std::chrono::hours(1));
    runaway.setFindText("(a*)*b");
    runaway.setBuffer(std::string(3'000'000, 'a'));
    int waits = 0;
    runaway.setWaitHook([&] { ++waits; });
    EXPECT_FALSE(runaway.operate());
    EXPECT_TRUE(runaway.isBadPattern());
    EXPECT_TRUE(runaway.getMatches().empty());
    EXPECT_GT(waits, 0);  // the caller was called back while it waited

    // Many matches past the time limit: the deadline between matches ends the search.
    CFindReplace slow;
    slow.setTimeLimit(std::chrono::milliseconds(0));
    slow.setFindText("a");
    slow.setBuffer(std::string(1000, 'a'));
    EXPECT_FALSE(slow.operate());
    EXPECT_TRUE(slow.isBadPattern());
    EXPECT_EQ(slow.getMatchCount(), 0);

    // No text to search.
    CFindReplace empty;
    empty.setFindText("a");
    EXPECT_FALSE(empty.operate());
    EXPECT_TRUE(empty.isTextMissing());
}

TEST(FindReplaceEngine, ReplacementShiftsTheLaterMatches)
{
    const testsupport::IsolatedEnvironment findEnvironment;
    auto finder = RunOnText("X", "aXbXcX");
    finder->setReplaceText("YY");
    FindMatch replaced;
    finder->setCurrentIndex(2);
    ASSERT_TRUE(finder->iterateReplace(replaced, false));
    EXPECT_EQ(replaced, (FindMatch{5, 6}));
    EXPECT_EQ(finder->getBuffer(), "aXbXcYY");
    // Past the last pair: the next call wraps to the first.
    ASSERT_TRUE(finder->iterateReplace(replaced, false));
    EXPECT_EQ(replaced, (FindMatch{1, 2}));
    EXPECT_EQ(finder->getMatches(), (Matches{{4, 5}}));
    EXPECT_EQ(finder->getBuffer(), "aYYbXcYY");

    auto all = RunOnText("X", "aXbXc");
    all->setReplaceText("YY");
    all->iterateReplace(replaced, true);
    EXPECT_EQ(all->getBuffer(), "aYYbYYc");
    EXPECT_EQ(all->getMatchCount(), 0);
    EXPECT_FALSE(all->iterateReplace(replaced, false));

    // Shrinking replacements shift backwards; whole-word ranges replace only the word.
    auto words = RunOnText("cat", "cat cat, cat", {.wholeWord = true});
    words->setReplaceText("");
    words->iterateReplace(replaced, true);
    EXPECT_EQ(words->getBuffer(), " , ");
}

TEST(FindReplaceEngine, CarriageReturnsAndMovingToTheCaret)
{
    const testsupport::IsolatedEnvironment findEnvironment;
    std::string text = "a\nb\r\nc\r\n\n\rd";
    findr::AddCarriageReturns(text);
    EXPECT_EQ(text, "a\r\nb\r\nc\r\n\r\n\rd");

    CFindReplace crlf;
    crlf.setFindText("b\r\nc");
    crlf.setBuffer("a\nb\nc");
    crlf.setCrLf();
    ASSERT_TRUE(crlf.operate());
    EXPECT_EQ(crlf.getMatches(), (Matches{{3, 7}}));

    const Matches matches = {{2, 4}, {10, 12}, {20, 22}};
    struct Case {
        std::size_t current;
        long caret;
        std::size_t increment;
        std::size_t select;
    };
    const Case cases[] = {
        {0, 0, 0, 0},    // the caret at the start: the first
        {0, 4, 1, 1},    // after the first match: the next
        {1, 12, 2, 2},
        {1, 10, 2, 1},   // at the second's start: Select stays on it
        {0, 11, 2, 2},   // the caret inside the second: the one after it
        {0, 3, 1, 1},    // inside the first: both go on to the next
        {2, 22, 0, 0},   // after the last: one wrap to the first
        {0, 500, 0, 0},  // far past every match: one wrap, no endless loop
        {3, 5, 0, 0},    // the current match past the last
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findr::IncrementAtCaret(matches, c.current, c.caret), c.increment) << c.current << " " << c.caret;
        EXPECT_EQ(findr::SelectAtCaret(matches, c.current, c.caret), c.select) << c.current << " " << c.caret;
    }
    EXPECT_EQ(findr::IncrementAtCaret({}, 0, 5), 0u);
}

class FindReplaceFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        site = environment.root() / "site";
        fs::create_directories(site / "sub");
        fs::create_directories(environment.root() / "outside");
    }

    std::unique_ptr<CFindReplace> localFinder(const std::string& path, const std::string& pattern)
    {
        auto finder = std::make_unique<CFindReplace>();
        finder->setSourceKind(findr::kSourceLocalFile);
        finder->setSiteRoot(site.string());
        finder->setFilePath(path);
        finder->setFindText(pattern);
        finder->operate();
        return finder;
    }

    testsupport::IsolatedEnvironment environment;
    fs::path site;
};

TEST_F(FindReplaceFiles, LocalPagesAreReadWithinTheLimitAndOnlyBelowTheRoot)
{
    testsupport::writeFile(site / "limit-1.html", std::string(findr::kMaxFindFileBytes - 1, 'a') + "");
    testsupport::writeFile(site / "limit.html", std::string(findr::kMaxFindFileBytes, 'a'));
    testsupport::writeFile(site / "empty.html", "");
    testsupport::writeFile(site / "sub" / "a page.html", "one cat");
    testsupport::writeFile(environment.root() / "outside" / "secret.html", "cat");
    fs::create_symlink(environment.root() / "outside" / "secret.html", site / "link-out.html");
    fs::create_directories(site / "folder.html");

    auto big = localFinder((site / "limit-1.html").string(), "a$");
    ASSERT_TRUE(big->isCompleted());
    EXPECT_EQ(big->getMatches(), (Matches{{static_cast<int>(findr::kMaxFindFileBytes) - 2,
                                           static_cast<int>(findr::kMaxFindFileBytes) - 1}}));
    // A file address with escapes names the decoded path.
    auto encoded = localFinder("file://" + (site / "sub").string() + "/a%20page.html", "cat");
    ASSERT_TRUE(encoded->isCompleted());
    EXPECT_EQ(encoded->getMatchCount(), 1);

    for (const std::string& refused :
         {(site / "limit.html").string(), (site / "empty.html").string(), (site / "missing.html").string(),
          (site / "link-out.html").string(), (site / "folder.html").string(), std::string("sub/a page.html"),
          (site / ".." / "outside" / "secret.html").string(), (environment.root() / "outside" / "secret.html").string()}) {
        auto finder = localFinder(refused, "a");
        EXPECT_TRUE(finder->isTextMissing()) << refused;
    }
    // Without a site root nothing is read.
    CFindReplace rootless;
    rootless.setSourceKind(findr::kSourceLocalFile);
    rootless.setFilePath((site / "sub" / "a page.html").string());
    rootless.setFindText("cat");
    EXPECT_FALSE(rootless.operate());
    EXPECT_TRUE(rootless.isTextMissing());
}

TEST_F(FindReplaceFiles, WriteBackReplacesTheFileKeepingItsModeOrLeavesIt)
{
    const fs::path page = site / "page.html";
    testsupport::writeFile(page, "a cat and a cat");
    fs::permissions(page, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    auto finder = localFinder(page.string(), "cat");
    ASSERT_EQ(finder->getMatchCount(), 2);
    finder->setReplaceText("dog");
    FindMatch unused;
    finder->iterateReplace(unused, true);
    ASSERT_TRUE(finder->putbuffertolocalfile()) << finder->lastError();
    EXPECT_EQ(testsupport::readFile(page), "a dog and a dog");
    EXPECT_EQ(fs::status(page).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A read-only page, and a link out of the site, keep their bytes.
    const fs::path readOnly = site / "read-only.html";
    testsupport::writeFile(readOnly, "cat");
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    const fs::path outside = environment.root() / "outside" / "target.html";
    testsupport::writeFile(outside, "cat");
    for (const fs::path& kept : {readOnly, site / "link.html"}) {
        if (kept == site / "link.html")
            fs::create_symlink(outside, kept);
        CFindReplace writer;
        writer.setSourceKind(findr::kSourceLocalFile);
        writer.setSiteRoot(site.string());
        writer.setFilePath(kept.string());
        writer.setBuffer("dog");
        EXPECT_FALSE(writer.putbuffertolocalfile()) << kept;
        EXPECT_FALSE(writer.lastError().empty());
    }
    EXPECT_EQ(testsupport::readFile(readOnly), "cat");
    EXPECT_EQ(testsupport::readFile(outside), "cat");
    CFindReplace pathless;
    EXPECT_FALSE(pathless.putbuffertolocalfile());
}

TEST_F(FindReplaceFiles, RemotePagesPassByteForByteThroughTheFtpComponent)
{
    ASSERT_EQ(platform::com::RegisterInprocServer(VSFTPINFO_LIBRARY), S_OK);
    loopback::FtpPeer ftp("webmaster", "s3cret-Pass");
    const std::string page = std::string("<p>caf\xe9 X\0X\r\n</p>\xff", 18);
    fs::create_directories(ftp.root() / "www");
    testsupport::writeFile(ftp.root() / "www" / "page.html", page);
    testsupport::writeFile(ftp.root() / "www" / "big.html", std::string(findr::kMaxFindFileBytes, 'X'));
    const findr::FtpLoginRecord login{"webmaster", "s3cret-Pass", "127.0.0.1:" + std::to_string(ftp.port()), {}};

    CFindReplace finder;
    finder.setSourceKind(findr::kSourceRemoteFile);
    finder.setRemoteLogin(&login);
    finder.setRemoteLogin(nullptr);  // keeps the login
    finder.setFilePath("/www/page.html");
    finder.setFindText("X");
    ASSERT_TRUE(finder.operate());
    EXPECT_EQ(finder.getBuffer(), page);
    EXPECT_EQ(finder.getMatchCount(), 2);
    finder.setReplaceText(std::string("\xe8\0", 2));
    FindMatch unused;
    finder.iterateReplace(unused, true);
    ASSERT_TRUE(finder.putBufferToRemoteFile()) << finder.lastError();
    EXPECT_EQ(testsupport::readFile(ftp.root() / "www" / "page.html"),
              std::string("<p>caf\xe9 \xe8\0\0\xe8\0\r\n</p>\xff", 20));

    for (const char* missing : {"/www/big.html", "/www/none.html"}) {
        CFindReplace reader;
        reader.setSourceKind(findr::kSourceRemoteFile);
        reader.setRemoteLogin(&login);
        reader.setFilePath(missing);
        reader.setFindText("X");
        EXPECT_FALSE(reader.operate()) << missing;
        EXPECT_TRUE(reader.isTextMissing()) << missing;
    }
    // Without a login nothing is read or written.
    CFindReplace anonymous;
    anonymous.setSourceKind(findr::kSourceRemoteFile);
    anonymous.setFilePath("/www/page.html");
    anonymous.setFindText("X");
    EXPECT_FALSE(anonymous.operate());
    EXPECT_TRUE(anonymous.isTextMissing());
    EXPECT_FALSE(anonymous.putBufferToRemoteFile());
}

}  // namespace
