/*
 * Reads a SWF movie, plain or zlib-compressed, and collects the URLs opened by its button and
 * action tags. ParseMovie checks the header, inflates the body if needed, steps over the frame
 * data and walks the tags; the tag handlers lead to ParseDoAction, which appends to m_urlList. The
 * readers share one cursor, m_nPos, bounded by m_nLimit, and a bit buffer for packed fields. A
 * read beyond the limit throws PastLimit, which costs the rest of one tag inside a handler and
 * ends the walk elsewhere. The read state is reset when ParseMovie ends, while the URL list stays.
 */
#include "FlashParser.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include <zlib.h>

#include "RuntimeScope.h"
#include "VarloRunTime.h"

namespace {

constexpr std::uint32_t kInfoTrace = 64;
constexpr std::uint32_t kTagTrace = 0x80000;
constexpr const char* kDumpPrefix = "";

constexpr std::uint32_t kHeaderSize = 8;  // signature, version, file length
constexpr std::uint32_t kShortestFileSize = 20;

// The tags WalkTags acts on. The last three can carry action lists; a code not named here is
// stepped over by its length.
enum TagCode : int {
    kTagEnd = 0,
    kTagDefineButton = 7,
    kTagDoAction = 12,
    kTagDefineButton2 = 34,
};

// All three have the top bit set, so each is followed by a 16-bit payload length that
// ParseDoAction uses to find the next action.
enum ActionCode : std::uint8_t {
    kActionGetUrl = 0x83,
    kActionPush = 0x96,
    kActionGetUrl2 = 0x9A,
};

constexpr std::uint8_t kPushString = 0;

// Assembles the value byte by byte, so it depends on neither the host's byte order nor the
// alignment: 15 00 00 00 in hex gives 21.
std::uint32_t ReadLe32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

CFlashParser::CFlashParser(std::uint32_t maxInflatedSize) : m_nMaxInflatedSize(maxInflatedSize) {}

CFlashParser::~CFlashParser() = default;

int CFlashParser::ParseMovie(std::string_view movie)
{
    return ParseMovie(reinterpret_cast<const std::uint8_t*>(movie.data()), movie.size());
}

// Returns 0 if the header or the frame data cannot be read. Once the walk has begun the result is
// 1, even if the movie is cut short, because URLs found up to there are kept.
int CFlashParser::ParseMovie(const std::uint8_t* movie, std::size_t length)
{
    CRuntimeScope scope(kInfoTrace, "CFlashParser::ParseMovie");
    // The read state only lives for this call, whichever way it ends.
    struct ResetOnExit {
        CFlashParser& parser;
        ~ResetOnExit() { parser.Reset(); }
    } resetOnExit {*this};

    if (!AcceptHeader(movie, length))
        return 0;
    try {
        m_nPos = kHeaderSize;
        InitBits();
        // The rectangle is bit-packed and of variable length, so it has to be decoded to find
        // where the frame rate starts. Its units are twentieths of a pixel: a span of 11000 is a
        // width of 550.
        const Rect frame = GetRect();
        RuntimeTrace(kInfoTrace, "Movie width \t%u\n", static_cast<std::uint32_t>((frame.xMax - frame.xMin) / 20));
        RuntimeTrace(kInfoTrace, "Movie height \t%u\n", static_cast<std::uint32_t>((frame.yMax - frame.yMin) / 20));
        GetWord();  // frame rate
        GetWord();  // frame count
    } catch (const PastLimit&) {
        RuntimeTrace(kInfoTrace, "ERROR: file size is too short");
        return 0;
    }
    m_nFirstTag = m_nPos;
    try {
        WalkTags();
    } catch (const PastLimit&) {
        // A tag that does not fit in the bytes present ends the walk; what was found stays.
        RuntimeTrace(kInfoTrace, "ERROR: movie ends inside the tag at offset %u", m_nTagStart);
    }
    RuntimeTrace(kInfoTrace, "***** Finished Dumping SWF File Information *****");
    return 1;
}

// Checks the signature and the declared length and points the reader at the movie's bytes,
// inflating a compressed movie first.
bool CFlashParser::AcceptHeader(const std::uint8_t* movie, std::size_t length)
{
    // The null and length tests come first, so the three signature bytes are read only if they
    // exist.
    const bool plain = movie && length >= 3 && movie[0] == 'F' && movie[1] == 'W' && movie[2] == 'S';
    const bool compressed = movie && length >= 3 && movie[0] == 'C' && movie[1] == 'W' && movie[2] == 'S';
    if (!plain && !compressed) {
        RuntimeTrace(kInfoTrace, "ERROR: Illegal Header - not a Shockwave Flash File");
        return false;
    }
    if (length < kHeaderSize) {
        RuntimeTrace(kInfoTrace, "ERROR: file size is too short");
        return false;
    }
    m_nVersion = movie[3];
    m_nFileSize = ReadLe32(movie + 4);
    RuntimeTrace(kInfoTrace, "File size \t%u", m_nFileSize);
    // The declared length is tested here, not the bytes present: 20 is refused and 21 is the
    // smallest accepted.
    if (m_nFileSize <= kShortestFileSize) {
        RuntimeTrace(kInfoTrace, "ERROR: file size is too short");
        return false;
    }
    if (compressed) {
        if (!InflateMovie(movie, length))
            return false;
        // From here on m_inflated must not be resized until Reset, since m_pMovie points into its
        // storage.
        m_pMovie = m_inflated.data();
        m_nDataSize = static_cast<std::uint32_t>(m_inflated.size());
    } else {
        m_pMovie = movie;
        // Positions are 32-bit, so longer input is cut to what they can address. The limit comes
        // from the bytes present, not from the declared length.
        m_nDataSize = static_cast<std::uint32_t>(std::min<std::size_t>(length, std::numeric_limits<std::uint32_t>::max()));
    }
    m_nLimit = m_nDataSize;
    return true;
}

// Inflates the body of a compressed movie behind a plain header, up to the declared length
// or the cap, whichever is smaller. A stream that ends early or is damaged
// leaves what was inflated before, which the walk then reads like a truncated movie.
bool CFlashParser::InflateMovie(const std::uint8_t* movie, std::size_t length)
{
    // The target counts the eight header bytes, so it is never set below them. A declared length
    // of 1000000 with a cap of 100000 gives 100000.
    const std::uint32_t target = std::max(kHeaderSize, std::min(m_nFileSize, m_nMaxInflatedSize));
    m_inflated.assign(movie, movie + kHeaderSize);
    // The copied header now describes uncompressed data, so its first letter changes from C to F.
    m_inflated[0] = 'F';

    z_stream stream {};
    if (inflateInit(&stream) != Z_OK) {
        RuntimeTrace(kInfoTrace, "ERROR: cannot inflate the compressed movie");
        return false;
    }
    stream.next_in = const_cast<Bytef*>(movie + kHeaderSize);
    stream.avail_in = static_cast<uInt>(std::min<std::size_t>(length - kHeaderSize, std::numeric_limits<uInt>::max()));
    int result = Z_OK;
    while (m_inflated.size() < target) {
        const std::size_t before = m_inflated.size();
        // Grow by doubling, so that a false declared length costs no large allocation.
        const std::size_t room = std::min<std::size_t>(target - before, std::max<std::size_t>(before, 64 * 1024));
        // With a large target the buffer grows from 8 bytes to 65544, then to 131088, and so on.
        // The last step is trimmed to end exactly at the target.
        m_inflated.resize(before + room);
        stream.next_out = m_inflated.data() + before;
        stream.avail_out = static_cast<uInt>(room);
        result = inflate(&stream, Z_NO_FLUSH);
        // Drops the part of the new room that inflate did not fill, so the size counts real output
        // only, also after an error.
        m_inflated.resize(before + room - stream.avail_out);
        // The second test ends the loop when the input is used up and the last call produced
        // nothing.
        if (result != Z_OK || (stream.avail_in == 0 && m_inflated.size() == before))
            break;
    }
    inflateEnd(&stream);
    // A stream that ends properly before the target is not reported, nor is one stopped because
    // the target was reached.
    if (result != Z_STREAM_END && m_inflated.size() < target)
        RuntimeTrace(kInfoTrace, "ERROR: compressed movie damaged or cut short after %zu bytes", m_inflated.size());
    else if (m_inflated.size() == target && m_nFileSize > target)
        RuntimeTrace(kInfoTrace, "Compressed movie read up to %u of its %u bytes", target, m_nFileSize);
    return true;
}

void CFlashParser::WalkTags()
{
    m_nPos = m_nFirstTag;
    for (;;) {
        InitBits();
        // Read outside the inner try: without a valid tag header there is no known place to go on
        // from, so PastLimit must reach ParseMovie.
        const int code = GetTag();
        if (code == kTagEnd) {
            RuntimeTrace(kTagTrace, "tagEnd ");
            return;
        }
        // A handler reads the tag's body only; one that runs past it gives up on this tag.
        m_nLimit = m_nTagEnd;
        try {
            switch (code) {
            case kTagDefineButton:
                RuntimeTrace(kTagTrace, "stagDefineButton ");
                ParseDefineButton();
                break;
            case kTagDoAction:
                RuntimeTrace(kTagTrace, "stagDoAction ");
                ParseDoAction();
                break;
            case kTagDefineButton2:
                ParseDefineButton2();
                break;
            default:
                break;
            }
        } catch (const PastLimit&) {
            RuntimeTrace(kInfoTrace, "ERROR: tag %d at offset %u runs past its end", code, m_nTagStart);
        }
        // Widens the limit again before the next header is read, and moves to the tag's end
        // however much the handler consumed, so a damaged body does not upset the tags after it.
        m_nLimit = m_nDataSize;
        m_nPos = m_nTagEnd;
    }
}

// Drops the borrowed movie pointer and frees the inflated copy. The collected URLs are left alone
// because this runs before ParseMovie returns to its caller.
void CFlashParser::Reset()
{
    m_pMovie = nullptr;
    m_nPos = 0;
    m_nFileSize = 0;
    m_nFirstTag = 0;
    m_nVersion = 0;
    m_nDataSize = 0;
    m_nLimit = 0;
    InitBits();
    m_inflated.clear();
    m_inflated.shrink_to_fit();
}

int CFlashParser::GetTag()
{
    // Set before any read, so the error traces name the right tag even if its header is cut off.
    m_nTagStart = m_nPos;
    // The low six bits are the length and the upper ten the code: 0x0885 is tag 34 with 5 bytes. A
    // length of 0x3F means that the real one follows in 32 bits.
    const std::uint16_t codeAndLength = GetWord();
    m_nTagLength = codeAndLength & 0x3F;
    if (m_nTagLength == 0x3F)
        m_nTagLength = GetDWord();
    m_nTagHeaderEnd = m_nPos;
    // Added in 64 bits, since a length of 0xFFFFFFFF after position 30 would wrap to 29 in 32 bits
    // and pass the check.
    const std::uint64_t end = static_cast<std::uint64_t>(m_nTagHeaderEnd) + m_nTagLength;
    if (end > m_nLimit)
        throw PastLimit {};
    m_nTagEnd = static_cast<std::uint32_t>(end);
    return codeAndLength >> 6;
}

// A 5-bit width comes first and applies to all four signed values, which are stored as x pair,
// then y pair.
CFlashParser::Rect CFlashParser::GetRect()
{
    InitBits();
    const int width = static_cast<int>(GetBits(5));
    Rect rect;
    rect.xMin = GetSBits(width);
    rect.xMax = GetSBits(width);
    rect.yMin = GetSBits(width);
    rect.yMax = GetSBits(width);
    return rect;
}

// Scale and skew are optional, each behind a flag bit and with its own width; translation is
// present each time, though its width may be 0.
CFlashParser::Matrix CFlashParser::GetMatrix()
{
    InitBits();
    Matrix matrix;
    if (GetBits(1)) {
        const int width = static_cast<int>(GetBits(5));
        matrix.scaleX = GetSBits(width);
        matrix.scaleY = GetSBits(width);
    }
    if (GetBits(1)) {
        const int width = static_cast<int>(GetBits(5));
        matrix.skew0 = GetSBits(width);
        matrix.skew1 = GetSBits(width);
    }
    const int width = static_cast<int>(GetBits(5));
    matrix.translateX = GetSBits(width);
    matrix.translateY = GetSBits(width);
    return matrix;
}

// The add flag comes before the multiply flag, but the multiply terms come before the add terms.
// Both groups share one width.
CFlashParser::Cxform CFlashParser::GetCxform()
{
    InitBits();
    Cxform cxform;
    const bool hasAdd = GetBits(1) != 0;
    const bool hasMultiply = GetBits(1) != 0;
    const int width = static_cast<int>(GetBits(4));
    if (hasMultiply)
        for (std::int32_t& term : cxform.multiply)
            term = GetSBits(width);
    if (hasAdd)
        for (std::int32_t& term : cxform.add)
            term = GetSBits(width);
    return cxform;
}

// The terminating zero must lie before m_nLimit. The cursor moves past it, so an empty string
// takes one byte.
std::string CFlashParser::GetString()
{
    InitBits();
    const std::uint8_t* start = m_pMovie + m_nPos;
    const std::uint8_t* end = m_pMovie + m_nLimit;
    const std::uint8_t* nul = std::find(start, end, 0);
    if (nul == end)
        throw PastLimit {};
    m_nPos += static_cast<std::uint32_t>(nul - start) + 1;
    return std::string(reinterpret_cast<const char*>(start), static_cast<std::size_t>(nul - start));
}

// Drops the unread bits of the current byte. As m_nPos already stands behind that byte, the next
// read starts on a byte boundary.
void CFlashParser::InitBits()
{
    m_nBitCount = 0;
    m_nBitBuffer = 0;
}

// Bit fields run from the most significant bit of each byte on.
std::uint32_t CFlashParser::GetBits(int count)
{
    std::uint64_t value = 0;
    while (count > 0) {
        if (m_nBitCount == 0) {
            m_nBitBuffer = NextByte();
            m_nBitCount = 8;
        }
        const int take = std::min(count, static_cast<int>(m_nBitCount));
        // For 5 bits of a fresh 0x78 the shift is 3 and the result 15; the three low bits stay for
        // the next call. Longer fields go round the loop, once for each byte they touch.
        const std::uint32_t bits = (m_nBitBuffer >> (m_nBitCount - take)) & ((1u << take) - 1);
        value = (value << take) | bits;
        m_nBitCount -= take;
        count -= take;
    }
    return static_cast<std::uint32_t>(value);
}

std::int32_t CFlashParser::GetSBits(int count)
{
    std::uint32_t value = GetBits(count);
    // Extends the sign bit: the 5-bit value 11101 is 29 unsigned and becomes -3. Widths 0 and 32
    // are left out because their shifts would be undefined.
    if (count > 0 && count < 32 && (value & (1u << (count - 1))))
        value |= ~0u << count;
    return static_cast<std::int32_t>(value);
}

// The one place where the cursor advances by a byte, and so the bounds check for all byte and bit
// reads.
std::uint8_t CFlashParser::NextByte()
{
    if (m_nPos >= m_nLimit)
        throw PastLimit {};
    return m_pMovie[m_nPos++];
}

std::uint8_t CFlashParser::GetByte()
{
    InitBits();
    return NextByte();
}

std::uint16_t CFlashParser::GetWord()
{
    const std::uint8_t low = GetByte();
    // The low byte is read in its own statement because C++ does not fix the order in which the
    // operands of | are evaluated.
    return static_cast<std::uint16_t>(low | GetByte() << 8);
}

std::uint32_t CFlashParser::GetDWord()
{
    const std::uint32_t low = GetWord();
    return low | static_cast<std::uint32_t>(GetWord()) << 16;
}

// Moving exactly to the limit is allowed; the next byte read then throws. The 64-bit parameter
// lets callers pass sums that have not wrapped.
void CFlashParser::SeekTo(std::uint64_t position)
{
    if (position > m_nLimit)
        throw PastLimit {};
    m_nPos = static_cast<std::uint32_t>(position);
    InitBits();
}

// Reads one record whose flags byte the caller has already taken. The values are only printed, but
// each field must be read to bring the cursor to the next record.
void CFlashParser::ParseButtonRecord(std::uint8_t flags, bool withCxform)
{
    const std::uint16_t character = GetWord();
    const std::uint16_t layer = GetWord();
    std::printf("%s\tParseButtonRecord: char:%d layer:%d ", kDumpPrefix, character, layer);
    if (flags & 0x08)
        std::printf("HIT ");
    if (flags & 0x04)
        std::printf("DOWN ");
    if (flags & 0x02)
        std::printf("OVER ");
    if (flags & 0x01)
        std::printf("UP ");
    std::printf("\n");
    const Matrix matrix = GetMatrix();
    // Scale and skew are 16.16 fixed point, so 65536 prints as 1.000; the translation below is in
    // twentieths of a pixel.
    std::printf("%s\t[%5.3f   %5.3f]\n", kDumpPrefix, matrix.scaleX / 65536.0, matrix.skew0 / 65536.0);
    std::printf("%s\t[%5.3f   %5.3f]\n", kDumpPrefix, matrix.skew1 / 65536.0, matrix.scaleY / 65536.0);
    std::printf("%s\t[%5.3f   %5.3f]\n", kDumpPrefix, matrix.translateX * 0.05, matrix.translateY * 0.05);
    if (withCxform)
        GetCxform();
}

void CFlashParser::ParseDefineButton()
{
    GetWord();  // button id
    // A zero flags byte ends the records, and the action list follows directly.
    for (std::uint8_t flags = GetByte(); flags != 0; flags = GetByte())
        ParseButtonRecord(flags, false);
    ParseDoAction();
}

void CFlashParser::ParseDefineButton2()
{
    const std::uint16_t buttonId = GetWord();
    std::printf("%stagDefineButton2 \ttagid %-5u\n", kDumpPrefix, buttonId);
    GetByte();  // track-as-menu flag
    // The offset counts from this field's own position, not from the tag's start, so the position
    // is kept before reading it.
    const std::uint32_t actionOffsetField = m_nPos;
    const std::uint16_t actionOffset = GetWord();
    for (std::uint8_t flags = GetByte(); flags != 0; flags = GetByte())
        ParseButtonRecord(flags, true);
    if (actionOffset == 0)
        return;
    // Each condition record gives its size up to the next record; the last one gives 0.
    std::uint64_t record = static_cast<std::uint64_t>(actionOffsetField) + actionOffset;
    // With the field at 100 and an offset of 30 the first record is at 130, and a size of 12 puts
    // the next at 142. Sizes above 0 move forward, so a chain without a final 0 ends when SeekTo
    // or a read throws.
    for (;;) {
        SeekTo(record);
        const std::uint16_t size = GetWord();
        const std::uint16_t condition = GetWord();
        std::printf("%sCondition: %04x\n", kDumpPrefix, condition);
        ParseDoAction();
        if (size == 0)
            return;
        record += size;
    }
}

// Reads actions up to a zero code. URLs added before a PastLimit stay in the list.
void CFlashParser::ParseDoAction()
{
    for (;;) {
        const std::uint8_t code = GetByte();
        if (code == 0)
            return;
        std::printf("      ");
        std::printf("%saction code 0x%02x ", kDumpPrefix, code);
        std::uint16_t length = 0;
        if (code & 0x80) {
            length = GetWord();
            std::printf("has length %-5u ", length);
        }
        std::printf("\n");
        // Taken before the payload is read, so that the SeekTo below lands on the next action
        // whether the case read all, part or none of it.
        const std::uint64_t next = static_cast<std::uint64_t>(m_nPos) + length;

        switch (code) {
        case kActionGetUrl: {
            std::string url = GetString();
            GetString();  // the target window or frame, not a URL
            RuntimeTrace(kTagTrace, "getUrl %s ", url.c_str());
            m_urlList.push_back(std::move(url));
            break;
        }
        case kActionPush:
            // Only the first value of a push is looked at; SeekTo steps over others in the same
            // payload.
            if (length > 0) {
                const std::uint8_t type = GetByte();
                if (type == kPushString) {
                    m_sLastPushed = GetString();
                    RuntimeTrace(kTagTrace, "sactionPushData %s", m_sLastPushed.c_str());
                }
                // A float (type 1) or any other type leaves the last string as it is.
            }
            break;
        case kActionGetUrl2:
            // The URL comes from the last string pushed, not from this action's payload. It is
            // cleared afterwards, so a second such action without a new string adds nothing.
            if (!m_sLastPushed.empty()) {
                RuntimeTrace(kTagTrace, "getUrl2 %s ", m_sLastPushed.c_str());
                m_urlList.push_back(m_sLastPushed);
            }
            m_sLastPushed.clear();
            break;
        default:
            break;
        }
        SeekTo(next);
    }
}
