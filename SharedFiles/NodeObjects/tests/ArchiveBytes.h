#pragma once

// Hand-built archive data for golden-layout tests, and storing and loading objects through
// an archive over memory.

#include "framework/Object.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace records_test {

using Bytes = std::vector<std::uint8_t>;

// Appends the framework's primitives, little-endian, as the layouts describe them.
class ByteBuilder {
public:
    ByteBuilder& i32(std::int32_t value);
    ByteBuilder& u16(std::uint16_t value);
    ByteBuilder& u32(std::uint32_t value);
    // A text with its length prefix.
    ByteBuilder& text(std::string_view value);
    // A collection count: 16 bits, or 0xFFFF and 32 bits.
    ByteBuilder& count(std::uint32_t value);
    // A framework string list: the count and each text.
    ByteBuilder& list(const std::vector<std::string>& texts);
    ByteBuilder& raw(std::string_view bytes);
    ByteBuilder& raw(const Bytes& bytes);

    const Bytes& bytes() const { return m_bytes; }
    operator const Bytes&() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// What storing the object writes.
Bytes storeObject(CObject& object);
// Loads the object from the bytes; returns how many bytes were left unread.
std::uint64_t loadObject(const Bytes& bytes, CObject& object);

// Sets the process-wide site-map file version for the lifetime of the object.
class ScopedFileVersion {
public:
    explicit ScopedFileVersion(int version);
    ~ScopedFileVersion();
    ScopedFileVersion(const ScopedFileVersion&) = delete;
    ScopedFileVersion& operator=(const ScopedFileVersion&) = delete;

private:
    int m_previous;
};

}  // namespace records_test
