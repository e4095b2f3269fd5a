/*
 * Checks the two text steps that come before an upload: giving root folders a final slash, and
 * turning a listed name into a local file, a remote folder and a remote file. The name cases run
 * from a table against the remote root "/r/", with a real temporary folder as scan root. A name
 * can be uploaded, skipped, refused or reported as having no folder part, and only an upload has
 * its target compared.
 */
#include "FtpUploadNames.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(FtpUploadNames, RootsAreNormalised)
{
    EXPECT_EQ(NormalizedFtpRoot(""), "./");
    EXPECT_EQ(NormalizedFtpRoot("/www"), "/www/");
    EXPECT_EQ(NormalizedFtpRoot("/www/"), "/www/");
    EXPECT_EQ(NormalizedScanRoot(""), "");
    EXPECT_EQ(NormalizedScanRoot("/home/site"), "/home/site/");
    EXPECT_EQ(NormalizedScanRoot("/home/site\\"), "/home/site/");
}

TEST(FtpUploadNames, EachNameGetsItsPlaceOrIsRefused)
{
    testsupport::TempDir local;
    // The folder must exist on disk: "\folder" is expected to be skipped because it names a local
    // folder and not a file.
    std::filesystem::create_directories(local.path() / "folder");
    const std::string scanRoot = local.path().string() + "/";
    struct Case {
        std::string name;
        std::string scanRoot;
        FtpUploadDecision decision;
        std::string localFile;
        std::string remoteFolder;
        std::string remoteFile;
    };
    // With a scan root, "\a\b.htm" keeps its folders and goes to "/r/a/b.htm". Without one,
    // "\dir\file" is itself the local path and only its last part is kept, giving "/r/file" and no
    // remote folder. The name holding a zero byte is built with length 5, since a plain literal
    // would end at that byte.
    const Case cases[] = {
        {"\\a\\b.htm", scanRoot, FtpUploadDecision::Upload, scanRoot + "a/b.htm", "/r/a/", "/r/a/b.htm"},
        {"a\\b.htm", scanRoot, FtpUploadDecision::Upload, scanRoot + "a/b.htm", "/r/a/", "/r/a/b.htm"},
        {"\\top.htm", scanRoot, FtpUploadDecision::Upload, scanRoot + "top.htm", "/r/", "/r/top.htm"},
        {"/a/b.htm", scanRoot, FtpUploadDecision::Upload, scanRoot + "a/b.htm", "/r/a/", "/r/a/b.htm"},
        {"\\x\\..dots..htm", scanRoot, FtpUploadDecision::Upload, scanRoot + "x/..dots..htm", "/r/x/",
         "/r/x/..dots..htm"},
        {"\\dir\\file", "", FtpUploadDecision::Upload, "/dir/file", "", "/r/file"},
        {"", scanRoot, FtpUploadDecision::Skip, "", "", ""},
        {"\\folder", scanRoot, FtpUploadDecision::Skip, "", "", ""},
        {"plain.htm", scanRoot, FtpUploadDecision::NoFolderPart, "", "", ""},
        {"\\..\\up.htm", scanRoot, FtpUploadDecision::Refused, "", "", ""},
        {"\\a\\..", scanRoot, FtpUploadDecision::Refused, "", "", ""},
        {"\\\\server\\share\\x", scanRoot, FtpUploadDecision::Refused, "", "", ""},
        {"c:\\x.htm", scanRoot, FtpUploadDecision::Refused, "", "", ""},
        {std::string("\\a\0\\b", 5), scanRoot, FtpUploadDecision::Refused, "", "", ""},
        {"\\dir\\..", "", FtpUploadDecision::Refused, "", "", ""},
        {"\\dir\\", "", FtpUploadDecision::Refused, "", "", ""},
    };
    for (const Case& c : cases) {
        // Target and reason are new for each case, so nothing carries over from the previous name.
        FtpUploadTarget target;
        std::string reason;
        const FtpUploadDecision decision = ResolveUploadName(c.name, "/r/", c.scanRoot, target, reason);
        EXPECT_EQ(decision, c.decision) << c.name;
        if (decision == FtpUploadDecision::Upload) {
            EXPECT_EQ(target.localFile, c.localFile) << c.name;
            EXPECT_EQ(target.remoteFolder, c.remoteFolder) << c.name;
            EXPECT_EQ(target.remoteFile, c.remoteFile) << c.name;
        }
        if (decision == FtpUploadDecision::Refused) {
            EXPECT_FALSE(reason.empty()) << c.name;
        }
    }
}

}  // namespace
