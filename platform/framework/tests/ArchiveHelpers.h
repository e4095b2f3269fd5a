/*
 * Runs a test's callback against an archive over a CMemFile, so that Stored yields the written
 * bytes and Loaded feeds given ones back; the rest builds and cuts byte strings.
 */
#pragma once

// Small helpers for archive tests: store into memory and read back from given bytes.

#include "framework/Archive.h"
#include "framework/MemFile.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline Bytes Stored(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    write(ar);
    // The archive buffers its output, so it must be closed before Detach or the last bytes would
    // be missing.
    ar.Close();
    return file.Detach();
}

inline void Loaded(Bytes bytes, const std::function<void(CArchive&)>& read)
{
    CMemFile file(std::move(bytes));
    CArchive ar(&file, CArchive::load);
    read(ar);
}

inline Bytes BytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

inline Bytes Prefix(const Bytes& bytes, std::size_t n)
{
    // A length beyond the data yields the whole of it.
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
