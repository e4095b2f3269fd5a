#pragma once

// A sequential, seekable byte stream shared between components.

#include "Unknown.h"

#include <cstdint>

enum StreamSeekOrigin : std::uint32_t { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };

struct StreamStat {
    std::uint64_t cbSize = 0;  // bytes in the stream
};

struct IStream : IUnknown {
    // Reads up to count bytes at the position; *read (optional) receives how many. Reading
    // at the end is not a failure: it reads 0 bytes.
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    // Writes at the position, growing the stream; *written (optional) receives how many.
    virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
    // Moves the position; *position (optional) receives the new one. Before the beginning
    // is E_INVALIDARG.
    virtual HRESULT Seek(std::int64_t move, StreamSeekOrigin origin, std::uint64_t* position) = 0;
    virtual HRESULT SetSize(std::uint64_t size) = 0;
    virtual HRESULT Stat(StreamStat* stat) = 0;
};
