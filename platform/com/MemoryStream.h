#pragma once

// A stream over a block of memory that grows as it is written.

#include "RefCounted.h"
#include "Stream.h"

#include <cstdint>
#include <vector>

class CMemoryStream : public RefCounted<IStream> {
public:
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override;
    HRESULT Write(const void* buffer, ULONG count, ULONG* written) override;
    HRESULT Seek(std::int64_t move, StreamSeekOrigin origin, std::uint64_t* position) override;
    HRESULT SetSize(std::uint64_t size) override;
    HRESULT Stat(StreamStat* stat) override;

private:
    friend HRESULT CreateMemoryStream(IStream** stream);
    CMemoryStream() = default;
    ~CMemoryStream() override = default;

    std::vector<std::uint8_t> m_data;
    std::uint64_t m_position = 0;
};

// Creates an empty memory stream; *stream receives the caller's reference.
HRESULT CreateMemoryStream(IStream** stream);
