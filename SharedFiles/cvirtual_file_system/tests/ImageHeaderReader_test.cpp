/*
 * Builds GIF, BMP, PNG and JPEG headers byte by byte and checks what ImageHeaderReader stores and
 * returns for them. Table rows pair such bytes with an expected result and expected fields;
 * expectProbe fills the fields with a marker value, runs the matching read method and compares
 * them all. The source used for the tables reports reads past its end, so truncated input tests
 * bounds as well as answers. The last test covers the real buffer source instead.
 */
#include <gtest/gtest.h>

#include "ImageData.h"
#include "ImageHeaderReader.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// The low byte comes first: 300 is 0x012C and becomes 2C 01. Bits above the lowest 16 are dropped.
Bytes le16(unsigned v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

// Negative sizes arrive here as unsigned values, so -48 is 0xFFFFFFD0 and becomes D0 FF FF FF.
Bytes le32(std::uint32_t v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// JPEG and PNG put the high byte first: 480 is 0x01E0 and becomes 01 E0.
Bytes be16(unsigned v)
{
    return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

Bytes be32(std::uint32_t v)
{
    return be16(v >> 16) + be16(v & 0xFFFF);
}

// The length must not exceed the input if a truncation is meant, because resize would pad with
// zero bytes.
Bytes cut(Bytes bytes, std::size_t length)
{
    bytes.resize(length);
    return bytes;
}

// --- GIF, BMP and PNG headers -------------------------------------------------------------

Bytes gif(unsigned width, unsigned height)
{
    // The width takes bytes 6 and 7 and the height bytes 8 and 9, so a cut to 9 bytes leaves half
    // a height.
    return text("GIF89a") + le16(width) + le16(height) + Bytes{0xF7, 0, 0};
}

// A BMP with an information header of headerSize bytes (40 or 12) and its sizes.
Bytes bmp(std::uint8_t headerSize, std::int32_t width, std::int32_t height)
{
    // The 12-byte header stores 16-bit sizes and the others 32-bit ones. They start at byte 18,
    // after the header size at bytes 14 to 17; with 32-bit sizes the height begins at byte 22,
    // which is why cuts to 16 and 24 bytes end inside those two fields.
    Bytes sizes = headerSize == 12 ? le16(static_cast<unsigned>(width)) + le16(static_cast<unsigned>(height))
                                   : le32(static_cast<std::uint32_t>(width)) + le32(static_cast<std::uint32_t>(height));
    return text("BM") + le32(1000) + le32(0) + le32(54) + le32(headerSize) + sizes + le16(1) + le16(24);
}

const Bytes kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

Bytes png(std::uint32_t chunkLength, const std::string& chunkType, std::uint32_t width, std::uint32_t height,
          std::uint8_t bitDepth)
{
    // The result is 33 bytes long, with the bit depth at byte 24. The last four bytes fill the
    // place of the chunk's checksum without being calculated from the chunk.
    return kPngSignature + be32(chunkLength) + text(chunkType) + be32(width) + be32(height) +
           Bytes{bitDepth, 2, 0, 0, 0} + be32(0x12345678);
}

// --- JPEG markers and segments ------------------------------------------------------------

const Bytes kSoi = {0xFF, 0xD8};
const Bytes kEoi = {0xFF, 0xD9};

// A marker with a segment whose length field is given as is.
Bytes segmentWithLength(std::uint8_t code, unsigned length, const Bytes& payload)
{
    return Bytes{0xFF, code} + be16(length) + payload;
}

Bytes segment(std::uint8_t code, const Bytes& payload)
{
    // A JPEG segment length counts its own two bytes but not the marker, so a payload of 65 bytes
    // gets a length of 67.
    return segmentWithLength(code, static_cast<unsigned>(payload.size() + 2), payload);
}

// The payload is 14 bytes, which makes 18 with marker and length; the truncation offsets below
// take this size from the constant.
const Bytes kApp0 = segment(0xE0, text("JFIF") + Bytes{0, 1, 1, 0} + be16(72) + be16(72) + Bytes{0, 0});
const Bytes kDqt = segment(0xDB, Bytes(65, 1));
const Bytes kDht = segment(0xC4, Bytes(30, 2));
// Start of scan: one component, then entropy-coded bytes the probe never reaches.
const Bytes kSos = segment(0xDA, Bytes{1, 1, 0, 0, 0x3F, 0}) + Bytes{0x12, 0x34, 0xFF, 0xC0, 0x00};

// A frame header whose length field says length (by rights components * 3 + 8).
Bytes frameWithLength(std::uint8_t code, unsigned length, std::uint8_t precision, unsigned height,
                      unsigned width, std::uint8_t components)
{
    // The parameters and the bytes both put height before width, the reverse of the expectation
    // helpers. Three components give a correct length of 3 * 3 + 8 = 17. The component table
    // follows the real count even when the length field disagrees.
    Bytes bytes = Bytes{0xFF, code} + be16(length) + Bytes{precision} + be16(height) + be16(width) + Bytes{components};
    // The counter is wider than the component count, so the loop also ends for 255 components.
    for (unsigned c = 1; c <= components; ++c)
        bytes = bytes + Bytes{static_cast<std::uint8_t>(c), 0x11, 0};
    return bytes;
}

Bytes frame(std::uint8_t code, std::uint8_t precision, unsigned height, unsigned width, std::uint8_t components)
{
    return frameWithLength(code, components * 3u + 8u, precision, height, width, components);
}

const Bytes kSof0 = frame(0xC0, 8, 480, 640, 3);

// --- probing ------------------------------------------------------------------------------

// A source that fails the test when asked for a byte past the end of its data.
class StrictSource final : public ImageByteSource {
public:
    // Only a reference is kept, so the bytes must outlive the source.
    explicit StrictSource(const Bytes& bytes) : m_bytes(bytes) {}
    bool at_end() const override { return m_position >= m_bytes.size(); }
    std::uint8_t next_byte() override
    {
        if (at_end()) {
            // This records a failure without ending the test, and the zero returned after it lets
            // the reader carry on to its own result.
            ADD_FAILURE() << "read past the end of " << m_bytes.size() << " bytes";
            return 0;
        }
        return m_bytes[m_position++];
    }

private:
    const Bytes& m_bytes;
    std::size_t m_position = 0;
};

enum class Kind { Gif, Jpeg, Bmp, Png };

// It must be a value that no case stores, so that a field left alone can be told from one set to
// 0.
constexpr int kUnchanged = -7;  // every field starts with it

// An empty initializer therefore expects that the reader wrote nothing at all.
struct Fields {
    int width = kUnchanged;
    int height = kUnchanged;
    int components = kUnchanged;
    int precision = kUnchanged;
    int bitDepth = kUnchanged;
};

struct ProbeCase {
    const char* name;
    Kind kind;
    Bytes bytes;
    // The expected return value is 1 for an accepted header and 0 for a rejected one. Fields are
    // compared in both cases, since a rejected header may already have stored some of them.
    int result;
    Fields fields;
};

int probe(Kind kind, const Bytes& bytes, CImageData& data)
{
    StrictSource source(bytes);
    ImageHeaderReader reader(source);
    switch (kind) {
    case Kind::Gif:
        return reader.read_gif_size(data);
    case Kind::Jpeg:
        return reader.read_jpeg_size(data);
    case Kind::Bmp:
        return reader.read_bmp_size(data);
    case Kind::Png:
        return reader.read_png_size(data);
    }
    // No case expects -1, so a kind missing from the switch would fail its test.
    return -1;
}

void expectProbe(const ProbeCase& c)
{
    SCOPED_TRACE(c.name);
    CImageData data;
    // The marker is set on each run, so values from one case cannot satisfy the next.
    data.m_nWidth = data.m_nHeight = data.m_nComponents = data.m_nPrecision = data.m_nBitDepth = kUnchanged;
    EXPECT_EQ(probe(c.kind, c.bytes, data), c.result);
    EXPECT_EQ(data.m_nWidth, c.fields.width);
    EXPECT_EQ(data.m_nHeight, c.fields.height);
    EXPECT_EQ(data.m_nComponents, c.fields.components);
    EXPECT_EQ(data.m_nPrecision, c.fields.precision);
    EXPECT_EQ(data.m_nBitDepth, c.fields.bitDepth);
}

Fields size(int width, int height)
{
    Fields f;
    f.width = width;
    f.height = height;
    return f;
}

// Width comes first here, unlike in frame, so frame(0xC2, 8, 1200, 1600, 3) is expected as
// jpegFields(1600, 1200, 3, 8).
Fields jpegFields(int width, int height, int components, int precision)
{
    Fields f = size(width, height);
    f.components = components;
    f.precision = precision;
    return f;
}

Fields pngFields(int width, int height, int bitDepth)
{
    Fields f = size(width, height);
    f.bitDepth = bitDepth;
    return f;
}

}  // namespace

TEST(ImageHeaderReader, GifBmpAndPngHeaders)
{
    // The rows also fix when values are stored: a GIF cut inside its height keeps the width
    // already read, while a PNG with a wrong chunk type or length stores nothing. Sizes such as
    // 0x0102 and 0x0304 have different bytes, so a swapped byte order cannot pass, and the
    // negative BMP height must keep its sign.
    const ProbeCase cases[] = {
        {"gif 300 x 200", Kind::Gif, gif(300, 200), 1, size(300, 200)},
        {"gif 87a, largest size", Kind::Gif, text("GIF87a") + le16(0xFFFF) + le16(1), 1, size(0xFFFF, 1)},
        {"not a gif", Kind::Gif, text("GIX89a") + le16(300) + le16(200), 0, {}},
        {"gif ends in the height", Kind::Gif, cut(gif(300, 200), 9), 0, size(300, kUnchanged)},
        {"gif ends in the signature", Kind::Gif, text("GI"), 0, {}},
        {"gif, no data", Kind::Gif, {}, 0, {}},

        {"bmp, 40-byte header", Kind::Bmp, bmp(40, 640, 480), 1, size(640, 480)},
        {"bmp, negative height kept", Kind::Bmp, bmp(40, 64, -48), 1, size(64, -48)},
        {"bmp, 12-byte core header", Kind::Bmp, bmp(12, 0x0102, 0x0304), 1, size(0x0102, 0x0304)},
        {"bmp, 124-byte header", Kind::Bmp, bmp(124, 70000, 3), 1, size(70000, 3)},
        {"not a bmp", Kind::Bmp, text("BA") + cut(bmp(40, 1, 1), 24), 0, {}},
        {"bmp ends in the header size", Kind::Bmp, cut(bmp(40, 640, 480), 16), 0, {}},
        {"bmp ends in the height", Kind::Bmp, cut(bmp(40, 640, 480), 24), 0, size(640, kUnchanged)},
        {"bmp, no data", Kind::Bmp, {}, 0, {}},

        {"png", Kind::Png, png(13, "IHDR", 1024, 768, 8), 1, pngFields(1024, 768, 8)},
        {"png, 16-bit samples", Kind::Png, png(13, "IHDR", 1, 2, 16), 1, pngFields(1, 2, 16)},
        {"png, first chunk not IHDR", Kind::Png, png(13, "gAMA", 1, 2, 8), 0, {}},
        {"png, chunk length 8", Kind::Png, png(8, "IHDR", 1, 2, 8), 0, {}},
        {"png, chunk length 0", Kind::Png, png(0, "IHDR", 1, 2, 8), 0, {}},
        {"png, bad signature", Kind::Png, Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0B} + cut(png(13, "IHDR", 1, 2, 8), 33), 0, {}},
        {"png ends in the signature", Kind::Png, cut(kPngSignature, 5), 0, {}},
        {"png ends in the chunk type", Kind::Png, cut(png(13, "IHDR", 1, 2, 8), 14), 0, {}},
        {"png ends before the bit depth", Kind::Png, cut(png(13, "IHDR", 5, 6, 8), 24), 0, size(5, 6)},
        {"png, no data", Kind::Png, {}, 0, {}},
    };
    for (const ProbeCase& c : cases)
        expectProbe(c);
}

TEST(ImageHeaderReader, JpegFrameHeaders)
{
    // A JPEG without a frame header still answers 1, with its fields untouched, so the result
    // alone does not prove that a size was found. The last frame before the scan wins. A length
    // that disagrees with the component count answers 0, but only after the size has been stored:
    // with three components 17 passes and 16 fails.
    const ProbeCase cases[] = {
        {"baseline, several segments", Kind::Jpeg, kSoi + kApp0 + kDqt + kSof0 + kDht + kSos + kEoi, 1,
         jpegFields(640, 480, 3, 8)},
        {"progressive", Kind::Jpeg, kSoi + kApp0 + frame(0xC2, 8, 1200, 1600, 3) + kDht + kSos, 1,
         jpegFields(1600, 1200, 3, 8)},
        {"grey, 12-bit samples", Kind::Jpeg, kSoi + frame(0xC1, 12, 10, 20, 1) + kSos, 1, jpegFields(20, 10, 1, 12)},
        {"every frame kind is read", Kind::Jpeg, kSoi + frame(0xCF, 8, 3, 4, 3) + kEoi, 1, jpegFields(4, 3, 3, 8)},
        {"a later frame overwrites an earlier one", Kind::Jpeg,
         kSoi + frame(0xC0, 8, 120, 160, 3) + kApp0 + frame(0xC2, 8, 480, 640, 1) + kSos, 1, jpegFields(640, 480, 1, 8)},
        {"fill bytes before a marker", Kind::Jpeg, kSoi + Bytes{0xFF, 0xFF} + kApp0 + Bytes{0xFF, 0xFF} + kSof0 + kSos, 1,
         jpegFields(640, 480, 3, 8)},
        {"stray bytes between segments", Kind::Jpeg, kSoi + Bytes{0x00, 0x42} + kApp0 + Bytes{0x17} + kSof0 + kSos, 1,
         jpegFields(640, 480, 3, 8)},
        {"a comment is searched through, not skipped", Kind::Jpeg,
         kSoi + Bytes{0xFF, 0xFE} + be16(7) + text("hello") + kSof0 + kSos, 1, jpegFields(640, 480, 3, 8)},
        {"DHT and JPG markers are not frames", Kind::Jpeg,
         kSoi + segment(0xC4, Bytes(20, 0)) + segment(0xC8, Bytes(4, 0)) + segment(0xCC, Bytes(2, 0)) + kEoi, 1, {}},
        {"start of scan ends the walk", Kind::Jpeg, kSoi + kSos + kSof0, 1, {}},
        {"end of image ends the walk", Kind::Jpeg, kSoi + kEoi + kSof0, 1, {}},
        {"ends before any frame header", Kind::Jpeg, kSoi + kApp0 + kDqt, 1, {}},
        {"ends after a marker's fill byte", Kind::Jpeg, kSoi + kApp0 + Bytes{0xFF, 0xFF}, 1, {}},
        {"only the start of image", Kind::Jpeg, kSoi, 1, {}},
        {"frame length 17 with 3 components", Kind::Jpeg, kSoi + frameWithLength(0xC0, 17, 8, 2, 1, 3) + kSos, 1,
         jpegFields(1, 2, 3, 8)},
        {"frame length 16 with 3 components", Kind::Jpeg, kSoi + frameWithLength(0xC0, 16, 8, 480, 640, 3) + kSos, 0,
         jpegFields(640, 480, 3, 8)},
        {"not a jpeg", Kind::Jpeg, Bytes{0xFF, 0xD9} + kSof0, 0, {}},
        {"one byte", Kind::Jpeg, Bytes{0xFF}, 0, {}},
        {"no data", Kind::Jpeg, {}, 0, {}},
    };
    for (const ProbeCase& c : cases)
        expectProbe(c);
}

TEST(ImageHeaderReader, TruncatedJpegsAndBadSegmentLengths)
{
    const Bytes whole = kSoi + kApp0 + kSof0 + kSos;
    // The frame begins at byte 20, after 2 bytes of start marker and 18 of kApp0. Cutting 3 bytes
    // into it leaves half the length field, 7 bytes end just after the height, and 12 bytes end
    // two bytes into the component table.
    const std::size_t frameStart = kSoi.size() + kApp0.size();
    // A length below 2 cannot cover its own field and is rejected. A length of 6 asks for 4
    // payload bytes, so the row with 3 is short by exactly one.
    const ProbeCase cases[] = {
        {"segment length 0", Kind::Jpeg, kSoi + segmentWithLength(0xE0, 0, {}) + kSof0, 0, {}},
        {"segment length 1", Kind::Jpeg, kSoi + segmentWithLength(0xE1, 1, {}) + kSof0, 0, {}},
        {"segment length past the end", Kind::Jpeg, kSoi + segmentWithLength(0xE0, 0xFFFF, text("JFIF")) + kSof0, 0, {}},
        {"segment length one past the end", Kind::Jpeg, kSoi + segmentWithLength(0xDB, 6, Bytes{1, 2, 3}), 0, {}},
        {"ends inside a segment length", Kind::Jpeg, kSoi + Bytes{0xFF, 0xE0, 0x00}, 0, {}},
        {"ends inside the frame length", Kind::Jpeg, cut(whole, frameStart + 3), 0, {}},
        {"ends inside the frame size", Kind::Jpeg, cut(whole, frameStart + 7), 0, jpegFields(kUnchanged, 480, kUnchanged, 8)},
        {"ends inside the component table", Kind::Jpeg, cut(whole, frameStart + 12), 0, jpegFields(640, 480, 3, 8)},
        {"frame length that does not fit its components", Kind::Jpeg,
         kSoi + frameWithLength(0xC0, 0xFFFF, 8, 480, 640, 3), 0, jpegFields(640, 480, 3, 8)},
        {"component count past the end", Kind::Jpeg,
         kSoi + cut(frameWithLength(0xC0, 255 * 3 + 8, 8, 480, 640, 255), 40), 0, jpegFields(640, 480, 255, 8)},
    };
    for (const ProbeCase& c : cases)
        expectProbe(c);

    // Every cut of a whole file ends cleanly, whatever it answers.
    for (std::size_t length = 0; length <= whole.size(); ++length) {
        CImageData data;
        const int result = probe(Kind::Jpeg, cut(whole, length), data);
        EXPECT_TRUE(result == 0 || result == 1) << length;
    }
}

TEST(ImageHeaderReader, BufferSourceReadsOnlyItsBytes)
{
    const Bytes bytes = gif(2, 3);
    // The span shows 8 of the 13 bytes, the signature and the width, so the reader has to stop at
    // the span's end although more bytes follow in memory.
    ImageBufferSource source(std::span<const std::uint8_t>(bytes.data(), 8));
    ImageHeaderReader reader(source);
    CImageData data;
    EXPECT_EQ(reader.read_gif_size(data), 0);
    EXPECT_EQ(data.m_nWidth, 2);
    EXPECT_EQ(data.m_nHeight, 0);
    EXPECT_TRUE(source.at_end());
    // Reading past the end gives 0 and leaves the position where it was, so the position never
    // exceeds the size.
    EXPECT_EQ(source.next_byte(), 0);
    EXPECT_EQ(source.position(), 8u);

    // The length is given because the text ends in a NUL byte, which a view made from the pointer
    // alone would leave out. The size bytes are 0x012C = 300 and 0x00C8 = 200.
    ImageBufferSource whole(std::string_view("GIF89a\x2C\x01\xC8\x00", 10));
    EXPECT_EQ(ImageHeaderReader(whole).read_gif_size(data), 1);
    EXPECT_EQ(data.m_nWidth, 300);
    EXPECT_EQ(data.m_nHeight, 200);
}
