/*
 * Drives CFileDownloadThread against a loopback HTTP server and temporary files. The fixture
 * serves a robots.txt and a redirect to it, and each test builds its own download object, starts
 * it and checks the state, error record, buffer or hit counts afterwards. The stop tests first
 * wait until the server has seen the request, so that they act on a download that is really in
 * progress.
 */
#include "FileDownloadThread.h"
#include "LoopbackPeers.h"
#include "TestEnvironment.h"
#include "VFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A robots.txt larger than the site manager's buffer, and a document whose body never comes.
loopback::HttpPeer::Routes robotsRoutes()
{
    return [](httplib::Server& s, loopback::HttpPeer& peer) {
        s.Get("/robots.txt", [&peer](const httplib::Request& req, httplib::Response& res) {
            peer.record(req);
            std::string text;
            // Lines grow from 21 to 23 bytes with the number: 10 of 21, 90 of 22 and 340 of 23
            // make 10010 bytes, more than the 8192 that the first test reads.
            for (int i = 0; text.size() < 10000; ++i)
                text += "Disallow: /private" + std::to_string(i) + "/\n";
            res.set_content(text, "text/plain");
        });
        s.Get("/robots-moved.txt", [&peer](const httplib::Request& req, httplib::Response& res) {
            peer.record(req);
            res.status = 301;
            res.set_header("Location", "/robots.txt");
        });
    };
}

class FileDownloadThreadTest : public ::testing::Test {
protected:
    FileDownloadThreadTest() : site(robotsRoutes()) {}
    // The body runs before the members are destroyed, so the shutdown happens while the server and
    // the environment still exist.
    ~FileDownloadThreadTest() override { CVFile::shut_down(); }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(site.port()) + path; }

    // Returns once the server has recorded a request for the path, so the path must be one whose
    // handler records its hits.
    void waitForHit(const std::string& path) const
    {
        while (site.hits(path) == 0)
            std::this_thread::yield();
    }

    testsupport::IsolatedEnvironment environment;
    loopback::HttpPeer site;
};

TEST_F(FileDownloadThreadTest, RobotsFileFillsTheOwnersBufferAndIsTerminated)
{
    // One byte more than the size passed on, for the terminator. The 'x' filling proves that the
    // download wrote the zero at index 8192, which a zeroed buffer would show anyway.
    std::vector<char> buffer(8193, 'x');
    CFileDownloadThread download;
    download.set_url(url("/robots-moved.txt"), 1);
    download.set_target_buffer(buffer.data(), 8192);
    download.start();
    download.wait_for_thread_to_finish();
    EXPECT_EQ(download.state_of(), CFileDownloadThread::kDone);
    ASSERT_TRUE(download.is_ok()) << download.name_of();
    EXPECT_EQ(download.final_url(), url("/robots.txt"));
    // A length of 8192 also shows that no zero byte comes before the terminator.
    EXPECT_EQ(std::string(buffer.data()).size(), 8192u);
    EXPECT_EQ(std::string(buffer.data(), 30).rfind("Disallow: /private0/\n", 0), 0u);
    EXPECT_EQ(buffer[8192], '\0');

    // After the end a stop changes nothing, and the object can start again.
    download.stop_no_wait();
    EXPECT_EQ(download.state_of(), CFileDownloadThread::kDone);
    download.start();
    download.wait_for_thread_to_finish();
    EXPECT_TRUE(download.is_ok());
    // Each start goes through the redirect again, so two hits show that the second start really
    // fetched the document.
    EXPECT_EQ(site.hits("/robots.txt"), 2u);
}

TEST_F(FileDownloadThreadTest, LocalFileAndFailuresLandInTheRecord)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "robots.txt", "User-agent: *\n");
    const struct {
        const char* name;
        std::string url;
        int code;
        std::string text;
    } cases[] = {
        {"local file", (dir / "robots.txt").string(), CError::NO_ERROR_CODE, "User-agent: *\n"},
        {"missing local file", (dir / "none.txt").string(), CError::FILE_NOT_FOUND, ""},
        {"missing web document", url("/status/404"), CError::SERVER_FILE_NOT_FOUND_ERROR, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds 64 bytes and the terminator. The zeros make a failed download, which leaves the
        // buffer alone, compare equal to the empty text.
        char buffer[65] = {};
        CFileDownloadThread download;
        download.set_url(c.url, 1);
        download.set_target_buffer(buffer, 64);
        download.start();
        download.wait_for_thread_to_finish();
        EXPECT_EQ(download.code_of(), c.code) << download.name_of();
        EXPECT_EQ(std::string(buffer), c.text);
    }
}

TEST_F(FileDownloadThreadTest, StartWhileRunningDoesNothingAndStopEndsTheWait)
{
    CFileDownloadThread download;
    download.set_url(url("/stall"), 1);
    download.start();
    // Without this wait the stop could come before the request was sent, and the count of one hit
    // below would fail.
    waitForHit("/stall");
    download.start();
    EXPECT_EQ(download.state_of(), CFileDownloadThread::kRunning);
    download.stop();
    EXPECT_EQ(download.state_of(), CFileDownloadThread::kDone);
    EXPECT_EQ(download.code_of(), CError::REMOTE_CONNECTION_CANCELLED) << download.name_of();
    // A single hit shows that the second start launched no other request.
    EXPECT_EQ(site.hits("/stall"), 1u);
}

TEST_F(FileDownloadThreadTest, DestroyingARunningDownloadStopsIt)
{
    auto download = std::make_unique<CFileDownloadThread>();
    download->set_url(url("/stall"), 1);
    download->start();
    // Makes sure that the reset meets a request in flight, so the destructor has to stop the
    // worker and join it.
    waitForHit("/stall");
    download.reset();  // returns once the thread has ended
    SUCCEED();
}

TEST_F(FileDownloadThreadTest, StopBeforeAnyStartDoesNotWaitAndLeavesItStartable)
{
    CFileDownloadThread download;
    // On an idle object the stop must leave kIdle in place: start accepts just kIdle and kDone, so
    // a change to kStopping would block the start below.
    download.stop();
    EXPECT_EQ(download.state_of(), CFileDownloadThread::kIdle);
    download.set_url(url("/robots.txt"), 1);
    download.start();
    download.wait_for_thread_to_finish();
    EXPECT_TRUE(download.is_ok()) << download.name_of();
}

}  // namespace
