/*
 * Runs the FTP client against a loopback server whose root is a local folder, so results can be
 * checked directly on disk. The interrupted transfers use a sink and a source that kill the server
 * from inside the transfer's own callbacks, which makes the moment of the break repeatable.
 * Further tests cover splitting a server text into host and port, creating remote folders level by
 * level, and telling local folders from files.
 */
#include "FtpHostPort.h"
#include "FtpWininet.h"
#include "LoopbackPeers.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;
using platform::inet::Status;
using testsupport::readFile;
using testsupport::writeFile;

constexpr const char* kUser = "client";
constexpr const char* kPassword = "cl1ent";

TEST(FtpHostPort, ServerTextsSplitAtTheirLastColon)
{
    struct Case {
        std::string server;
        std::string host;
        std::uint16_t port;
    };
    // A port that cannot be used gives 0, but the host is still cut at the colon: 99999 is above
    // the 16-bit limit of 65535, and "21x" is not a number.
    const Case cases[] = {
        {"ftp.example.com", "ftp.example.com", 0},       {"ftp.example.com:2121", "ftp.example.com", 2121},
        {"ftp.example.com:", "ftp.example.com", 0},      {"ftp.example.com:99999", "ftp.example.com", 0},
        {"ftp.example.com:21x", "ftp.example.com", 0},   {"", "", 0},
    };
    for (const Case& c : cases) {
        std::string host;
        // Starts at 1 so that an expected 0 proves the function wrote the port.
        std::uint16_t port = 1;
        SplitHostPort(c.server, host, port);
        EXPECT_EQ(host, c.host) << c.server;
        EXPECT_EQ(port, c.port) << c.server;
    }
}

// A sink (or source) that runs an action once, after the first block went through.
class ActingSink : public CFtpSink {
public:
    explicit ActingSink(std::function<void()> action) : m_action(std::move(action)) {}
    bool accept(const char*, std::size_t count) override
    {
        received += count;
        // The exchange empties m_action before the call, so the action runs once however many
        // blocks follow.
        if (m_action)
            std::exchange(m_action, nullptr)();
        return true;
    }
    std::size_t received = 0;

private:
    std::function<void()> m_action;
};

class ActingSource : public CFtpBufferSource {
public:
    ActingSource(std::string_view bytes, std::function<void()> action) : CFtpBufferSource(bytes), m_action(std::move(action)) {}
    std::size_t yield(char* buffer, std::size_t capacity) override
    {
        // True on the second call only: the first block has been handed over by then, so the
        // action strikes in the middle of the upload.
        if (m_yielded++ == 1 && m_action)
            std::exchange(m_action, nullptr)();
        return CFtpBufferSource::yield(buffer, capacity);
    }

private:
    int m_yielded = 0;
    std::function<void()> m_action;
};

class FtpWininetTest : public ::testing::Test {
protected:
    std::string server() const { return "127.0.0.1:" + std::to_string(peer->port()); }

    // Members are destroyed in reverse order: the client goes first, then the server, then the
    // environment.
    testsupport::IsolatedEnvironment env;
    std::unique_ptr<loopback::FtpPeer> peer = std::make_unique<loopback::FtpPeer>(kUser, kPassword, 64 * 1024);
    CFtpWininet client;
};

// The server is killed after the first block arrived: the get fails, however much came.
TEST_F(FtpWininetTest, AServerGoneDuringADownloadFailsTheGet)
{
    // One MiB is far more than the first block, so the kill leaves part of the file unsent and the
    // sink's count must stay between 0 and the full size.
    writeFile(peer->root() / "big.bin", std::string(1024 * 1024, 'g'));
    ASSERT_TRUE(client.connect(server(), kUser, kPassword));
    ActingSink sink([this] { peer->killNow(); });
    std::uint64_t total = 0;
    EXPECT_FALSE(client.get("/big.bin", sink, total));
    EXPECT_GT(sink.received, 0u);
    EXPECT_LT(sink.received, 1024u * 1024u);
    EXPECT_NE(client.last_status(), Status::Ok);
}

TEST_F(FtpWininetTest, AServerGoneDuringAnUploadFailsThePut)
{
    ASSERT_TRUE(client.connect(server(), kUser, kPassword));
    const std::string bytes(1024 * 1024, 'p');
    ActingSource source(bytes, [this] { peer->killNow(); });
    EXPECT_FALSE(client.put("/big.bin", source));
    EXPECT_NE(client.last_status(), Status::Ok);
}

TEST_F(FtpWininetTest, MissingRemoteFoldersAreCreatedOutermostFirst)
{
    ASSERT_TRUE(client.connect(server(), kUser, kPassword));
    // Only "a" exists beforehand, so the call for "/a/b/c" has to accept the existing level and
    // create "b" before "c".
    fs::create_directories(peer->root() / "a");
    EXPECT_TRUE(client.remote_path_exists("/a"));
    EXPECT_FALSE(client.remote_path_exists("/a/b"));
    ASSERT_TRUE(client.ensure_remote_folder("/a/b/c"));
    EXPECT_TRUE(fs::is_directory(peer->root() / "a" / "b" / "c"));
    ASSERT_TRUE(client.ensure_remote_folder("./rel/x/"));  // below the login folder
    EXPECT_TRUE(fs::is_directory(peer->root() / "rel" / "x"));
    // A file where a folder should be stops the creation.
    writeFile(peer->root() / "file", "f");
    EXPECT_FALSE(client.create_remote_folders("/file/sub", 0));
    // A second argument of -1 is expected to succeed, in contrast to the 0 above.
    EXPECT_TRUE(client.create_remote_folders("/ignored", -1));

    CFtpBufferSource source("x");
    ASSERT_TRUE(client.put("/a/b/c/x.txt", source));
    EXPECT_EQ(readFile(peer->root() / "a" / "b" / "c" / "x.txt"), "x");
}

TEST(FtpWininet, LocalFoldersAreToldFromFiles)
{
    testsupport::TempDir local;
    writeFile(local.path() / "f.txt", "f");
    EXPECT_TRUE(CFtpWininet::is_local_folder(local.path().string()));
    EXPECT_FALSE(CFtpWininet::is_local_folder((local.path() / "f.txt").string()));
    EXPECT_FALSE(CFtpWininet::is_local_folder((local.path() / "missing").string()));
    EXPECT_FALSE(CFtpWininet::is_local_folder(""));
}

}  // namespace
