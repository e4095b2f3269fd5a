#pragma once

// The image size probe: reads the header of a GIF, JPEG, BMP or PNG document, byte by byte
// from its beginning, and fills the pixel size (and for JPEG and PNG some colour details)
// of a CImageData. Pixels are never decoded.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

class CImageData;

// What the probe reads: the bytes of a document held in memory, from a position that
// advances by one with every byte taken.
class ImageByteSource {
public:
    virtual ~ImageByteSource() = default;
    // True when the position has reached the end of the data.
    virtual bool at_end() const = 0;
    // The byte at the position, which then advances; only called when at_end() is false.
    virtual std::uint8_t next_byte() = 0;
};

// A byte source over a buffer that the caller keeps alive.
class ImageBufferSource final : public ImageByteSource {
public:
    explicit ImageBufferSource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    explicit ImageBufferSource(std::string_view bytes)
        : m_bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())
    {
    }

    bool at_end() const override { return m_position >= m_bytes.size(); }
    // 0 at the end, where nothing is left to read.
    std::uint8_t next_byte() override { return at_end() ? 0 : m_bytes[m_position++]; }
    std::size_t position() const { return m_position; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};

// Bound to one byte source for one probe; each operation starts at the source's current
// position (the beginning of the document) and answers 1 when it recognised the header,
// else 0. Fields read before a mismatch keep their new values; fields a format does not
// give are left as they were. A document that ends inside a header, or inside a JPEG
// segment, answers 0; nothing is read past its end.
class ImageHeaderReader {
public:
    explicit ImageHeaderReader(ImageByteSource& source) : m_source(source) {}

    // "GIF", the version, then width and height, 16 bits little-endian each.
    int read_gif_size(CImageData& data);
    // Walks the JPEG markers up to the start of the scan; every frame header on the way sets
    // the size, the colour components and the bits per sample. A document that ends between
    // two segments answers 1.
    int read_jpeg_size(CImageData& data);
    // "BM"; 16-bit sizes after a 12-byte core header, 32-bit signed sizes after any other.
    int read_bmp_size(CImageData& data);
    // The PNG signature, then an "IHDR" chunk with width, height and bit depth.
    int read_png_size(CImageData& data);

private:
    struct EndOfData {};

    // The next byte; raises EndOfData at the end of the data.
    std::uint8_t take();
    void skip(std::size_t count);
    bool takeText(std::string_view expected);
    std::uint16_t takeLittle16();
    std::uint32_t takeLittle32();
    std::uint16_t takeBig16();
    std::uint32_t takeBig32();
    // Reads a JPEG frame header; false when its length does not fit its component count.
    bool takeJpegFrame(CImageData& data);

    ImageByteSource& m_source;
};
