#include "FtpClient.h"
#include "LoopbackPeers.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>

using namespace platform::inet;
namespace fs = std::filesystem;

namespace {

// One server for the suite; every test works in a folder of its own.
class FtpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<loopback::FtpPeer>("tester", "s3cret"); }
    static void TearDownTestSuite() { server.reset(); }

    // A failed assertion in here makes GoogleTest skip the test body, so the tests can rely on an
    // open session.
    void SetUp() override
    {
        ASSERT_EQ(Session::open(SessionSettings{}, session), Status::Ok);
        // Test names are unique within the suite, which keeps the files of one test out of the
        // listings of another on the shared server.
        folder = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(server->root() / folder);
    }

    // Takes the session as it is at the time of the call: a test that reopens it gets later
    // connections on the new one.
    Connection connection(const std::string& password = "s3cret", bool passive = true) const
    {
        Connection c(session, Scheme::Ftp, "127.0.0.1", server->port(), "tester", password);
        c.setPassiveMode(passive);
        return c;
    }
    fs::path local(const std::string& relative) const { return server->root() / folder / relative; }
    // An empty relative path gives the test's folder with a closing slash, which the client has to
    // accept in list() and changeFolder().
    std::string remote(const std::string& relative) const { return "/" + folder + "/" + relative; }

    static std::unique_ptr<loopback::FtpPeer> server;
    std::shared_ptr<Session> session;
    std::string folder;
    FtpClient client;
};

std::unique_ptr<loopback::FtpPeer> FtpClientTest::server;

TEST_F(FtpClientTest, LoginSucceedsOnlyWithTheRightPassword)
{
    EXPECT_EQ(client.connect(connection("wrong")), Status::LoginFailed);
    EXPECT_EQ(client.lastResponseText().substr(0, 3), "530");
    EXPECT_FALSE(client.connected());
    std::vector<FtpEntry> entries;
    // The refused login leaves no connection behind, so a command fails in the client with
    // InvalidState rather than with a server reply.
    EXPECT_EQ(client.list("/", entries), Status::InvalidState);

    ASSERT_EQ(client.connect(connection()), Status::Ok);
    EXPECT_TRUE(client.connected());
    EXPECT_EQ(client.homeFolder(), "/");
    EXPECT_EQ(client.currentFolder(), "/");
    client.disconnect();
    EXPECT_FALSE(client.connected());
    // Disconnecting twice must do no harm.
    client.disconnect();
}

TEST_F(FtpClientTest, ListingShowsFoldersFilesAndLinksWithSizesAndTimes)
{
    fs::create_directories(local("docs"));
    testsupport::writeFile(local("docs/readme.txt"), "read me");
    testsupport::writeFile(local("old.txt"), "12345");
    testsupport::writeFile(local("new file.txt"), "1234567890");
    // The target is relative to the link's own folder, and the listing has to show it as written,
    // "docs", not resolved to a full path.
    fs::create_directory_symlink("docs", local("linkdir"));
    // 2020-03-04 05:06:07 UTC: older than six months, so listed with its year only.
    const std::time_t old = 1583298367;
    // An hour ago is recent enough for the listing to give hour and minute instead of the year,
    // the other of the two date forms.
    const std::time_t recent = std::time(nullptr) - 3600;
    fs::last_write_time(local("old.txt"), fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(old)));
    fs::last_write_time(local("new file.txt"),
                        fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(recent)));

    ASSERT_EQ(client.connect(connection()), Status::Ok);
    std::vector<FtpEntry> entries;
    ASSERT_EQ(client.list(remote(""), entries), Status::Ok) << client.errorText();
    // Keyed by name, so that the checks don't depend on the order the server lists in. Looking up
    // a missing name would insert an empty entry, hence the size is asserted before the lookups.
    std::map<std::string, FtpEntry> byName;
    for (const FtpEntry& e : entries)
        byName[e.name] = e;
    ASSERT_EQ(byName.size(), 4u);
    EXPECT_EQ(byName["docs"].kind, FtpEntryKind::Folder);
    EXPECT_EQ(byName["old.txt"].kind, FtpEntryKind::File);
    EXPECT_EQ(byName["old.txt"].size, 5u);
    // 1583298367 less the 18367 seconds of 05:06:07 is 1583280000; a line with only the year
    // cannot carry the time of day.
    EXPECT_EQ(byName["old.txt"].modified, 1583280000) << "the day of the change, at midnight";
    EXPECT_EQ(byName["new file.txt"].size, 10u);
    EXPECT_EQ(byName["new file.txt"].modified, recent - recent % 60) << "to the minute";
    EXPECT_EQ(byName["linkdir"].kind, FtpEntryKind::Link);
    EXPECT_EQ(byName["linkdir"].linkTarget, "docs");

    // A link to a folder can be entered like the folder; a file cannot.
    EXPECT_TRUE(client.canEnterFolder(remote("linkdir")));
    EXPECT_FALSE(client.canEnterFolder(remote("old.txt")));
    EXPECT_FALSE(client.canEnterFolder(remote("missing")));
    ASSERT_EQ(client.changeFolder(remote("")), Status::Ok);
    ASSERT_EQ(client.changeFolder("linkdir"), Status::Ok);
    EXPECT_EQ(client.currentFolder(), remote("linkdir"));
    // An empty path lists the current folder. The vector still holds the four entries from before,
    // so a size of one also shows that list() replaces its contents.
    ASSERT_EQ(client.list("", entries), Status::Ok);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "readme.txt");
    // A refused change must leave the remembered folder as it was, or later relative paths would
    // start from a folder the server never entered.
    EXPECT_EQ(client.changeFolder("../nothing"), Status::ServerRefused);
    EXPECT_EQ(client.currentFolder(), remote("linkdir"));
}

TEST_F(FtpClientTest, UploadCreatesMissingFoldersOnlyWhenAsked)
{
    fs::create_directories(local("first"));
    ASSERT_EQ(client.connect(connection()), Status::Ok);

    // Only "first" exists. Without leave to create folders the upload fails, and it must not leave
    // "second" behind either.
    EXPECT_EQ(client.putFromMemory(remote("first/second/file.txt"), "data", false), Status::ServerRefused);
    EXPECT_EQ(client.lastResponseText().substr(0, 3), "550");
    EXPECT_FALSE(fs::exists(local("first/second")));

    ASSERT_EQ(client.putFromMemory(remote("first/second/file.txt"), "data", true), Status::Ok) << client.errorText();
    EXPECT_EQ(testsupport::readFile(local("first/second/file.txt")), "data");
    // A blank and a '#' have a meaning of their own in a URL, where an unescaped '#' would cut the
    // name short; the file must arrive under its literal name.
    ASSERT_EQ(client.putFromMemory(remote("with space/a #b.txt"), "odd name", true), Status::Ok);
    EXPECT_EQ(testsupport::readFile(local("with space/a #b.txt")), "odd name");
    // An upload without a single byte still has to create the file.
    ASSERT_EQ(client.putFromMemory(remote("empty.txt"), "", false), Status::Ok);
    EXPECT_EQ(fs::file_size(local("empty.txt")), 0u);
}

TEST_F(FtpClientTest, DownloadsToMemoryAndFile)
{
    std::string content(200000, '\0');
    // As 7 is odd, the products run through all 256 byte values before repeating. Zero bytes, CR
    // and LF are thus among them, and a transfer that ends at a zero or converts line ends would
    // change the content.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    testsupport::writeFile(local("big.bin"), content);
    ASSERT_EQ(client.connect(connection()), Status::Ok);

    std::string data;
    ASSERT_EQ(client.getToMemory(remote("big.bin"), data), Status::Ok);
    EXPECT_EQ(data, content);
    testsupport::TempDir target;
    ASSERT_EQ(client.getToFile(remote("big.bin"), target / "copy.bin"), Status::Ok);
    EXPECT_EQ(testsupport::readFile(target / "copy.bin"), content);
    // The parent folders are missing on the local side, so the fault is reported as a local one
    // although the server has the file.
    EXPECT_EQ(client.getToFile(remote("big.bin"), target / "no" / "such" / "dir"), Status::LocalFileError);

    EXPECT_EQ(client.getToMemory(remote("missing.bin"), data), Status::ServerRefused);
    EXPECT_EQ(client.lastResponseText().substr(0, 3), "550");
    // The connection is still usable after a refused command.
    ASSERT_EQ(client.putFromFile(remote("back.bin"), target / "copy.bin", false), Status::Ok);
    EXPECT_EQ(testsupport::readFile(local("back.bin")), content);
}

TEST_F(FtpClientTest, FileAndFolderOperations)
{
    testsupport::writeFile(local("a.txt"), "four");
    ASSERT_EQ(client.connect(connection()), Status::Ok);

    std::uint64_t bytes = 0;
    ASSERT_EQ(client.size(remote("a.txt"), bytes), Status::Ok);
    EXPECT_EQ(bytes, 4u);
    EXPECT_EQ(client.size(remote("missing.txt"), bytes), Status::ServerRefused);

    ASSERT_EQ(client.rename(remote("a.txt"), remote("b.txt")), Status::Ok);
    EXPECT_FALSE(fs::exists(local("a.txt")));
    EXPECT_EQ(testsupport::readFile(local("b.txt")), "four");
    // The source went away with the first rename; the refusal comes from the server.
    EXPECT_EQ(client.rename(remote("a.txt"), remote("c.txt")), Status::ServerRefused);

    ASSERT_EQ(client.remove(remote("b.txt")), Status::Ok);
    EXPECT_FALSE(fs::exists(local("b.txt")));
    EXPECT_EQ(client.remove(remote("b.txt")), Status::ServerRefused);

    ASSERT_EQ(client.makeFolder(remote("made")), Status::Ok);
    EXPECT_TRUE(fs::is_directory(local("made")));
    EXPECT_EQ(client.makeFolder(remote("made")), Status::ServerRefused);
    ASSERT_EQ(client.removeFolder(remote("made")), Status::Ok);
    EXPECT_FALSE(fs::exists(local("made")));

    // Relative paths start at the current folder.
    ASSERT_EQ(client.changeFolder(remote("")), Status::Ok);
    ASSERT_EQ(client.putFromMemory("rel.txt", "relative", false), Status::Ok);
    EXPECT_EQ(testsupport::readFile(local("rel.txt")), "relative");
}

TEST_F(FtpClientTest, PassiveAndActiveModesTransferData)
{
    // A proxy in the session serves HTTP only; FTP still reaches the server directly.
    SessionSettings proxied;
    proxied.proxy.address = "127.0.0.1:" + std::to_string(loopback::closedPort());
    // Replaces the fixture's session, which connection() then uses for both clients below.
    ASSERT_EQ(Session::open(proxied, session), Status::Ok);
    for (bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        FtpClient own;
        ASSERT_EQ(own.connect(connection("s3cret", passive)), Status::Ok);
        // A name for each mode, so that the second round cannot pass by reading the file of the
        // first.
        const std::string name = passive ? "passive.txt" : "active.txt";
        ASSERT_EQ(own.putFromMemory(remote(name), "moved by " + name, false), Status::Ok) << own.errorText();
        std::string back;
        ASSERT_EQ(own.getToMemory(remote(name), back), Status::Ok) << own.errorText();
        EXPECT_EQ(back, "moved by " + name);
        std::vector<FtpEntry> entries;
        ASSERT_EQ(own.list(remote(""), entries), Status::Ok);
        EXPECT_FALSE(entries.empty());
    }
}

TEST_F(FtpClientTest, StreamedTransfersInSmallPieces)
{
    ASSERT_EQ(client.connect(connection()), Status::Ok);
    ASSERT_EQ(client.openWrite(remote("pieces.txt"), false), Status::Ok);
    for (const char* piece : {"alpha,", "beta,", "gamma"})
        ASSERT_EQ(client.write(piece, std::strlen(piece)), Status::Ok);
    // The file is compared only after finishWrite(), which ends the upload; before it the server
    // may not have stored all pieces.
    ASSERT_EQ(client.finishWrite(), Status::Ok);
    EXPECT_EQ(testsupport::readFile(local("pieces.txt")), "alpha,beta,gamma");

    ASSERT_EQ(client.openRead(remote("pieces.txt")), Status::Ok);
    std::string text;
    // Smaller than the 16 bytes of the text, so that at least six reads are needed and the client
    // must keep its place between them.
    char buffer[3];
    std::size_t got = 0;
    // Ok with nothing received marks the end. An error ends the loop as well, but would leave the
    // text short and fail the comparison below.
    while (client.read(buffer, sizeof buffer, got) == Status::Ok && got > 0)
        text.append(buffer, got);
    EXPECT_EQ(text, "alpha,beta,gamma");
    EXPECT_EQ(client.read(buffer, sizeof buffer, got), Status::InvalidState) << "the download has ended";
    EXPECT_EQ(client.write("x", 1), Status::InvalidState);
}

TEST_F(FtpClientTest, PathsWithLineBreaksAreRefused)
{
    testsupport::writeFile(local("keep.txt"), "keep");
    ASSERT_EQ(client.connect(connection()), Status::Ok);
    // Sent as it stands in a command, this path would end the line early and make the rest a
    // command of its own, "DELE" with the path of keep.txt. The client must refuse it before
    // anything is sent, which the surviving file confirms at the end.
    const std::string injected = remote("x.txt") + "\r\nDELE " + remote("keep.txt");
    EXPECT_EQ(client.remove(injected), Status::InvalidArgument);
    EXPECT_EQ(client.rename(injected, remote("y.txt")), Status::InvalidArgument);
    EXPECT_EQ(client.makeFolder(injected), Status::InvalidArgument);
    std::string data;
    EXPECT_EQ(client.getToMemory(injected, data), Status::InvalidArgument);
    EXPECT_TRUE(fs::exists(local("keep.txt")));
}

}  // namespace
