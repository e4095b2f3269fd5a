/*
 * Checks the rules that decide which names and paths an FTP transfer may use, what the user is
 * told when it fails, and how fetched pages are stored locally. Most tests are tables of plain
 * strings run through one or two functions. The link and local copy tests work on real folders,
 * because their rules depend on symbolic links and file modes. In deployment, PlanDeployment sorts
 * marked addresses into files to send and refused ones, and EntriesToUnmark then combines that
 * plan with the names that failed. The tests share no state.
 */
#include "FtpTransferRules.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace {

using namespace ftpdoc;

TEST(FtpTransferRules, OnlyPlainRemoteFileNamesAreFetched)
{
    // The name holding a NUL is built with an explicit length, since a bare literal would end at
    // the NUL and become the acceptable name "a". "..hidden" passes because the dot rule concerns
    // the exact names "." and "..", not names that start with dots.
    const struct {
        std::string name;
        bool plain;
    } cases[] = {
        {"page.html", true},        {"my page's \"copy\".html", false}, {"a b $(id).html", true},
        {"README", true},           {"", false},                        {".", false},
        {"..", false},              {"a#b.html", false},                {"a|b", false},
        {"a<b", false},             {"a>b", false},                     {"a?b", false},
        {"a*b", false},             {"c:x", false},                     {"a/b", false},
        {"a\\b", false},            {std::string("a\0b", 3), false},    {"a\nb", false},
        {"a\x7f", false},           {"..hidden", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainRemoteFileName(c.name), c.plain) << c.name;
}

TEST(FtpTransferRules, ARemotePathIsTheStartingFolderAndThePagesPlaceBelowTheRoot)
{
    const struct {
        std::string root, page, path, starting, remote;
    } cases[] = {
        {"http://h:81/", "http://h:81/sub/page.html", "/sub/page.html", "/", "/sub/page.html"},
        {"http://h:81/", "http://h:81/sub/page.html", "/sub/page.html", "", "/sub/page.html"},
        {"http://h/site/", "http://h/site/a/p.html", "/site/a/p.html", "/www/", "/www/a/p.html"},
        {"http://h/site/", "http://h/site/a/p.html", "/site/a/p.html", "www", "www/a/p.html"},
        // The root prefix must lead the address and end at a folder boundary.
        {"http://h/site/", "http://h/sitemap/p.html", "/sitemap/p.html", "/www", "/www/sitemap/p.html"},
        {"http://h/site/", "http://x/?u=http://h/site/p.html", "/", "/www", "/www/"},
        {"http://h/", "http://other/p.html", "/p.html", "/www", "/www/p.html"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinRemotePath(c.starting, RelativePartOfPage(c.root, c.page, c.path)), c.remote) << c.page;
}

TEST(FtpTransferRules, AnUploadGoesToThePagesFolderBelowTheStartFolderAndNoWhereElse)
{
    // The folder of the start page is taken off the page's folder and the rest is put below the
    // starting folder: "/site/index.html" and "/site/sub/p.html" leave "sub/", so "/pub" becomes
    // "/pub/sub/". The "/site/../p.html" case begins with the right folder but climbs out of it,
    // so a prefix comparison alone is not enough.
    const struct {
        std::string page, start, starting;
        bool caseSensitive;
        // No value means the upload is refused. That must stay distinct from "/", which is a valid
        // destination.
        std::optional<std::string> folder;
    } cases[] = {
        {"/index.html", "/index.html", "/www", true, "/www/"},
        {"/sub/deeper/p.html", "/index.html", "/www/", true, "/www/sub/deeper/"},
        {"/sub/p.html", "/", "", true, "/sub/"},
        {"/p.html", "/", "", true, "/"},
        {"/site/sub/p.html", "/site/index.html", "/pub", true, "/pub/sub/"},
        {"/SITE/sub/p.html", "/site/index.html", "/pub", false, "/pub/sub/"},
        // Outside the start folder: refused, never put into the root over another file.
        {"/SITE/sub/p.html", "/site/index.html", "/pub", true, std::nullopt},
        {"/other/p.html", "/site/index.html", "/pub", true, std::nullopt},
        {"/sitemap/p.html", "/site/index.html", "/pub", true, std::nullopt},
        {"/site/../p.html", "/site/index.html", "/pub", true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UploadFolderOfPage(c.page, c.start, c.starting, c.caseSensitive), c.folder) << c.page;
}

TEST(FtpTransferRules, DeploymentSendsRelativeNamesBelowTheSiteRootAndKeepsFailedFilesMarked)
{
    const std::set<std::string> marks = {
        "file:///srv/site/a.html",     "file:///srv/site/sub/b%20c.html", "file:///srv/site/ab.html",
        "file:///srv/sitemap/x.html",  "file:///srv/site/../etc/passwd",  "file:///SRV/Site/up.html",
        "http://elsewhere/site/a.html",
    };
    const DeployPlan plan = PlanDeployment(marks, "/srv/site/", true);
    std::vector<std::pair<std::string, std::string>> sent;
    for (const DeployName& file : plan.files)
        sent.emplace_back(file.entry, file.name);
    // The entry keeps the address exactly as marked, because it is the key for unmarking later,
    // while the name is decoded for the server: "%20" becomes a space. The order is that of the
    // sorted set, where "a.html" precedes "ab.html" because '.' sorts before 'b'.
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::string>>{{"file:///srv/site/a.html", "/a.html"},
                                                                     {"file:///srv/site/ab.html", "/ab.html"},
                                                                     {"file:///srv/site/sub/b%20c.html", "/sub/b c.html"}}));
    // The four are the sitemap folder, the path with "..", the root in other letter case and the
    // http address.
    EXPECT_EQ(plan.refused.size(), 4u);

    // The root compares by the site's case rule.
    const DeployPlan folded = PlanDeployment({"file:///SRV/Site/up.html"}, "/srv/site", false);
    ASSERT_EQ(folded.files.size(), 1u);
    EXPECT_EQ(folded.files[0].name, "/up.html");

    // Failed names come back as sent or as local paths; "/a.html" failing must not keep
    // "/ab.html" marked, nor unmark "/a.html" itself.
    const struct {
        // Failed names are compared whole. "/srv/site/a" is merely the beginning of two paths, so
        // it matches neither and all three entries are unmarked.
        std::vector<std::string> failed;
        std::vector<std::string> unmarked;
    } cases[] = {
        {{}, {"file:///srv/site/a.html", "file:///srv/site/ab.html", "file:///srv/site/sub/b%20c.html"}},
        {{"/a.html"}, {"file:///srv/site/ab.html", "file:///srv/site/sub/b%20c.html"}},
        {{"/srv/site/sub/b c.html"}, {"file:///srv/site/a.html", "file:///srv/site/ab.html"}},
        {{"/srv/site/a"}, {"file:///srv/site/a.html", "file:///srv/site/ab.html", "file:///srv/site/sub/b%20c.html"}},
        {{"/a.html", "/ab.html", "/sub/b c.html"}, {}},
    };
    // Refused entries appear in none of the expected lists, even when nothing failed, so they stay
    // marked.
    for (const auto& c : cases)
        EXPECT_EQ(EntriesToUnmark(plan, "/srv/site/", c.failed), c.unmarked) << ::testing::PrintToString(c.failed);
}

// A file reached through a symbolic link out of the site (the file itself or a folder on its
// way) is refused: the upload would send the outside file's bytes. Links that stay inside
// the site are followed.
TEST(FtpTransferRules, DeploymentRefusesPathsWhoseLinksLeaveTheSite)
{
    testsupport::TempDir dir;
    const std::filesystem::path root = dir / "site";
    const std::filesystem::path outside = dir / "outside";
    std::filesystem::create_directories(root / "sub");
    std::filesystem::create_directories(outside);
    testsupport::writeFile(root / "a.html", "a");
    testsupport::writeFile(root / "sub" / "b.html", "b");
    testsupport::writeFile(outside / "secret.txt", "secret");
    std::filesystem::create_symlink(outside / "secret.txt", root / "secret.txt");
    std::filesystem::create_symlink(outside, root / "out");
    // A relative link resolves from the folder that holds it, so this one leads from sub to a.html
    // in the site root.
    std::filesystem::create_symlink("../a.html", root / "sub" / "inner.html");
    std::filesystem::create_symlink(root / "sub", root / "alias");
    const std::string url = "file://" + root.string();
    const DeployPlan plan = PlanDeployment({url + "/a.html", url + "/secret.txt", url + "/out/secret.txt",
                                            url + "/sub/inner.html", url + "/alias/b.html"},
                                           root.string(), true);
    std::set<std::string> sent;
    for (const DeployName& file : plan.files)
        sent.insert(file.name);
    // Files are sent under the path that was marked, not the one the link resolves to:
    // "/alias/b.html" does not turn into "/sub/b.html".
    EXPECT_EQ(sent, (std::set<std::string> {"/a.html", "/sub/inner.html", "/alias/b.html"}));
    EXPECT_EQ(std::set<std::string>(plan.refused.begin(), plan.refused.end()),
              (std::set<std::string> {url + "/secret.txt", url + "/out/secret.txt"}));
}

TEST(FtpTransferRules, TheProblemMessageFollowsTheRecordOrTheFailedNames)
{
    // Both strings are reused across the cases, so the split must also clear the second part: "no
    // dash here" follows a case that left "550 No such file" in it.
    std::string first, second;
    const struct {
        // The separator is a dash with a space on both sides. "well-known - reason" therefore
        // splits after "well-known", while "- x" and "x -" stay whole.
        std::string detail, first, second;
    } splits[] = {
        {"GetFile() - 550 No such file", "GetFile()", "550 No such file"},
        {"no dash here", "no dash here", ""},
        {"-", "-", ""},
        {"- x", "- x", ""},
        {"x -", "x -", ""},
        {" - ", "", ""},
        {"well-known - reason", "well-known", "reason"},
    };
    for (const auto& s : splits) {
        SplitErrorDetail(s.detail, first, second);
        EXPECT_EQ(first, s.first) << s.detail;
        EXPECT_EQ(second, s.second) << s.detail;
    }

    const auto message = [](int code, const std::string& detail, bool general) {
        FtpProblem problem;
        problem.hasError = true;
        problem.code = code;
        problem.detail = detail;
        problem.generalFailure = general;
        return FtpProblemMessage(problem);
    };
    // The code picks the sentence, but the other fields can override it. Code 32 names the command
    // unless the failure is general, and code 33 without a separator in its detail falls back to
    // "a problem with whole text." Code 99 shows the answer to an unknown code.
    const struct {
        int code;
        std::string detail;
        bool general;
        std::string contains;
    } sentences[] = {
        {32, "RETR - 550 denied", false, "problem with RETR. The server said: 550 denied"},
        {33, "Connect - refused", false, "could not connect"},
        {34, "Connect - reset", false, "could not connect"},
        {36, "Open - bad", false, "not valid"},
        {40, "Wait - slow", false, "did not answer in time"},
        {43, "Login - x", false, "refused the user name or password"},
        {44, "Login - x", false, "refused the user name or password"},
        {48, "Login - x", false, "refused the user name or password"},
        {64, "page.html", false, "could not read page.html from the FTP server"},
        {64, "page.html", true, "could not read page.html from the FTP server"},
        {32, "RETR - 550", true, "could not complete the FTP transfer. The server said: "},
        {33, "whole text", false, "a problem with whole text."},
        {99, "x - y", false, "unexpected FTP problem"},
    };
    for (const auto& s : sentences)
        EXPECT_NE(message(s.code, s.detail, s.general).find(s.contains), std::string::npos)
            << s.code << ": " << message(s.code, s.detail, s.general);

    // hasError is not set here, so the message is built from the failed names and their count.
    FtpProblem names;
    names.failedCount = 2;
    names.failedFiles = "/a.html\r\n/sub/b.html\r\n";
    EXPECT_NE(FtpProblemMessage(names).find("could not transfer 2 files:\r\n/a.html\r\n/sub/b.html"), std::string::npos);
    // With neither an error record nor failed names, the message falls back to the connection
    // sentence.
    EXPECT_NE(FtpProblemMessage(FtpProblem{}).find("could not connect to the FTP server"), std::string::npos);
}

TEST(FtpTransferRules, TheDeploymentDialogNamesTheDestinationWithoutALengthLimit)
{
    // Without a server there is no destination to show, even though a folder is given.
    EXPECT_EQ(DeployDestination("", "/www"), "");
    EXPECT_EQ(DeployDestination("ftp.example", "/www/"), "ftp.example/www");
    EXPECT_EQ(DeployDestination("127.0.0.1:2121/", ""), "127.0.0.1:2121");
    // 400 characters make sure that a long folder is shown uncut.
    const std::string deep(400, 'd');
    EXPECT_EQ(DeployDestination("h", "/" + deep), "h/" + deep);
    EXPECT_EQ(DeployFileCountText(1), "One file is marked for deployment.");
    EXPECT_EQ(DeployFileCountText(3), "3 files are marked for deployment.");
}

// A file that cannot be opened yields an empty string, not a test failure, so compare the result
// with text that is not empty.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FtpTransferRules, LocalCopiesArePrivateAndNeverReplaceAFile)
{
    testsupport::IsolatedEnvironment env;
    std::string error;
    const std::string folder = LocalCopyFolder(error);
    ASSERT_FALSE(folder.empty()) << error;
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const std::string bytes = "<html>one</html>";
    // Gives the path actually written, or an empty string when the name is refused.
    const auto write = [&](const std::string& name) {
        return WriteLocalCopy(folder, name, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), error);
    };
    // A taken name gets a number before its extension, counting from 0, or at the end when there
    // is no extension: page.html, page0.html, page1.html, and name, name0.
    EXPECT_EQ(write("page.html"), folder + "/page.html");
    EXPECT_EQ(write("page.html"), folder + "/page0.html");
    EXPECT_EQ(write("page.html"), folder + "/page1.html");
    EXPECT_EQ(write("name"), folder + "/name");
    EXPECT_EQ(write("name"), folder + "/name0");
    ASSERT_EQ(::stat((folder + "/page0.html").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadWhole(folder + "/page1.html"), bytes);

    // A link planted under the next name is skipped, never written through.
    std::filesystem::create_symlink("/nonexistent-target", folder + "/page2.html");
    // The dangling link holds the name page2.html, so the count moves on to 3. A check that
    // followed the link would find no file and take the name as free.
    EXPECT_EQ(write("page.html"), folder + "/page3.html");
    EXPECT_FALSE(std::filesystem::exists("/nonexistent-target"));

    EXPECT_EQ(write("../escape.html"), "");
    EXPECT_EQ(write(".."), "");

    // A folder that is a link to another is not taken as the private folder.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "-elsewhere");
    // The link leads to an existing folder, so a check that followed it would find a directory and
    // accept it.
    std::filesystem::create_directory_symlink(folder + "-elsewhere", folder);
    EXPECT_EQ(LocalCopyFolder(error), "");
}

}  // namespace
