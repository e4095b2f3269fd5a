/*
 * Implements a growing byte stream over a vector with one position shared by reading and writing.
 * The position is independent of the size: Seek may put it past the end, and SetSize leaves it
 * where it was, so Read and Write each handle a position beyond the data.
 */
#include "MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

HRESULT CreateMemoryStream(IStream** stream)
{
    if (!stream)
        return E_POINTER;
    *stream = new (std::nothrow) CMemoryStream();
    return *stream ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMemoryStream::Read(void* buffer, ULONG count, ULONG* read)
{
    if (read)
        *read = 0;
    if (!buffer && count > 0)
        return E_POINTER;
    ULONG got = 0;
    // At or past the end nothing is copied and the call still succeeds. With 10 bytes, position 8
    // and count 5, got is 2.
    if (m_position < m_data.size())
        got = static_cast<ULONG>(std::min<std::uint64_t>(count, m_data.size() - m_position));
    if (got > 0)
        std::memcpy(buffer, m_data.data() + m_position, got);
    m_position += got;
    if (read)
        *read = got;
    return S_OK;
}

HRESULT CMemoryStream::Write(const void* buffer, ULONG count, ULONG* written)
{
    if (written)
        *written = 0;
    if (!buffer && count > 0)
        return E_POINTER;
    if (count == 0)
        return S_OK;
    std::uint64_t endAt = m_position + count;
    // The limit is tested before resizing; on 64-bit platforms it also keeps the size within the
    // signed range that Seek casts to.
    if (endAt > std::numeric_limits<std::size_t>::max() / 2)
        return E_OUTOFMEMORY;
    try {
        // Growing from a position past the end fills the gap with zeros: size 4, position 10 and 2
        // bytes written give size 12, with bytes 4 to 9 zero.
        if (endAt > m_data.size())
            m_data.resize(static_cast<std::size_t>(endAt));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    std::memcpy(m_data.data() + m_position, buffer, count);
    m_position = endAt;
    if (written)
        *written = count;
    return S_OK;
}

HRESULT CMemoryStream::Seek(std::int64_t move, StreamSeekOrigin origin, std::uint64_t* position)
{
    std::int64_t base;
    switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = static_cast<std::int64_t>(m_position); break;
    case STREAM_SEEK_END: base = static_cast<std::int64_t>(m_data.size()); break;
    default: return E_INVALIDARG;
    }
    // The base is not negative, so only a positive move can overflow. Every check comes before the
    // assignment, so a refused move leaves the position unchanged.
    if (move > 0 && base > std::numeric_limits<std::int64_t>::max() - move)
        return E_INVALIDARG;
    std::int64_t target = base + move;
    if (target < 0)
        return E_INVALIDARG;
    m_position = static_cast<std::uint64_t>(target);
    if (position)
        *position = m_position;
    return S_OK;
}

HRESULT CMemoryStream::SetSize(std::uint64_t size)
{
    if (size > std::numeric_limits<std::size_t>::max() / 2)
        return E_OUTOFMEMORY;
    try {
        m_data.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CMemoryStream::Stat(StreamStat* stat)
{
    if (!stat)
        return E_POINTER;
    stat->cbSize = m_data.size();
    return S_OK;
}
