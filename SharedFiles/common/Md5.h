#pragma once

// The MD5 message digest (RFC 1321) over bytes, texts, C files and input streams, as 16
// raw bytes or 32 lower-case hexadecimal characters.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <string>
#include <vector>

#include "TextOrResource.h"

class MD5 {
public:
    // Initial state, not finalized; add input with update and close with finalize.
    MD5();
    // Digests the text up to its terminating NUL and finalizes; a null text leaves the
    // object in its initial state, not finalized.
    explicit MD5(const char* text);
    // Digest the whole file or stream and finalize (the file is closed, the stream is not).
    explicit MD5(std::FILE* file);
    explicit MD5(std::istream& stream);

    void update(const void* input, std::size_t length);
    // Reads the file in blocks of 1024 bytes to its end, then closes it.
    void update(std::FILE* file);
    // Reads the stream in blocks of 1024 bytes until it reports its end; leaves it open.
    void update(std::istream& stream);

    // Pads the input, appends its bit count and stores the digest.
    void finalize();

    // The 16 digest bytes; empty before finalize.
    std::vector<unsigned char> raw_digest() const;
    // The digest as 32 lower-case hexadecimal digits; empty before finalize.
    std::string hex_digest() const;

    friend std::ostream& operator<<(std::ostream& stream, const MD5& digest);

private:
    void transform(const unsigned char block[64]);

    std::uint32_t m_state[4];
    std::uint32_t m_count[2];  // input bits so far, low word first
    unsigned char m_buffer[64];
    unsigned char m_digest[16];
    bool m_finalized = false;
};

// The raw digest of length bytes (NUL bytes included).
void MD5Digest(const void* data, std::size_t length, unsigned char out[16]);

// The hexadecimal digest of a text, which ends at its first NUL; empty for a null argument.
std::string MD5HexDigestOf(const TextOrResource& text);
// The hexadecimal digest of length bytes (NUL bytes included), such as a file's content.
std::string MD5HexDigestOf(const void* data, std::size_t length);
