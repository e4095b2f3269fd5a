/*
 * Finds the pixel size of an image by reading its header bytes in order, without going back. The
 * public readers check a signature, then take numbers through small helpers that all end in
 * take(). When the data runs out, take() throws, and the reader that was called turns this into
 * the answer 0, so the helpers need no end checks of their own. Since a reader consumes bytes even
 * when the signature does not match, trying another format needs a source at the beginning again.
 */
#include "ImageHeaderReader.h"

#include "ImageData.h"

namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Start-of-frame markers: C0 to CF except C4 (Huffman tables), C8 (reserved) and CC
// (arithmetic coding conditioning).
bool isStartOfFrame(std::uint8_t code)
{
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

}  // namespace

std::uint8_t ImageHeaderReader::take()
{
    if (m_source.at_end())
        throw EndOfData{};
    return m_source.next_byte();
}

void ImageHeaderReader::skip(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        take();
}

bool ImageHeaderReader::takeText(std::string_view expected)
{
    bool equal = true;
    // take() stands left of && so that it runs for each expected character even after a mismatch;
    // the position always advances by the full length of the text.
    for (char c : expected)
        equal = (take() == static_cast<std::uint8_t>(c)) && equal;
    return equal;
}

std::uint16_t ImageHeaderReader::takeLittle16()
{
    // The low byte is taken in a statement of its own, because C++ does not fix the order in which
    // the operands of | are evaluated. Bytes 40 01 (hex) give 0x0140, which is 320.
    const std::uint16_t low = take();
    return static_cast<std::uint16_t>(low | (take() << 8));
}

std::uint32_t ImageHeaderReader::takeLittle32()
{
    const std::uint32_t low = takeLittle16();
    // The upper half is widened to unsigned before the shift; as a promoted int, a value from
    // 0x8000 up would be shifted into the sign bit.
    return low | (static_cast<std::uint32_t>(takeLittle16()) << 16);
}

std::uint16_t ImageHeaderReader::takeBig16()
{
    const std::uint16_t high = take();
    return static_cast<std::uint16_t>((high << 8) | take());
}

std::uint32_t ImageHeaderReader::takeBig32()
{
    // The upper half comes first here: bytes 00 00 03 20 (hex) give 800.
    const std::uint32_t high = takeBig16();
    return (high << 16) | takeBig16();
}

int ImageHeaderReader::read_gif_size(CImageData& data)
{
    try {
        if (!takeText("GIF"))
            return 0;
        skip(3);  // version
        data.m_nWidth = takeLittle16();
        data.m_nHeight = takeLittle16();
        return 1;
    } catch (const EndOfData&) {
        return 0;
    }
}

int ImageHeaderReader::read_bmp_size(CImageData& data)
{
    try {
        if (!takeText("BM"))
            return 0;
        skip(12);  // file size, two reserved words, offset of the pixels
        // This is the lowest byte of a four-byte little-endian header size; the other three are
        // passed over and play no part in the choice below.
        const std::uint8_t headerSize = take();
        skip(3);
        if (headerSize == 12) {
            data.m_nWidth = takeLittle16();
            data.m_nHeight = takeLittle16();
        } else {
            data.m_nWidth = static_cast<std::int32_t>(takeLittle32());
            // The height may be negative, which in a BMP marks rows stored from top to bottom; the
            // sign is kept for the caller.
            data.m_nHeight = static_cast<std::int32_t>(takeLittle32());
        }
        return 1;
    } catch (const EndOfData&) {
        return 0;
    }
}

int ImageHeaderReader::read_png_size(CImageData& data)
{
    try {
        if (!takeText(kPngSignature))
            return 0;
        const std::uint32_t length = takeBig32();
        // Width and height fill 8 bytes of the chunk, so it must be longer than that to hold the
        // bit depth as well.
        if (!takeText("IHDR") || length <= 8)
            return 0;
        data.m_nWidth = static_cast<std::int32_t>(takeBig32());
        data.m_nHeight = static_cast<std::int32_t>(takeBig32());
        data.m_nBitDepth = take();
        return 1;
    } catch (const EndOfData&) {
        return 0;
    }
}

bool ImageHeaderReader::takeJpegFrame(CImageData& data)
{
    const std::uint16_t length = takeBig16();
    data.m_nPrecision = take();
    data.m_nHeight = takeBig16();
    data.m_nWidth = takeBig16();
    const std::uint8_t components = take();
    data.m_nComponents = components;
    // The length counts itself (2), the precision (1), height and width (4) and the component
    // count (1), plus 3 bytes for each component: three components need 17.
    if (length != components * 3 + 8)
        return false;
    skip(components * 3u);
    return true;
}

int ImageHeaderReader::read_jpeg_size(CImageData& data)
{
    try {
        if (take() != 0xFF || take() != 0xD8)
            return 0;
        // Every pass takes at least one byte, so the walk ends with the data.
        while (!m_source.at_end()) {
            // A byte other than FF is passed over, so the walk finds the next marker again after
            // bytes that belong to no skipped segment.
            if (take() != 0xFF)
                continue;
            std::uint8_t code = 0xFF;
            while (code == 0xFF) {  // fill bytes before the marker code
                if (m_source.at_end())
                    return 1;
                code = take();
            }
            // The walk goes on after a frame header, so a later one overwrites the values of an
            // earlier one.
            if (isStartOfFrame(code)) {
                if (!takeJpegFrame(data))
                    return 0;
            } else if (code == 0xD9 || code == 0xDA) {
                return 1;  // end of image, or start of scan: no frame header follows
            } else if (code != 0xFE) {
                // A comment is not skipped: the next marker search passes over it.
                const std::uint16_t length = takeBig16();
                // The length includes its own two bytes: 16 means 14 more to skip. A value below 2
                // must stop here, because the unsigned subtraction would wrap to a huge count.
                if (length < 2)
                    return 0;
                skip(length - 2u);
            }
        }
        return 1;
    } catch (const EndOfData&) {
        return 0;
    }
}
