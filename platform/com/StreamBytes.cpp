/*
 * Copies a byte vector into a new memory stream and a stream back into a vector, using only the
 * stream interface for the transfer.
 */
#include "StreamBytes.h"

#include "MemoryStream.h"

#include <algorithm>
#include <limits>

ComPtr<IStream> StreamFromBytes(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty() || bytes.size() > std::numeric_limits<ULONG>::max())
        return {};
    ComPtr<IStream> stream;
    if (FAILED(CreateMemoryStream(stream.ReleaseAndGetAddressOf())))
        return {};
    ULONG written = 0;
    // Writing leaves the position at the end, so it is moved back for the receiver to read from
    // the first byte.
    if (FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) || written != bytes.size() ||
        FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)))
        return {};
    return stream;
}

std::vector<std::uint8_t> BytesOfStream(IStream* stream)
{
    std::vector<std::uint8_t> bytes;
    StreamStat stat;
    if (!stream || FAILED(stream->Stat(&stat)) || FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)))
        return bytes;
    bytes.resize(static_cast<std::size_t>(stat.cbSize));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Read counts in 32 bits, so large streams are fetched in pieces of at most 1 GiB.
        const auto want = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        ULONG got = 0;
        if (FAILED(stream->Read(bytes.data() + done, want, &got)) || got == 0)
            break;
        done += got;
    }
    // If a read failed or the stream ended early, only the bytes received are returned.
    bytes.resize(done);
    return bytes;
}
