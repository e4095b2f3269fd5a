/*
 * Runs CVFile's FTP side against a loopback FTP server: fetching a file, opening and listing
 * folders, uploading, deleting, and an HTTP redirect that ends at an FTP address. The fixture
 * shares one server and its document tree between its tests, while every test starts with a new
 * CVFile, CError and settings guard. Where a CFtpSession is needed, connect_FTP opens the
 * connection first and the session then works over the connection that the CVFile holds. The
 * redirect test stands outside the fixture because it needs a server that takes the anonymous
 * login.
 */
#include "FetchTestSite.h"
#include "FtpSession.h"
#include "TestEnvironment.h"
#include "VFile.h"
#include "inet/FtpClient.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

using testsupport::readFile;
using testsupport::writeFile;

class VFileFtpTest : public ::testing::Test {
protected:
    // The tree is built once for the suite, so what one test leaves on the server is seen by the
    // next. The listing test names every entry of "docs" and therefore has to run before the
    // upload test, which leaves the folders "new/deeper" behind there.
    static void SetUpTestSuite()
    {
        server = std::make_unique<loopback::FtpPeer>("tester", "s3cret");
        const std::filesystem::path& root = server->root();
        std::filesystem::create_directories(root / "docs" / "sub");
        std::filesystem::create_directories(root / "docs" / "archive");
        // 13 characters of text plus CR and LF make the 15 bytes that the fetch test expects as
        // document length.
        writeFile(root / "docs" / "readme.txt", "read me first\r\n");
        // The 18 bytes of this text are the size that the listing test asks for later.
        writeFile(root / "docs" / "index.htm", "<html>index</html>");
        // A relative link target is resolved from the folder that holds the link, so "sub" means
        // "docs/sub" and "readme.txt" below means "docs/readme.txt".
        std::filesystem::create_directory_symlink("sub", root / "docs" / "shortcut");
        std::filesystem::create_symlink("readme.txt", root / "docs" / "readme-link");
    }
    static void TearDownTestSuite() { server.reset(); }

    // The path must be empty or begin with a slash, since it follows the port number directly.
    static std::string url(const std::string& path)
    {
        return "ftp://127.0.0.1:" + std::to_string(server->port()) + path;
    }

    // Declared before the file, so it is constructed first and destroyed only after the file is
    // gone.
    vfile_test::FetchSettingsGuard guard;
    CVFile file;
    CError error;
    static std::unique_ptr<loopback::FtpPeer> server;
};

std::unique_ptr<loopback::FtpPeer> VFileFtpTest::server;

TEST_F(VFileFtpTest, FileIsFetchedWholeWithItsListedSize)
{
    file.open_FTP(url("/docs/readme.txt"), false, error, "tester", "s3cret", true, false);
    ASSERT_TRUE(error.is_ok()) << error.name_of();
    EXPECT_EQ(file.copy_of_buffer(), "read me first\r\n");
    EXPECT_EQ(file.document_length(), 15);
    char line[64];
    // The length 63 leaves one of the 64 bytes for the terminator. The line comes back without its
    // CR LF, although the buffer checked above still has both.
    file.read_line(line, 63, error);
    EXPECT_STREQ(line, "read me first");
    file.close(error);
    EXPECT_EQ(file.ftp_connection(), nullptr);  // closing an FTP document releases its connection
}

// Goes through failures of login, path and connection with one CVFile. A new CError for each row
// keeps an earlier failure from showing in a later one, and the close after each open lets the
// next row start from a closed file.
TEST_F(VFileFtpTest, OpeningFailuresAreReported)
{
    const struct {
        const char* name;
        std::string url;
        const char* password;
        int code;
    } cases[] = {
        {"wrong password", url("/docs/readme.txt"), "wrong", CError::UNABLE_TO_LOGIN},
        {"missing file", url("/docs/missing.txt"), "s3cret", CError::GENERAL_INTERNET_ERROR},
        {"missing folder", url("/nothing"), "s3cret", CError::GENERAL_INTERNET_ERROR},
        {"no server", "ftp://127.0.0.1:" + std::to_string(loopback::closedPort()) + "/a.txt", "s3cret",
         CError::INTERNET_CANNOT_CONNECT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CError result;
        file.open_FTP(c.url, false, result, "tester", c.password, false, false);
        EXPECT_EQ(result.code_of(), c.code) << result.name_of();
        file.close(result);
    }
}

// With open_FTP_element a URL without a file name is no error: it ends in the folder, and the
// connection stays open for the caller to use.
TEST_F(VFileFtpTest, PathWithoutFileNameOpensTheFolder)
{
    for (const std::string path : {"/docs", "/", ""}) {
        SCOPED_TRACE(path);
        CError result;
        file.open_FTP_element(url(path), false, result, "tester", "s3cret", false, false);
        EXPECT_TRUE(result.is_ok()) << result.name_of();
        ASSERT_NE(file.ftp_connection(), nullptr);
        // An empty path is expected to land in the root, the same folder as "/"; "/docs" must be
        // kept as it was given.
        EXPECT_EQ(file.ftp_connection()->currentFolder(), path.empty() ? "/" : path);
        file.close(result);
    }
}

TEST_F(VFileFtpTest, ListingPutsFoldersAndFolderLinksFirst)
{
    file.connect_FTP(url("/"), error, "tester", "s3cret");
    ASSERT_TRUE(error.is_ok()) << error.name_of();
    EXPECT_EQ(file.ftp_directory(), "/");
    ASSERT_NE(file.ftp_connection(), nullptr);
    // The session uses the connection owned by the file, so its calls have to come before
    // close_connection below.
    CFtpSession session(*file.ftp_connection());
    std::vector<CFtpFileEntry> entries;
    session.list_directory("/docs", entries);

    // Finds the first entry that is no folder; the check after it then proves that no folder
    // follows. The order inside the two groups is not under test, which is why each group is
    // sorted by name before it is compared.
    const auto firstFile = std::find_if(entries.begin(), entries.end(), [](const CFtpFileEntry& e) { return e.m_nFolder == 0; });
    EXPECT_TRUE(std::all_of(firstFile, entries.end(), [](const CFtpFileEntry& e) { return e.m_nFolder == 0; }));
    std::vector<CFtpFileEntry> folders(entries.begin(), firstFile);
    std::vector<CFtpFileEntry> files(firstFile, entries.end());
    auto byName = [](const CFtpFileEntry& a, const CFtpFileEntry& b) { return a.m_sName < b.m_sName; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    // The two flags are folder and link. A link to a folder counts as a folder and shows its own
    // path after the arrow, while a link to a file shows nothing after the arrow.
    EXPECT_EQ(folders, (std::vector<CFtpFileEntry>{{"archive", true, false},
                                                   {"shortcut -> /docs/shortcut", true, true},
                                                   {"sub", true, false}}));
    EXPECT_EQ(files, (std::vector<CFtpFileEntry>{{"index.htm", false, false},
                                                 {"readme-link -> ", false, true},
                                                 {"readme.txt", false, false}}));
    // Listing "/docs" must not leave the connection there: its current folder is still the root it
    // was opened with.
    EXPECT_EQ(file.ftp_connection()->currentFolder(), "/");

    EXPECT_TRUE(session.can_enter_directory("/docs/sub"));
    EXPECT_FALSE(session.can_enter_directory("/docs/readme.txt"));
    // The size can be asked for with a full URL or, as in the next check, with a bare path. An
    // absent file gives 0.
    EXPECT_EQ(session.remote_file_size(url("/docs/index.htm"), error), 18u);
    EXPECT_EQ(session.remote_file_size("/docs/absent.htm", error), 0u);
    EXPECT_EQ(CVFile().FTP_home_directory("127.0.0.1:" + std::to_string(server->port()), error, "tester", "s3cret"),
              "/");
    file.close_connection();
    EXPECT_EQ(file.ftp_connection(), nullptr);
    file.close_connection();  // no connection: nothing happens
}

TEST_F(VFileFtpTest, UploadCreatesMissingFoldersAndTellsItsProgress)
{
    file.connect_FTP(url("/"), error, "tester", "s3cret");
    ASSERT_TRUE(error.is_ok()) << error.name_of();
    // "docs" exists, "new" and "deeper" do not.
    file.open_FTP_for_put(url("/docs/new/deeper/upload.htm"), true, error, false);
    ASSERT_TRUE(error.is_ok()) << error.name_of();
    const std::string data = vfile_test::patternBody(10000);
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    // The callback gets the size of the piece just sent and the running total. It writes into a
    // local vector by reference, so that vector must outlive the write.
    file.write(data.data(), data.size(), error,
               [&progress](std::size_t piece, std::size_t total) { progress.emplace_back(piece, total); });
    EXPECT_TRUE(error.is_ok()) << error.name_of();
    file.close_connection();
    file.close(error);
    CError own;
    // The file keeps an error of its own beside the one passed to each call, so both are checked
    // after closing.
    file.get_last_error(own);
    EXPECT_TRUE(own.is_ok()) << own.name_of();
    // 10000 bytes go out in pieces of at most 4096: 4096 + 4096 = 8192, and the last piece holds
    // the remaining 1808.
    EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{4096, 4096}, {4096, 8192}, {1808, 10000}}));
    EXPECT_EQ(readFile(server->root() / "docs" / "new" / "deeper" / "upload.htm"), data);

    // The uploaded file can be deleted again.
    CVFile remover;
    // The first file's connection is closed by now, so the deletion needs a connection of its own.
    remover.connect_FTP(url("/"), error, "tester", "s3cret");
    CFtpSession session(*remover.ftp_connection());
    EXPECT_TRUE(session.delete_remote_file(url("/docs/new/deeper/upload.htm")));
    EXPECT_FALSE(std::filesystem::exists(server->root() / "docs" / "new" / "deeper" / "upload.htm"));
}

TEST_F(VFileFtpTest, UploadFailsWhereAFolderCannotBeMade)
{
    file.connect_FTP(url("/"), error, "tester", "s3cret");
    // A file stands where a folder would have to be made.
    file.open_FTP_for_put(url("/docs/readme.txt/below/upload.htm"), true, error, false);
    // The failure already shows when the file is opened for the upload, before any data is
    // written.
    EXPECT_EQ(error.code_of(), CError::GENERAL_INTERNET_ERROR);
}

// The HTTP site redirects to the port and path given in the query, and CVFile then logs in to that
// FTP server without credentials from the caller. The row without a stored password has to run
// first, because the second row stores one that stays until the end of the test.
TEST(VFileAnonymousFtpTest, RedirectToFtpLogsInWithTheConfiguredAnonymousPassword)
{
    vfile_test::FetchSettingsGuard guard;
    loopback::FtpPeer anonymousServer("anonymous", "anon@example.com");
    writeFile(anonymousServer.root() / "pub.txt", "public");
    loopback::HttpPeer site(vfile_test::siteRoutes(std::make_shared<vfile_test::SiteState>()));
    const std::string redirect =
        vfile_test::urlOf(site, "/to-ftp?port=" + std::to_string(anonymousServer.port()) + "&path=/pub.txt");

    const struct {
        const char* name;
        const char* setting;  // null: not stored
        int code;
    } cases[] = {
        {"the default password", nullptr, CError::NO_ERROR_CODE},
        {"another password in the settings", "someone@example.org", CError::UNABLE_TO_LOGIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setting) {
            std::unique_ptr<platform::registry::Key> key;
            ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::CurrentUser,
                                                      "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\Settings",
                                                      platform::registry::Access::ReadWrite, key),
                      platform::registry::Status::Ok);
            ASSERT_EQ(key->writeString("AnonymousFtpPassword", c.setting), platform::registry::Status::Ok);
        }
        CVFile file;
        CError error;
        auto uri = vfile_test::uriOf(redirect);
        const std::unique_ptr<CUri> finalUri = file.verify_web_element(*uri, error, CVFile::kGet, false);
        EXPECT_EQ(error.code_of(), c.code) << error.name_of();
        // The final URI is handed back even when the login at the target fails, so a caller can
        // tell where the redirect led.
        ASSERT_NE(finalUri, nullptr);
        EXPECT_EQ(finalUri->kind, kUriKindFtp);
        if (c.code == CError::NO_ERROR_CODE) {
            // Verifying does not put the document into the buffer; this call fetches it over the
            // connection left open.
            file.load_file_data_into_buffer(0);
            EXPECT_EQ(file.copy_of_buffer(), "public");
        }
    }
    // The key opened in the loop is gone with its row, so it is opened again to remove the stored
    // password and bring back the default.
    std::unique_ptr<platform::registry::Key> key;
    ASSERT_EQ(platform::registry::Key::open(platform::registry::Root::CurrentUser,
                                            "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\Settings",
                                            platform::registry::Access::ReadWrite, key),
              platform::registry::Status::Ok);
    key->deleteValue("AnonymousFtpPassword");
}

}  // namespace
