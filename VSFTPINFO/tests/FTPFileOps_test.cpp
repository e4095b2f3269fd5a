/*
 * Runs the FTP file operations behind IFTPFileOps against a loopback FTP peer and compares what
 * lands in memory, in the peer's folder and in the returned statuses. Files for downloads are
 * written straight into the peer's root, files for folder uploads into a temporary local folder;
 * uploads are then read back from the peer's root on disk. The helpers get and put wrap GetFile
 * and PutFiles for the peer's own server and user. A second fixture uses a slowed peer that a
 * background thread kills in the middle of a transfer.
 */
#include "CryptoHelper.h"
#include "FtpComponentFixture.h"
#include "com/TaskMemory.h"
#include "registry/Registry.h"

#include <chrono>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace ftp_test;
using testsupport::readFile;
using testsupport::writeFile;

class FTPFileOpsTest : public RegisteredComponent {
protected:
    // The base SetUp has to come first, because Create looks the component up by its ProgID. The
    // ASSERT stops a test at once when no object came back, before ops is dereferenced.
    void SetUp() override
    {
        RegisteredComponent::SetUp();
        ops = Create<IFTPFileOps>(vsftpinfo::kFTPFileOpsVersionIndependentProgId, vsftpinfo::IID_IFTPFileOps);
        ASSERT_TRUE(ops);
    }

    // GetFile with the block freed; the bytes, or nothing with the status.
    HRESULT get(const std::string& path, std::string& bytes, const std::string& password = kPassword,
                std::int32_t encrypted = 0)
    {
        std::uint8_t* block = nullptr;
        std::int32_t size = -1;
        // On success the block belongs to the caller: its bytes are copied out by size, not up to
        // a NUL, and then it goes back through CoTaskMemFree. On failure the pointer must still be
        // null, so there is nothing to free.
        const HRESULT result = ops->GetFile(server(), kUser, password, encrypted, "", path, &block, &size);
        bytes.clear();
        if (SUCCEEDED(result)) {
            bytes.assign(reinterpret_cast<const char*>(block), static_cast<std::size_t>(size));
            CoTaskMemFree(block);
        } else {
            EXPECT_EQ(block, nullptr);
        }
        return result;
    }

    // The names come in by value, so PutFiles gets a writable array while the caller's vector
    // stays as it was and can be compared with the failures afterwards.
    HRESULT put(const std::string& ftpRoot, const std::string& scanRoot, std::vector<BSTR> names,
                std::vector<BSTR>& failed, std::int32_t& size, const std::string& password = kPassword)
    {
        // size works in both directions: it goes in as the number of names and comes back as the
        // number of names reported in failed. With three names and one missing file it goes in as
        // 3 and comes back as 1.
        size = static_cast<std::int32_t>(names.size());
        return ops->PutFiles(server(), kUser, password, 0, "", ftpRoot, scanRoot, &size, names.data(), &failed);
    }

    testsupport::TempDir local;
    ComPtr<IFTPFileOps> ops;
};

TEST_F(FTPFileOpsTest, DownloadsAWholeFileIntoMemory)
{
    std::string binary;
    // 7 and 256 share no factor, so each run of 256 steps yields every byte value once, zero and
    // the line end characters included. A transfer in text mode or a copy that stops at a NUL
    // would therefore show up in the comparison.
    for (int i = 0; i < 100000; ++i)
        binary += static_cast<char>(i * 7 % 256);
    fs::create_directories(peer->root() / "docs");
    writeFile(peer->root() / "docs" / "data.bin", binary);
    writeFile(peer->root() / "empty.txt", "");

    std::string got;
    ASSERT_EQ(get("/docs/data.bin", got), S_OK);
    EXPECT_EQ(got, binary);
    ASSERT_EQ(get("docs/data.bin", got), S_OK);  // relative to the account's home folder
    EXPECT_EQ(got, binary);
    // A file of no bytes counts as a failure for GetFile, the same status as a missing file, so a
    // caller cannot tell the two apart by the result.
    EXPECT_EQ(get("/empty.txt", got), E_FAIL);
    EXPECT_EQ(get("/missing.txt", got), E_FAIL);
    EXPECT_EQ(get("/docs/data.bin", got, "wrong"), E_FAIL);
}

TEST_F(FTPFileOpsTest, EncryptedPasswordsAreDecryptedFirst)
{
    writeFile(peer->root() / "a.txt", "A");
    CCryptoHelper crypto;
    std::string hex;
    ASSERT_TRUE(crypto.SetParameterKey());
    // The key must be set before encrypting. The hex text then goes in as the password with the
    // encrypted flag at 1, and the login works only if the component decrypts it back to
    // kPassword.
    ASSERT_TRUE(crypto.EncryptToHex(kPassword, hex));
    std::string got;
    EXPECT_EQ(get("/a.txt", got, hex, 1), S_OK);
    EXPECT_EQ(got, "A");
    EXPECT_EQ(get("/a.txt", got, "ABC", 1), E_FAIL);  // odd length: no password
    EXPECT_EQ(get("/a.txt", got, kPassword, 1), E_FAIL);  // a clear password is no encrypted one
}

TEST_F(FTPFileOpsTest, UploadsAFolderTreeCreatingTheRemoteFolders)
{
    const fs::path site = local.path() / "site";
    fs::create_directories(site / "a" / "b");
    fs::create_directories(site / "img");
    writeFile(site / "index.htm", "<html>home</html>");
    writeFile(site / "a" / "b" / "deep.htm", "deep");
    // The explicit length of 9 keeps the NUL after the six letters of GIF89a and the two bytes
    // behind it; without it the string would end at the NUL.
    writeFile(site / "img" / "logo.gif", std::string("GIF89a\0\1\2", 9));

    std::vector<BSTR> failed;
    std::int32_t size = 0;
    // Six names go in and three files go up. The empty name, the local folder \a and the name
    // without a leading backslash are passed over, and since they do not count as failures the
    // size comes back as 0. Nothing under www exists on the peer beforehand, so /www/root and the
    // folders below it have to be created on the way.
    ASSERT_EQ(put("/www/root", site.string(),
                  {"\\index.htm", "\\a\\b\\deep.htm", "\\img\\logo.gif", "", "\\a", "nobackslash.htm"}, failed, size),
              S_OK);
    EXPECT_EQ(size, 0);
    EXPECT_TRUE(failed.empty());
    const fs::path remote = peer->root() / "www" / "root";
    EXPECT_EQ(readFile(remote / "index.htm"), "<html>home</html>");
    EXPECT_EQ(readFile(remote / "a" / "b" / "deep.htm"), "deep");
    EXPECT_EQ(readFile(remote / "img" / "logo.gif"), std::string("GIF89a\0\1\2", 9));
    // Skipped names: no file, no report.
    EXPECT_FALSE(fs::exists(remote / "nobackslash.htm"));
    EXPECT_FALSE(fs::exists(peer->root() / "nobackslash.htm"));
}

TEST_F(FTPFileOpsTest, WithoutAScanRootFilesGoFlatIntoTheFtpRoot)
{
    writeFile(local.path() / "one.htm", "1");
    // The target folder is made beforehand, so this test says nothing about creating folders; it
    // looks at how the remote name is formed. For a local name ending in \one.htm the remote file
    // is /flat/one.htm, with none of the local folders repeated.
    fs::create_directories(peer->root() / "flat");
    std::vector<BSTR> failed;
    std::int32_t size = 0;
    // The local file is the name itself ("\" read as "/"); its last part names the remote file.
    const std::string name = local.path().string() + "\\one.htm";
    ASSERT_EQ(put("/flat", "", {name}, failed, size), S_OK);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(readFile(peer->root() / "flat" / "one.htm"), "1");
}

TEST_F(FTPFileOpsTest, AFailedFileIsReportedAndTheOthersStillGo)
{
    const fs::path site = local.path() / "site";
    fs::create_directories(site / "sub");
    writeFile(site / "first.htm", "first");
    writeFile(site / "sub" / "last.htm", "last");

    std::vector<BSTR> failed;
    std::int32_t size = 0;
    // The missing file stands between two good ones, so the last upload shows that the loop goes
    // on after a failure. The call still returns S_OK; a caller has to look at size and failed to
    // learn that a file was left out.
    ASSERT_EQ(put("", site.string(), {"\\first.htm", "\\sub\\missing.htm", "\\sub\\last.htm"}, failed, size), S_OK);
    ASSERT_EQ(size, 1);
    ASSERT_EQ(failed.size(), 1u);
    // A file that could not be sent is reported by its full local path, scan root plus name with
    // forward slashes, and not by the name that was passed in.
    EXPECT_EQ(failed[0], (site / "sub" / "missing.htm").string());
    EXPECT_EQ(readFile(peer->root() / "first.htm"), "first");
    EXPECT_EQ(readFile(peer->root() / "sub" / "last.htm"), "last");
}

TEST_F(FTPFileOpsTest, UploadErrorsOfTheWholeCall)
{
    writeFile(local.path() / "x.htm", "x");
    std::vector<BSTR> failed;
    std::int32_t size = 0;
    std::vector<BSTR> names{"\\x.htm", "\\y.htm"};
    // PutFiles is called directly here because put would set size to the number of names. With
    // size still 0 the call is turned down as an invalid argument, and failed stays empty.
    EXPECT_EQ(ops->PutFiles(server(), kUser, kPassword, 0, "", "", local.path().string(), &size, names.data(), &failed),
              E_INVALIDARG);
    EXPECT_TRUE(failed.empty());

    // A refused login reports every name as given.
    ASSERT_EQ(put("", local.path().string(), names, failed, size, "wrong"), E_FAIL);
    EXPECT_EQ(size, 2);
    // The second name, \y.htm, has no local file, yet it is reported in the same form as the
    // first: after a refused login the names come back unchanged and in order, not as full local
    // paths.
    EXPECT_EQ(failed, names);
    EXPECT_FALSE(fs::exists(peer->root() / "x.htm"));
}

TEST_F(FTPFileOpsTest, HostileUploadNamesAreRefusedAndReported)
{
    const fs::path site = local.path() / "site";
    fs::create_directories(site / "sub");
    // This file really exists one level above the scan root. A name that climbs out with .. would
    // find something to send, so the refusal cannot be put down to a missing file.
    writeFile(local.path() / "secret.txt", "outside the site");
    writeFile(site / "ok.htm", "ok");
    fs::create_directories(peer->root() / "www");

    // Each name tries another way out of the scan root or another way to be misread. For example
    // \sub\..\..\secret.txt goes down one level and up two, which ends beside the site folder. The
    // name of 12 characters is \ok.htm (7), a NUL and .txt (4); cut at the NUL it would name a
    // file that exists. The last one mixes both kinds of slash.
    const std::vector<BSTR> hostile{"\\..\\secret.txt", "\\sub\\..\\..\\secret.txt", "\\\\etc\\passwd",
                                    "C:\\secret.txt", std::string("\\ok.htm\0.txt", 12), "\\sub/../../secret.txt"};
    std::vector<BSTR> names = hostile;
    names.push_back("\\ok.htm");
    std::vector<BSTR> failed;
    std::int32_t size = 0;
    // The one good name comes last, after six refusals, and must still be sent. Refused names
    // leave the status at S_OK and come back exactly as given, in the order of the input.
    ASSERT_EQ(put("/www", site.string(), names, failed, size), S_OK);
    EXPECT_EQ(failed, hostile);
    EXPECT_EQ(size, static_cast<std::int32_t>(hostile.size()));
    EXPECT_EQ(readFile(peer->root() / "www" / "ok.htm"), "ok");
    // Nothing landed beside or above the FTP root.
    EXPECT_FALSE(fs::exists(peer->root() / "secret.txt"));
    EXPECT_FALSE(fs::exists(peer->root() / "etc"));
    std::vector<std::string> inWww;
    for (const auto& entry : fs::recursive_directory_iterator(peer->root() / "www"))
        inWww.push_back(fs::relative(entry.path(), peer->root() / "www").string());
    // The walk covers subfolders too, so a stray folder or file anywhere below www would add an
    // entry. With one expected entry the unspecified order of the directory iterator does not
    // matter.
    EXPECT_EQ(inWww, std::vector<std::string>{"ok.htm"});
}

TEST_F(FTPFileOpsTest, TextUploadSendsEveryByteAsGiven)
{
    // UTF-8 letters, a NUL in the middle, bytes that are no UTF-8 at all.
    const std::string text = std::string("Grüße – 東京\r\n\0after the NUL\xff\xfe", 38);
    fs::create_directories(peer->root() / "notes");
    ASSERT_EQ(ops->PutBufferToFile(server(), kUser, kPassword, 0, "", text, "/notes/text.txt"), S_OK);
    EXPECT_EQ(readFile(peer->root() / "notes" / "text.txt"), text);
    // An existing file is replaced.
    ASSERT_EQ(ops->PutBufferToFile(server(), kUser, kPassword, 0, "", "short", "/notes/text.txt"), S_OK);
    // The new content is shorter than the old one, so an upload that wrote over the file without
    // cutting it would leave the tail of the first text behind these five bytes.
    EXPECT_EQ(readFile(peer->root() / "notes" / "text.txt"), "short");
    // No folder is created for it; a wrong password fails.
    EXPECT_EQ(ops->PutBufferToFile(server(), kUser, kPassword, 0, "", text, "/nofolder/text.txt"), E_FAIL);
    EXPECT_FALSE(fs::exists(peer->root() / "nofolder"));
    EXPECT_EQ(ops->PutBufferToFile(server(), kUser, "wrong", 0, "", text, "/notes/other.txt"), E_FAIL);
}

TEST_F(FTPFileOpsTest, ActiveModeTransfersWhenAskedFor)
{
    writeFile(peer->root() / "active.txt", "through an active data connection");
    // The mode is set before the first transfer. One download and one upload follow, because the
    // data connection carries bytes in opposite directions for the two.
    ASSERT_EQ(ops->SetFtpPassivity(1), S_OK);
    std::string got;
    ASSERT_EQ(get("/active.txt", got), S_OK);
    EXPECT_EQ(got, "through an active data connection");
    ASSERT_EQ(ops->PutBufferToFile(server(), kUser, kPassword, 0, "", "up", "/up.txt"), S_OK);
    EXPECT_EQ(readFile(peer->root() / "up.txt"), "up");
}

TEST_F(FTPFileOpsTest, AnUnknownServerFailsEveryOperation)
{
    const std::string nowhere = "127.0.0.1:" + std::to_string(loopback::closedPort());
    std::uint8_t* block = nullptr;
    std::int32_t size = 0;
    // With nobody listening on the port both operations fail with E_FAIL, and the block pointer
    // stays null, so the caller has nothing to free.
    EXPECT_EQ(ops->GetFile(nowhere, kUser, kPassword, 0, "", "/a", &block, &size), E_FAIL);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(ops->PutBufferToFile(nowhere, kUser, kPassword, 0, "", "x", "/a"), E_FAIL);
}

TEST_F(FTPFileOpsTest, AnEmptyUserNameLogsInAnonymouslyWithTheLocalUsersName)
{
    // getpwuid_r puts the strings of the entry into this buffer, and pw_name points into it, so
    // the buffer has to live until the name has been copied below.
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    ASSERT_EQ(getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found), 0);
    // getpwuid_r also returns 0 when there is no entry for the user; only the null pointer tells
    // that case, hence the second check.
    ASSERT_NE(found, nullptr);
    // This peer takes the login anonymous with the local user's name and an @ as password, such as
    // ann@ for a user ann. The password handed to GetFile differs from that, so the download
    // succeeds only if the component puts in its own.
    loopback::FtpPeer anonymous("anonymous", std::string(found->pw_name) + "@");
    writeFile(anonymous.root() / "pub.txt", "public");
    std::uint8_t* block = nullptr;
    std::int32_t size = 0;
    const std::string where = "127.0.0.1:" + std::to_string(anonymous.port());
    ASSERT_EQ(ops->GetFile(where, "", "ignored", 0, "", "/pub.txt", &block, &size), S_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), static_cast<std::size_t>(size)), "public");
    CoTaskMemFree(block);
}

// Through an FTP proxy the connection goes to the proxy's port 1555 and the login name
// carries the server's host; the server text's own port plays no part.
TEST_F(FTPFileOpsTest, AProxyIsReachedOnItsPortWithTheServerInTheLoginName)
{
    // Declared outside the try block so that the peer outlives it. The constructor throws when the
    // fixed port cannot be had, and the test is then skipped instead of failed.
    std::unique_ptr<loopback::FtpPeer> proxy;
    try {
        proxy = std::make_unique<loopback::FtpPeer>(std::string(kUser) + "@ftp.example.com", kPassword, 0, 1555);
    } catch (const std::exception&) {
        GTEST_SKIP() << "port 1555 is taken on this machine";
    }
    writeFile(proxy->root() / "via-proxy.txt", "proxied");
    std::uint8_t* block = nullptr;
    std::int32_t size = 0;
    // The peer knows the user only as kUser followed by @ftp.example.com. The login would be
    // refused if :2121 stayed in the name, so success shows that the port was cut off first.
    ASSERT_EQ(ops->GetFile("ftp.example.com:2121", kUser, kPassword, 0, "127.0.0.1", "/via-proxy.txt", &block, &size),
              S_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), static_cast<std::size_t>(size)), "proxied");
    CoTaskMemFree(block);
}

// The server dies while a transfer runs (the data connections are slowed down so that the
// transfer is still running when it is killed).
class FTPFileOpsServerGoneTest : public RegisteredComponent {
protected:
    void SetUp() override
    {
        // The slowed peer is put in place before the base SetUp and before the component exists,
        // so server() and the tests work with it from the start.
        peer = std::make_unique<loopback::FtpPeer>(kUser, kPassword, 64 * 1024);
        RegisteredComponent::SetUp();
        ops = Create<IFTPFileOps>(vsftpinfo::kFTPFileOpsProgId, vsftpinfo::IID_IFTPFileOps);
        ASSERT_TRUE(ops);
    }

    // The thread uses the fixture's peer through this, so the caller has to join it before the
    // fixture goes away. Destroying a std::thread that was not joined ends the whole process.
    std::thread killAfter(std::chrono::milliseconds delay)
    {
        return std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            peer->killNow();
        });
    }

    ComPtr<IFTPFileOps> ops;
};

TEST_F(FTPFileOpsServerGoneTest, APartialDownloadHandsOutNothing)
{
    writeFile(peer->root() / "big.bin", std::string(1024 * 1024, 'b'));
    std::uint8_t* block = nullptr;
    // The starting value of -1 is a marker: finding it unchanged after the call shows that a
    // failed download leaves the size alone, even though part of the file had already arrived.
    std::int32_t size = -1;
    std::thread killer = killAfter(std::chrono::milliseconds(500));
    const HRESULT result = ops->GetFile(server(), kUser, kPassword, 0, "", "/big.bin", &block, &size);
    // The join stands before the checks, so the killer thread is finished whatever they find.
    killer.join();
    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(size, -1);
}

TEST_F(FTPFileOpsServerGoneTest, APartialUploadFails)
{
    std::thread killer = killAfter(std::chrono::milliseconds(500));
    // The upload runs on this thread while the other one kills the peer after half a second. The
    // part already sent must not be taken for a finished file.
    const HRESULT result =
        ops->PutBufferToFile(server(), kUser, kPassword, 0, "", std::string(1024 * 1024, 'u'), "/big-upload.bin");
    killer.join();
    EXPECT_EQ(result, E_FAIL);
}

}  // namespace
