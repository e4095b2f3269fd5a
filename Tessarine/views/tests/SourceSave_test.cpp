// Saving the source view's text: the bytes of a local page round-trip, failures keep the
// text modified and say which file failed, nothing outside the site is written, and the
// FTP save hands a private temporary file to the upload.

#include "SourceSave.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Plays the user and the FTP upload for SaveSourceText. Its lists grow over the object's whole
// life, so a test that saves several times with one object sees the totals.
class RecordingSaveSide : public ISourceSaveSide {
public:
    bool AskYesNo(const std::string& question) override
    {
        questions.push_back(question);
        return answer;
    }
    void ShowSaveFailure(const std::string& message) override { failures.push_back(message); }
    bool UploadThroughFtp(const std::string& file, std::string& why) override
    {
        uploaded = file;
        struct stat info {};
        // The file and its folder are examined during the call because the folder is gone once the
        // save returns.
        EXPECT_EQ(::stat(fs::path(file).parent_path().c_str(), &info), 0);
        // The mask drops the file-type bits, so a directory's 040700 is kept as 0700.
        folderMode = info.st_mode & 0777;
        uploadedBytes = testsupport::readFile(file);
        // An empty uploadFailure means success; other text is both the failure and its reason.
        why = uploadFailure;
        return uploadFailure.empty();
    }
    void RescanPage(const std::string& key) override { rescans.push_back(key); }

    bool answer = true;
    std::string uploadFailure;
    std::vector<std::string> questions, failures, rescans;
    std::string uploaded, uploadedBytes;
    unsigned folderMode = 0;
};

class SourceSave : public ::testing::Test {
protected:
    // Must stay declared before site, whose initializer calls root() on it; members are built in
    // declaration order.
    testsupport::IsolatedEnvironment saveEnvironment;
    fs::path site = saveEnvironment.root() / "site";
    // Makes the site folder but not the page itself, so each test decides whether a file, a folder
    // or nothing stands at the path.
    SourcePage localPage(const std::string& name)
    {
        fs::create_directories(site);
        SourcePage page;
        page.homePageType = 2;
        page.path = (site / name).string();
        page.key = "file://" + page.path;
        page.fileName = name;
        page.siteRoot = site.string();
        return page;
    }
};

TEST_F(SourceSave, ALatin1PageWithCrLfAndNulDiffersOnlyByTheEdit)
{
    // The explicit length carries the string past its NUL; built from the bare literal it would
    // end there.
    const std::string original = std::string("<p>caf\xe9</p>\r\n<p>na\xefve\0x</p>\r\n", 28);
    SourcePage page = localPage("Page.html");
    testsupport::writeFile(page.path, original);
    std::string edited = original;
    edited.replace(edited.find("caf"), 3, "CAF");
    RecordingSaveSide side;
    EXPECT_EQ(SaveSourceText(page, true, edited, true, true, side), kSourceSaved);
    EXPECT_EQ(testsupport::readFile(page.path), edited);
    EXPECT_EQ(side.questions, std::vector<std::string> {SaveSourceQuestion(page.path)});
    EXPECT_EQ(side.rescans, std::vector<std::string> {page.key});
    EXPECT_TRUE(side.failures.empty());

    // A case-folded key finds the file by its real name.
    SourcePage folded = page;
    // Only the path is folded. The last check, that no "page.html" exists, needs a file system
    // that tells case apart, as otherwise it would find "Page.html".
    folded.path = (site / "page.html").string();
    EXPECT_EQ(SaveSourceText(folded, true, original, false, false, side), kSourceSaved);
    EXPECT_EQ(testsupport::readFile(page.path), original);
    EXPECT_FALSE(fs::exists(site / "page.html"));
}

TEST_F(SourceSave, NothingToSaveDeclinedAndRefused)
{
    SourcePage page = localPage("a.html");
    testsupport::writeFile(page.path, "old");
    RecordingSaveSide side;
    EXPECT_EQ(SaveSourceText(page, false, "new", true, true, side), kSourceNotSaved);
    SourcePage readOnly = page;
    readOnly.readOnly = true;
    EXPECT_EQ(SaveSourceText(readOnly, true, "new", true, true, side), kSourceNotSaved);
    SourcePage web = page;
    web.homePageType = 1;  // a web site's text not loaded through FTP cannot be saved
    EXPECT_EQ(SaveSourceText(web, true, "new", true, true, side), kSourceNotSaved);
    // Checked before the declined save below, which does ask: the three refusals above must come
    // without a question.
    EXPECT_TRUE(side.questions.empty());
    side.answer = false;
    EXPECT_EQ(SaveSourceText(page, true, "new", true, true, side), kSourceDeclined);
    EXPECT_EQ(testsupport::readFile(page.path), "old");
    EXPECT_TRUE(side.rescans.empty());

    EXPECT_TRUE(SourceSaveEnabled(page, true, true));
    EXPECT_FALSE(SourceSaveEnabled(page, false, true));
    EXPECT_FALSE(SourceSaveEnabled(readOnly, true, true));
    EXPECT_FALSE(SourceSaveEnabled(web, true, false));
    // The same page that was refused one line earlier becomes saveable through this flag alone.
    web.remote = true;
    EXPECT_TRUE(SourceSaveEnabled(web, true, false));
}

TEST_F(SourceSave, AFailedWriteIsReportedAndNotCountedAsSaved)
{
    RecordingSaveSide side;
    // The page's name is taken by a folder: no write can replace it.
    SourcePage blocked = localPage("blocked.html");
    // A folder at the page's own path makes the write fail even for root, so this case needs no
    // permission check.
    fs::create_directories(blocked.path);
    EXPECT_EQ(SaveSourceText(blocked, true, "text", true, false, side), kSourceNotSaved);
    ASSERT_EQ(side.failures.size(), 1u);
    EXPECT_NE(side.failures[0].find("The file " + blocked.path + " was not saved:\n"), std::string::npos) << side.failures[0];
    EXPECT_TRUE(side.rescans.empty());

    // A page outside the site's folder is never written.
    SourcePage outside = localPage("a.html");
    // The path leaves the site while siteRoot still names it, which is the mismatch the save must
    // refuse.
    outside.path = (saveEnvironment.root() / "elsewhere.html").string();
    EXPECT_EQ(SaveSourceText(outside, true, "text", true, false, side), kSourceNotSaved);
    EXPECT_FALSE(fs::exists(outside.path));

    // Root ignores permission bits, so the read-only folder would not stop the write there.
    if (::geteuid() != 0) {
        SourcePage page = localPage("ro.html");
        testsupport::writeFile(page.path, "old");
        // Write permission is taken from the folder, not the file, so no entry can be added or
        // replaced in it while the old page stays readable.
        fs::permissions(site, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(SaveSourceText(page, true, "new", true, false, side), kSourceNotSaved);
        // Restored before the remaining checks; the EXPECT above does not end the test on failure,
        // so this line still runs.
        fs::permissions(site, fs::perms::owner_all);
        EXPECT_EQ(testsupport::readFile(page.path), "old");
        // Counts one failure each for the blocked, outside and read-only saves, which also proves
        // that the outside page was reported.
        EXPECT_EQ(side.failures.size(), 3u);
    }
}

TEST_F(SourceSave, TheFtpSaveUploadsAPrivateTemporaryFile)
{
    SourcePage page;
    page.remote = true;
    page.homePageType = 1;
    page.path = "/docs/a.html";
    page.key = "ftp://host/docs/a.html";
    // A hostile name must stay a single path component: slashes and the space come out as
    // underscores and the two leading dots are gone.
    page.fileName = "../../etc/pass wd";
    RecordingSaveSide side;
    EXPECT_EQ(SaveSourceText(page, true, std::string("a\0b", 3), true, false, side), kSourceSaved);
    EXPECT_EQ(fs::path(side.uploaded).filename(), "_.._etc_pass_wd");
    EXPECT_EQ(side.folderMode, 0700u);
    EXPECT_EQ(side.uploadedBytes, std::string("a\0b", 3));
    // The temporary folder lives only as long as the save, so an upload has to finish with the
    // file before it returns.
    EXPECT_FALSE(fs::exists(fs::path(side.uploaded).parent_path()));
    EXPECT_EQ(side.rescans, std::vector<std::string> {page.key});

    // The second save reuses the recorder; its reason must reach the user inside the one failure
    // message.
    side.uploadFailure = "not available";
    EXPECT_EQ(SaveSourceText(page, true, "x", true, false, side), kSourceNotSaved);
    ASSERT_EQ(side.failures.size(), 1u);
    EXPECT_NE(side.failures[0].find("not available"), std::string::npos);
}

TEST(SourceSaveTexts, CaptionsAndNames)
{
    EXPECT_EQ(SourceCaption(true, "/a.html"), "   Source View (via FTP) - /a.html");
    EXPECT_EQ(SourceCaption(false, "/a.html"), "   Source View - /a.html");
    // Names that leave nothing usable, such as an empty one or just dots, fall back to "page", so
    // the temporary file always has a name.
    EXPECT_EQ(SafeTemporaryName(""), "page");
    EXPECT_EQ(SafeTemporaryName(".."), "page");
    EXPECT_EQ(SafeTemporaryName("index.html"), "index.html");
}

}  // namespace
