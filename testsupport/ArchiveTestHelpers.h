#pragma once

// Archive tests in memory: what a store writes, a load from given bytes, and the pieces of
// the archive form (little-endian 32-bit numbers, short texts, schema key blocks) to write
// expected bytes with. Header-only: every test executable reaches the framework through
// the library it tests.

#include "framework/Archive.h"
#include "framework/MemFile.h"
#include "framework/Object.h"
#include "framework/SchemaKeyBlock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// The bytes that write puts through a storing archive, closed so that all of them are out.
inline Bytes Stored(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    write(ar);
    ar.Close();
    return file.Detach();
}

inline Bytes Stored(CObject& object)
{
    return Stored([&](CArchive& ar) { object.Serialize(ar); });
}

// Lets read take the bytes through a loading archive; returns how many it consumed.
inline std::uint64_t Loaded(Bytes bytes, const std::function<void(CArchive&)>& read)
{
    CMemFile file(std::move(bytes));
    CArchive ar(&file, CArchive::load);
    read(ar);
    return ar.GetPosition();
}

inline std::uint64_t Loaded(Bytes bytes, CObject& object)
{
    return Loaded(std::move(bytes), [&](CArchive& ar) { object.Serialize(ar); });
}

inline Bytes BytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The first n bytes (all of them when there are fewer).
inline Bytes Prefix(const Bytes& bytes, std::size_t n)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A 32-bit little-endian value.
inline Bytes Int32(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// A short text in the archive's form: one length byte, then the bytes.
inline Bytes Text(const std::string& text)
{
    Bytes bytes{static_cast<std::uint8_t>(text.size())};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// A schema key block: the key, a NUL byte and "X" bytes up to the width.
inline Bytes KeyBlock(const std::string& key, std::size_t width = kSiteModelKeyWidth)
{
    Bytes bytes = BytesOf(key);
    bytes.push_back(0);
    bytes.resize(width, 'X');
    return bytes;
}

}  // namespace testsupport
