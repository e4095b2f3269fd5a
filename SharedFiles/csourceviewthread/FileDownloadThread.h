#pragma once

// Fetches one document (an HTTP or HTTPS URL, an FTP URL or a local path) into a buffer of
// its owner on a thread of its own, so that the owner can wait for it and another thread can
// stop it. The object is the error record of its last download: read it, and the buffer,
// once the download has finished. A stop is cooperative: it makes the reader's pending
// network wait end at once, and the thread then ends by itself.

#include "Error.h"

#include "ipc/Event.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CVFile;

class CFileDownloadThread : public CError {
public:
    enum State : int { kIdle = 0, kRunning = 1, kStopping = 4, kDone = 5 };

    CFileDownloadThread();
    // A running download is stopped and waited for.
    ~CFileDownloadThread() override;
    CFileDownloadThread(const CFileDownloadThread&) = delete;
    CFileDownloadThread& operator=(const CFileDownloadThread&) = delete;

    // The document to fetch. For an HTTP URL the element kind adds its Notes/Domino suffix
    // (CElement::append_notes_view_suffix with the scan's Lotus flags); kind 1, a page, has
    // none.
    void set_url(const std::string& url, int elementKind, std::int32_t lotusFlags = 0);
    // The owner's buffer: it holds size + 1 bytes, the text being terminated after the last
    // byte read. Without a buffer up to 524288 bytes are read and dropped.
    void set_target_buffer(char* buffer, std::size_t size);
    // Starts a download when none runs (state 0 or 5); otherwise does nothing.
    void start();
    // Asks a running download to stop without waiting for it.
    void stop_no_wait();
    // Waits for the end of the download started last; returns at once when none was.
    void wait_for_thread_to_finish();
    void stop();
    int state_of() const;
    // The URL finally fetched after redirects (HTTP only).
    std::string final_url() const;

private:
    void DownloadThread();
    void Download(CVFile& reader);

    std::unique_ptr<CVFile> reader;  // exists while the thread runs
    std::atomic<int> state{kIdle};
    std::string url;
    mutable std::mutex lock;  // guards state and reader
    platform::ipc::Event finished{platform::ipc::EventReset::Manual, false};
    char* buffer = nullptr;
    std::size_t bufferSize = 0;
    std::string finalUrl;
    std::thread thread;
};
