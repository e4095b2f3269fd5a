/*
 * Keeps the bytes in one vector that may be longer than the file: m_nFileSize tells how much of it
 * is content, m_nPosition where the next Read or Write starts. Write and SetLength lengthen the
 * vector through Grow, and Detach trims it back to the content. After Close, reading, writing,
 * seeking and sizing raise invalidFile until Attach opens the file again.
 */
#include "MemFile.h"

#include "MemoryException.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

CMemFile::CMemFile(std::size_t growBytes) : m_nGrowBytes(std::max<std::size_t>(growBytes, 1)) {}

CMemFile::CMemFile(std::vector<std::uint8_t> bytes, std::size_t growBytes) : m_nGrowBytes(1)
{
    Attach(std::move(bytes), growBytes);
}

void CMemFile::Attach(std::vector<std::uint8_t> bytes, std::size_t growBytes)
{
    m_data = std::move(bytes);
    m_nFileSize = m_data.size();
    m_nPosition = 0;
    m_nGrowBytes = std::max<std::size_t>(growBytes, 1);
    m_bOpen = true;
}

std::vector<std::uint8_t> CMemFile::Detach()
{
    std::vector<std::uint8_t> bytes = std::move(m_data);
    // Drops the spare room, so the caller gets the m_nFileSize bytes of content and not the grown
    // buffer.
    bytes.resize(m_nFileSize);
    m_data.clear();
    m_nFileSize = 0;
    m_nPosition = 0;
    return bytes;
}

bool CMemFile::Open(const std::string&, unsigned, CFileException* error)
{
    // A memory file has no name to open.
    if (error)
        *error = CFileException(CFileException::generic, -1, {});
    return false;
}

void CMemFile::RequireMemOpen() const
{
    if (!m_bOpen)
        throw CFileException(CFileException::invalidFile);
}

// Changes only the vector's length, never m_nFileSize or the position, so a failed allocation
// leaves the file as it was.
void CMemFile::Grow(std::size_t size)
{
    if (size <= m_data.size())
        return;
    // Rounds up to whole steps. With 1024-byte steps and a 4096-byte buffer, size 4100 gives 5
    // steps or 5120 bytes; doubling gives 8192, which wins.
    std::size_t steps = (size + m_nGrowBytes - 1) / m_nGrowBytes;
    std::size_t capacity = steps * m_nGrowBytes;
    try {
        // Grow at least geometrically so that many small writes stay linear.
        m_data.resize(std::max(capacity, std::min(m_data.size() * 2, std::numeric_limits<std::size_t>::max() / 2)));
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    } catch (const std::length_error&) {
        throw CMemoryException();
    }
}

std::size_t CMemFile::Read(void* buffer, std::size_t count)
{
    RequireMemOpen();
    // Seek may leave the position past the end. That reads as end of file, and the test keeps the
    // subtraction below from wrapping.
    if (m_nPosition >= m_nFileSize)
        return 0;
    std::size_t got = std::min(count, m_nFileSize - m_nPosition);
    std::memcpy(buffer, m_data.data() + m_nPosition, got);
    m_nPosition += got;
    return got;
}

void CMemFile::Write(const void* buffer, std::size_t count)
{
    RequireMemOpen();
    // An empty write after a seek past the end must not lengthen the file.
    if (count == 0)
        return;
    if (count > std::numeric_limits<std::size_t>::max() - m_nPosition)
        throw CMemoryException();
    std::size_t endAt = m_nPosition + count;
    Grow(endAt);
    // A gap between the old end and m_nPosition reads as zeros, since the bytes past the content
    // are kept zero.
    std::memcpy(m_data.data() + m_nPosition, buffer, count);
    m_nPosition = endAt;
    m_nFileSize = std::max(m_nFileSize, endAt);
}

std::uint64_t CMemFile::Seek(std::int64_t offset, SeekPosition from)
{
    RequireMemOpen();
    std::int64_t base = from == begin ? 0 : from == current ? static_cast<std::int64_t>(m_nPosition)
                                                            : static_cast<std::int64_t>(m_nFileSize);
    if (offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset)
        throw CFileException(CFileException::badSeek);
    std::int64_t target = base + offset;
    // Only positions before the beginning are refused; one past the end becomes a gap if a write
    // follows.
    if (target < 0)
        throw CFileException(CFileException::badSeek);
    m_nPosition = static_cast<std::size_t>(target);
    return m_nPosition;
}

std::uint64_t CMemFile::GetPosition() const
{
    RequireMemOpen();
    return m_nPosition;
}

std::uint64_t CMemFile::GetLength() const
{
    RequireMemOpen();
    return m_nFileSize;
}

void CMemFile::SetLength(std::uint64_t length)
{
    RequireMemOpen();
    if (length > std::numeric_limits<std::size_t>::max())
        throw CMemoryException();
    auto size = static_cast<std::size_t>(length);
    // When shrinking, the cut-off bytes stay in the vector and are zeroed, or a later extension
    // would bring the old content back.
    if (size > m_data.size())
        Grow(size);
    else if (size < m_nFileSize)
        std::fill(m_data.begin() + static_cast<std::ptrdiff_t>(size), m_data.begin() + static_cast<std::ptrdiff_t>(m_nFileSize), 0);
    m_nFileSize = size;
    m_nPosition = std::min(m_nPosition, m_nFileSize);
}

void CMemFile::Flush()
{
    RequireMemOpen();
}

void CMemFile::Close()
{
    m_data.clear();
    m_data.shrink_to_fit();
    m_nFileSize = 0;
    m_nPosition = 0;
    m_bOpen = false;
}

void CMemFile::Abort()
{
    Close();
}
