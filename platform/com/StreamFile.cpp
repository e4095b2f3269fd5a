/*
 * Gives a component stream the interface of a file class: each operation is forwarded to the held
 * stream, and failed statuses become exceptions. A stream must be created or attached first, since
 * Stream, through which the operations reach it, throws invalidFile when there is none. Detach,
 * Close and Abort leave the file without a stream again.
 */
#include "StreamFile.h"

#include "MemoryStream.h"
#include "framework/MemoryException.h"

#include <algorithm>
#include <limits>

bool CStreamFile::CreateMemoryStream(CFileException* error)
{
    // The earlier stream is released first, so it is gone even when creation fails.
    Abort();
    IStream* created = nullptr;
    HRESULT status = ::CreateMemoryStream(&created);
    if (FAILED(status)) {
        if (error)
            *error = CFileException(CFileException::generic, -1, {});
        return false;
    }
    // The new stream already carries one reference for its creator; Adopt takes that over, where
    // the ordinary constructor would add a second and leak the stream.
    m_stream = ComPtr<IStream>::Adopt(created);
    return true;
}

void CStreamFile::Attach(IStream* stream)
{
    // Adds a reference, so the caller keeps its own and must still release it.
    m_stream = ComPtr<IStream>(stream);
}

ComPtr<IStream> CStreamFile::Detach()
{
    return std::exchange(m_stream, nullptr);
}

bool CStreamFile::Open(const std::string&, unsigned, CFileException* error)
{
    // A stream file is attached or created, never opened by name.
    if (error)
        *error = CFileException(CFileException::generic, -1, {});
    return false;
}

IStream& CStreamFile::Stream() const
{
    if (!m_stream)
        throw CFileException(CFileException::invalidFile);
    return *m_stream;
}

// Does not return: each path throws, so callers need no code after it.
void CStreamFile::ThrowStatus(HRESULT status) const
{
    if (status == E_OUTOFMEMORY)
        throw CMemoryException();
    throw CFileException(CFileException::generic, -1, {});
}

std::size_t CStreamFile::Read(void* buffer, std::size_t count)
{
    IStream& stream = Stream();
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // The stream counts in 32 bits while count may be wider, so the transfer goes in pieces.
        ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(count - done, std::numeric_limits<ULONG>::max()));
        ULONG got = 0;
        HRESULT status = stream.Read(out + done, chunk, &got);
        if (FAILED(status))
            ThrowStatus(status);
        done += got;
        // A short piece means the stream's end; the caller learns it from a result below count.
        if (got < chunk)
            break;
    }
    return done;
}

void CStreamFile::Write(const void* buffer, std::size_t count)
{
    IStream& stream = Stream();
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(count - done, std::numeric_limits<ULONG>::max()));
        ULONG put = 0;
        HRESULT status = stream.Write(in + done, chunk, &put);
        if (FAILED(status))
            ThrowStatus(status);
        // A short write without a failure status is reported as a full disk. Pieces written before
        // it stay in the stream.
        if (put < chunk)
            throw CFileException(CFileException::diskFull);
        done += put;
    }
}

std::uint64_t CStreamFile::Seek(std::int64_t offset, SeekPosition from)
{
    StreamSeekOrigin origin = from == begin ? STREAM_SEEK_SET : from == current ? STREAM_SEEK_CUR : STREAM_SEEK_END;
    std::uint64_t position = 0;
    if (FAILED(Stream().Seek(offset, origin, &position)))
        throw CFileException(CFileException::badSeek);
    return position;
}

std::uint64_t CStreamFile::GetPosition() const
{
    std::uint64_t position = 0;
    // A move by 0 from the current place changes nothing and reports the position.
    HRESULT status = Stream().Seek(0, STREAM_SEEK_CUR, &position);
    if (FAILED(status))
        ThrowStatus(status);
    return position;
}

std::uint64_t CStreamFile::GetLength() const
{
    StreamStat stat;
    HRESULT status = Stream().Stat(&stat);
    if (FAILED(status))
        ThrowStatus(status);
    return stat.cbSize;
}

void CStreamFile::SetLength(std::uint64_t length)
{
    HRESULT status = Stream().SetSize(length);
    if (FAILED(status))
        ThrowStatus(status);
}

void CStreamFile::Flush()
{
    // Writes go straight to the stream, so there is nothing to flush; the call only throws when no
    // stream is held.
    Stream();
}

void CStreamFile::Close()
{
    // Drops this file's reference only; the stream lives on while others hold it. A second Close
    // does nothing.
    m_stream.Reset();
}

void CStreamFile::Abort()
{
    m_stream.Reset();
}
