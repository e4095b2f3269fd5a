/*
 * Feeds or collects transfer blocks and reports running out of memory or a failed read through
 * return values, so the transfer loop needs no exception handling for them.
 */
#include "FtpTransferEnds.h"

#include <algorithm>
#include <cstring>

bool CFtpMemorySink::accept(const char* data, std::size_t count)
{
    try {
        m_bytes.append(data, count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

CFtpFileSource::CFtpFileSource(const std::string& path) : m_file(path, std::ios::binary)
{
    m_ready = static_cast<bool>(m_file);
}

std::size_t CFtpFileSource::yield(char* buffer, std::size_t capacity)
{
    if (!m_ready || m_failed)
        return 0;
    m_file.read(buffer, static_cast<std::streamsize>(capacity));
    // A short last block sets eofbit and failbit but not badbit, so its gcount bytes are still
    // returned; the next call gives 0.
    if (m_file.bad()) {
        m_failed = true;
        return 0;
    }
    return static_cast<std::size_t>(m_file.gcount());
}

std::size_t CFtpBufferSource::yield(char* buffer, std::size_t capacity)
{
    const std::size_t count = std::min(capacity, m_rest.size());
    std::memcpy(buffer, m_rest.data(), count);
    m_rest.remove_prefix(count);
    return count;
}
