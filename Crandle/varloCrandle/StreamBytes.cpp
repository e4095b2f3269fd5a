/*
 * Copies whole byte arrays out of and into streams, rewinding before the read and after the write.
 */
#include "StreamBytes.h"

#include "com/MemoryStream.h"

std::vector<std::uint8_t> BytesOfStream(IStream* stream)
{
    std::vector<std::uint8_t> bytes;
    StreamStat stat;
    if (!stream || FAILED(stream->Stat(&stat)) || FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)))
        return bytes;
    bytes.resize(stat.cbSize);
    ULONG read = 0;
    if (!bytes.empty() && FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)))
        read = 0;
    // Cut to the count really read: a short read leaves no zero padding, a failed one gives an
    // empty vector.
    bytes.resize(read);
    return bytes;
}

ComPtr<IStream> StreamOfBytes(const std::vector<std::uint8_t>& bytes)
{
    ComPtr<IStream> stream;
    if (FAILED(CreateMemoryStream(stream.ReleaseAndGetAddressOf())))
        return {};
    ULONG written = 0;
    // No bytes means no write and a valid empty stream; a partial write counts as failure.
    if (!bytes.empty() && (FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) ||
                           written != bytes.size()))
        return {};
    if (FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)))
        return {};
    return stream;
}
