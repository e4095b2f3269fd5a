#pragma once

// The robots.txt files of a scan read through the site manager's download thread: each
// download fills one zeroed buffer of 8193 bytes, of which the thread may fill 8192, while
// the calling thread waits. CSiteManager::cancel_scan stops a running download through the
// same thread object (CFileDownloadThread::stop_no_wait).

#include "RobotsTxtDownload.h"

#include <functional>
#include <string>
#include <vector>

class CFileDownloadThread;

class CRobotsTxtThreadSource : public IRobotsTxtSource {
public:
    // The download thread and the scan's cancel flag must outlive the source.
    CRobotsTxtThreadSource(CFileDownloadThread& download, std::function<bool()> cancelled);

    // A server text without a scheme ("www.example.com/robots.txt") is fetched over http, not
    // read as a local file. The text is what the buffer holds after the download, up to its
    // first NUL; the thread's error record is copied into error.
    void download(const std::string& url, std::size_t maxBytes, std::string& text, CError& error) override;
    bool cancelled() const override;

private:
    CFileDownloadThread& m_download;
    std::function<bool()> m_cancelled;
    std::vector<char> m_buffer;
};
