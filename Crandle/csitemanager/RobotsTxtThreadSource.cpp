/*
 * Makes the download thread look synchronous to the robots.txt reader: each call clears the
 * buffer, runs the thread to its end and only then takes the text and the error.
 */
#include "RobotsTxtThreadSource.h"

#include "ElementKinds.h"
#include "Error.h"
#include "FileDownloadThread.h"

#include <algorithm>
#include <cstring>

CRobotsTxtThreadSource::CRobotsTxtThreadSource(CFileDownloadThread& download, std::function<bool()> cancelled)
    : m_download(download), m_cancelled(std::move(cancelled)), m_buffer(kRobotsTxtMaxBytes + 1, '\0')
{
}

void CRobotsTxtThreadSource::download(const std::string& url, std::size_t maxBytes, std::string& text, CError& error)
{
    // Clearing first keeps the tail of a longer earlier file out of a shorter one. The last byte
    // is never offered to the thread, so the text stays NUL-terminated.
    std::fill(m_buffer.begin(), m_buffer.end(), '\0');
    const std::string address = url.find("://") == std::string::npos ? "http://" + url : url;
    m_download.set_url(address, kElementHtml, 0);
    m_download.set_target_buffer(m_buffer.data(), std::min(maxBytes, kRobotsTxtMaxBytes));
    m_download.start();
    m_download.wait_for_thread_to_finish();
    error = static_cast<const CError&>(m_download);
    text.assign(m_buffer.data(), ::strnlen(m_buffer.data(), m_buffer.size()));
}

bool CRobotsTxtThreadSource::cancelled() const
{
    return m_cancelled && m_cancelled();
}
