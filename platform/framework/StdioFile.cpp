/*
 * Puts a C stream over the descriptor that CFile::Open obtains, so reads and writes are buffered
 * while m_hFile and m_pStream refer to the same open file. The other operations first pass through
 * CheckStream, which turns a missing stream or a pending stream error into a CFileException.
 * Length queries and changes flush the stream first, because the descriptor knows nothing of bytes
 * still in its buffer.
 */
#include "StdioFile.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

CStdioFile::CStdioFile(const std::string& path, unsigned flags)
{
    CFileException error;
    if (!Open(path, flags, &error))
        throw error;
}

CStdioFile::~CStdioFile()
{
    // Closes the stream directly rather than through Close, which can throw and must not do so
    // from a destructor.
    if (m_pStream)
        std::fclose(m_pStream);
    m_pStream = nullptr;
    m_hFile = -1;
}

bool CStdioFile::Open(const std::string& path, unsigned flags, CFileException* error)
{
    if (IsOpen())
        Abort();
    if (!CFile::Open(path, flags, error))
        return false;
    // The low two bits of flags select the access. With fdopen, "wb" does not truncate; it only
    // has to suit the way the descriptor was opened.
    const char* mode = "rb";
    if ((flags & 0x3) == modeWrite)
        mode = "wb";
    else if ((flags & 0x3) == modeReadWrite)
        mode = "r+b";
    m_pStream = ::fdopen(m_hFile, mode);
    if (!m_pStream) {
        // Saved at once, since closing the descriptor may overwrite errno.
        int failure = errno;
        CFile::Abort();
        if (error)
            *error = CFileException(CFileException::OsErrorToException(failure), failure, path);
        return false;
    }
    return true;
}

void CStdioFile::CheckStream() const
{
    if (!m_pStream)
        throw CFileException(CFileException::invalidFile, -1, m_strFileName);
    if (std::ferror(m_pStream)) {
        // The error is cleared before throwing, so it is reported once and the stream can be used
        // again. EIO stands in when errno holds no cause.
        int failure = errno;
        std::clearerr(m_pStream);
        CFileException::ThrowOsError(failure ? failure : EIO, m_strFileName);
    }
}

bool CStdioFile::ReadString(std::string& line)
{
    CheckStream();
    line.clear();
    char* raw = nullptr;
    std::size_t capacity = 0;
    // Reset so that a failing getline does not report an older error.
    errno = 0;
    ssize_t got = ::getline(&raw, &capacity, m_pStream);
    // getline allocates the buffer, even on some failures; the holder frees it on each way out,
    // also when CheckStream or assign throws.
    std::unique_ptr<char, decltype(&std::free)> holder(raw, &std::free);
    if (got < 0) {
        // Tells a read error, which throws, from the end of the file, which returns false.
        CheckStream();
        return false;
    }
    // Copies by length, so NUL bytes inside a line survive. "ab\r\n" arrives as 4 bytes and leaves
    // as "ab".
    line.assign(raw, static_cast<std::size_t>(got));
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

void CStdioFile::WriteString(std::string_view text)
{
    Write(text.data(), text.size());
}

std::size_t CStdioFile::Read(void* buffer, std::size_t count)
{
    CheckStream();
    std::size_t got = std::fread(buffer, 1, count, m_pStream);
    // A short count is normal at the end of the file; only a stream error throws.
    if (got < count)
        CheckStream();
    return got;
}

void CStdioFile::Write(const void* buffer, std::size_t count)
{
    CheckStream();
    if (std::fwrite(buffer, 1, count, m_pStream) != count)
        CheckStream();
}

std::uint64_t CStdioFile::Seek(std::int64_t offset, SeekPosition from)
{
    CheckStream();
    int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    if (::fseeko(m_pStream, static_cast<off_t>(offset), whence) != 0) {
        int failure = errno;
        throw CFileException(CFileException::badSeek, failure, m_strFileName);
    }
    return GetPosition();
}

std::uint64_t CStdioFile::GetPosition() const
{
    CheckStream();
    off_t at = ::ftello(m_pStream);
    if (at < 0)
        CFileException::ThrowOsError(errno, m_strFileName);
    return static_cast<std::uint64_t>(at);
}

std::uint64_t CStdioFile::GetLength() const
{
    CheckStream();
    if (std::fflush(m_pStream) != 0)
        CFileException::ThrowOsError(errno, m_strFileName);
    struct stat info {};
    if (::fstat(::fileno(m_pStream), &info) != 0)
        CFileException::ThrowOsError(errno, m_strFileName);
    return static_cast<std::uint64_t>(info.st_size);
}

void CStdioFile::SetLength(std::uint64_t length)
{
    CheckStream();
    // Flushing first keeps buffered bytes from being written after the cut and lengthening the
    // file again.
    if (std::fflush(m_pStream) != 0 || ::ftruncate(::fileno(m_pStream), static_cast<off_t>(length)) != 0)
        CFileException::ThrowOsError(errno, m_strFileName);
}

void CStdioFile::Flush()
{
    CheckStream();
    if (std::fflush(m_pStream) != 0)
        CFileException::ThrowOsError(errno, m_strFileName);
}

void CStdioFile::Close()
{
    if (!m_pStream)
        return;
    std::FILE* stream = m_pStream;
    // Forgotten before fclose, because the stream is gone even when fclose fails and must not be
    // closed twice.
    m_pStream = nullptr;
    m_hFile = -1;
    if (std::fclose(stream) != 0)
        CFileException::ThrowOsError(errno, m_strFileName);
}

void CStdioFile::Abort()
{
    if (m_pStream)
        std::fclose(m_pStream);
    m_pStream = nullptr;
    m_hFile = -1;
}
