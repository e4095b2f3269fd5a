/*
 * Produces movie bytes from the inside out and runs the parser on them. Payloads become actions,
 * actions become lists, lists and button records become tag bodies, and MovieOf puts the header in
 * front of the joined tags. Each builder returns a finished byte vector, so sizes are known before
 * the headers that hold them are written; the button action offset and the movie length are
 * patched in afterwards. Multi-byte numbers are stored low byte first, while bit fields run from
 * the high bit down.
 */
#include "SwfTestWriter.h"

#include <cstring>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>
#include <zlib.h>

#include "FlashParser.h"

namespace swftest {

namespace {

// Keeps the low 16 bits only, so callers must pass lengths and ids that fit.
void PutWord(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void PutDWord(Bytes& out, std::uint32_t value)
{
    PutWord(out, value & 0xFFFF);
    PutWord(out, value >> 16);
}

void PutString(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// Bit fields, most significant bit first, padded to a whole byte at the end.
class BitWriter {
public:
    // Writes the low count bits of value. For example, Put(5, 3) on an empty writer leaves one
    // byte, 0xA0, and the next field continues at its fourth bit.
    void Put(std::uint32_t value, int count)
    {
        for (int bit = count - 1; bit >= 0; --bit) {
            // A new byte is added only when a bit needs it, so the unused low bits of the last
            // byte stay 0 as padding.
            if (m_used == 0)
                m_bytes.push_back(0);
            if ((value >> bit) & 1u)
                m_bytes.back() |= static_cast<std::uint8_t>(0x80u >> m_used);
            m_used = (m_used + 1) % 8;
        }
    }
    // The cast gives two's complement and Put drops the upper bits, so -60 in 9 bits is written as
    // 0x1C4. The field must be wide enough to keep the sign bit.
    void PutSigned(std::int32_t value, int count) { Put(static_cast<std::uint32_t>(value), count); }
    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
    // Bits already taken in the last byte; 0 means that the next bit starts a new one.
    int m_used = 0;
};

// Bits needed to hold every value as a signed field.
int SignedWidth(std::initializer_list<std::int32_t> values)
{
    // A signed field of this width holds -2^(width-1) to 2^(width-1)-1, so 0 takes 1 bit, and 200
    // with -60 takes 9. Values must fit in 31 bits, the largest width that the 5-bit width fields
    // can state.
    int width = 1;
    for (std::int32_t value : values)
        while (value < -(1 << (width - 1)) || value >= (1 << (width - 1)))
            ++width;
    return width;
}

Bytes Action(std::uint8_t code, const Bytes& payload)
{
    Bytes out {code};
    PutWord(out, static_cast<std::uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The state byte must not be 0, because a zero byte in its place ends the record list. The matrix
// and the colour transform use separate writers, so each is padded to a whole byte.
Bytes RecordBytes(const ButtonRecord& record, bool withCxform)
{
    Bytes out {record.states};
    PutWord(out, record.character);
    PutWord(out, record.layer);
    BitWriter matrix;
    matrix.Put(record.hasScale, 1);
    if (record.hasScale) {
        const int width = SignedWidth({record.scaleX, record.scaleY});
        matrix.Put(static_cast<std::uint32_t>(width), 5);
        matrix.PutSigned(record.scaleX, width);
        matrix.PutSigned(record.scaleY, width);
    }
    matrix.Put(record.hasSkew, 1);
    if (record.hasSkew) {
        const int width = SignedWidth({record.skew0, record.skew1});
        matrix.Put(static_cast<std::uint32_t>(width), 5);
        matrix.PutSigned(record.skew0, width);
        matrix.PutSigned(record.skew1, width);
    }
    // The translation is written even when it is zero. A default matrix is thus 1 + 1 + 5 + 1 + 1
    // = 9 bits, padded to 2 bytes.
    const int width = SignedWidth({record.translateX, record.translateY});
    matrix.Put(static_cast<std::uint32_t>(width), 5);
    matrix.PutSigned(record.translateX, width);
    matrix.PutSigned(record.translateY, width);
    out.insert(out.end(), matrix.bytes().begin(), matrix.bytes().end());
    if (withCxform) {
        // Both terms, 10-bit fields: multiply 256, 128, -3, 255 and add -100, 0, 17, 255.
        BitWriter cxform;
        // Two flags, a 4-bit width and eight 10-bit terms make 86 bits, padded to 11 bytes.
        cxform.Put(1, 1);
        cxform.Put(1, 1);
        cxform.Put(10, 4);
        for (std::int32_t term : {256, 128, -3, 255, -100, 0, 17, 255})
            cxform.PutSigned(term, 10);
        out.insert(out.end(), cxform.bytes().begin(), cxform.bytes().end());
    }
    return out;
}

}  // namespace

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes GetUrl(const std::string& url, const std::string& target)
{
    Bytes payload;
    PutString(payload, url);
    PutString(payload, target);
    return Action(0x83, payload);
}

Bytes PushString(const std::string& text)
{
    // The leading byte gives the type of the pushed value: 0 here for a string, 1 for a float and
    // 5 for a boolean.
    Bytes payload {0};
    PutString(payload, text);
    return Action(0x96, payload);
}

Bytes PushFloat(float value)
{
    Bytes payload {1, 0, 0, 0, 0};
    std::memcpy(payload.data() + 1, &value, sizeof value);
    return Action(0x96, payload);
}

Bytes PushBoolean(bool value)
{
    return Action(0x96, Bytes {5, static_cast<std::uint8_t>(value)});
}

Bytes GetUrl2()
{
    return Action(0x9A, Bytes {0x00});  // method: none
}

Bytes Play()
{
    // Codes below 0x80 have no length field, so this bypasses Action.
    return Bytes {0x06};
}

Bytes ActionList(std::initializer_list<Bytes> actions)
{
    Bytes out = Join(actions);
    out.push_back(0);
    return out;
}

Bytes Tag(int code, const Bytes& body, bool longHeader)
{
    Bytes out;
    // The first word holds the code above a 6-bit length, and a length of 0x3F announces the
    // 32-bit one. A body of 62 bytes is therefore the longest that fits a short header. For
    // example, code 12 with 18 bytes gives 0x0312.
    if (longHeader || body.size() >= 0x3F) {
        PutWord(out, static_cast<std::uint32_t>(code << 6 | 0x3F));
        PutDWord(out, static_cast<std::uint32_t>(body.size()));
    } else {
        PutWord(out, static_cast<std::uint32_t>(code << 6) | static_cast<std::uint32_t>(body.size()));
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes EndTag()
{
    return Bytes {0, 0};
}

Bytes DoAction(const Bytes& actionList, bool longHeader)
{
    return Tag(12, actionList, longHeader);
}

Bytes DefineSprite(std::uint16_t id, std::initializer_list<Bytes> tags)
{
    Bytes body;
    PutWord(body, id);
    PutWord(body, 1);  // frame count
    // The sprite's tags end with their own End tag, inside the body, apart from the one that ends
    // the movie.
    const Bytes inner = Join(tags);
    body.insert(body.end(), inner.begin(), inner.end());
    const Bytes end = EndTag();
    body.insert(body.end(), end.begin(), end.end());
    return Tag(39, body);
}

Bytes DefineButton(std::uint16_t id, const std::vector<ButtonRecord>& records, const Bytes& actionList)
{
    Bytes body;
    PutWord(body, id);
    for (const ButtonRecord& record : records) {
        const Bytes bytes = RecordBytes(record, false);
        body.insert(body.end(), bytes.begin(), bytes.end());
    }
    body.push_back(0);
    body.insert(body.end(), actionList.begin(), actionList.end());
    return Tag(7, body);
}

Bytes DefineButton2(std::uint16_t id, const std::vector<ButtonRecord>& records,
                    const std::vector<ConditionActions>& conditions)
{
    Bytes body;
    PutWord(body, id);
    body.push_back(0);  // not tracked as a menu
    // The offset is counted from this field, not from the start of the body. With one default
    // record it is 2 + 18 + 1 = 21: the field, the record with its colour transform, and the end
    // byte.
    const std::size_t offsetField = body.size();
    PutWord(body, 0);
    for (const ButtonRecord& record : records) {
        const Bytes bytes = RecordBytes(record, true);
        body.insert(body.end(), bytes.begin(), bytes.end());
    }
    body.push_back(0);
    if (!conditions.empty()) {
        const std::size_t offset = body.size() - offsetField;
        body[offsetField] = static_cast<std::uint8_t>(offset & 0xFF);
        body[offsetField + 1] = static_cast<std::uint8_t>(offset >> 8);
    }
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        const bool last = i + 1 == conditions.size();
        // Counts the record's own size and condition words as well as its actions, so it leads
        // straight to the next record. The last record stores 0 instead.
        const std::size_t size = 4 + conditions[i].actionList.size();
        PutWord(body, last ? 0u : static_cast<std::uint32_t>(size));
        PutWord(body, conditions[i].condition);
        body.insert(body.end(), conditions[i].actionList.begin(), conditions[i].actionList.end());
    }
    return Tag(34, body);
}

Bytes MovieOf(const Bytes& tagBytes, std::uint8_t version)
{
    Bytes out {'F', 'W', 'S', version, 0, 0, 0, 0};
    BitWriter frame;
    // Each 15-bit field reaches 16383, enough for 550 * 20 = 11000 twips. The RECT takes 5 + 4 *
    // 15 = 65 bits, padded to 9 bytes.
    frame.Put(15, 5);
    for (std::int32_t value : {0, 550 * 20, 0, 400 * 20})
        frame.PutSigned(value, 15);
    out.insert(out.end(), frame.bytes().begin(), frame.bytes().end());
    PutWord(out, 12 << 8);  // 12.0 frames per second, 8.8 fixed point
    PutWord(out, 1);
    out.insert(out.end(), tagBytes.begin(), tagBytes.end());
    const Bytes end = EndTag();
    out.insert(out.end(), end.begin(), end.end());
    // Taken after the End tag is added, since the length covers the whole movie, header included.
    const auto length = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    return out;
}

Bytes Movie(std::initializer_list<Bytes> tags, std::uint8_t version)
{
    return MovieOf(Join(tags), version);
}

Bytes Compress(const Bytes& movie)
{
    // The first 8 bytes stay uncompressed, so the movie must have at least that many. compress2
    // replaces this upper bound with the real size, to which the buffer is then cut.
    uLongf size = compressBound(static_cast<uLong>(movie.size() - 8));
    Bytes out(8 + size);
    if (compress2(out.data() + 8, &size, movie.data() + 8, static_cast<uLong>(movie.size() - 8), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(8 + size);
    // The copied length field still gives the uncompressed size.
    std::memcpy(out.data(), movie.data(), 8);
    out[0] = 'C';
    return out;
}

ParseResult ParsePrefix(const Bytes& movie, std::size_t length, std::uint32_t inflateCap)
{
    // An exact copy on the heap, so that a read past the end is caught by the sanitizer.
    const auto copy = std::make_unique<std::uint8_t[]>(length);
    // The length must not exceed the movie's size.
    std::memcpy(copy.get(), movie.data(), length);
    CFlashParser parser(inflateCap);
    ParseResult result;
    // Capture has to start before parsing and be collected right after it, so the dump holds only
    // what this parse printed.
    testing::internal::CaptureStdout();
    result.result = parser.ParseMovie(copy.get(), length);
    result.dump = testing::internal::GetCapturedStdout();
    result.urls = parser.m_urlList;
    return result;
}

ParseResult Parse(const Bytes& movie, std::uint32_t inflateCap)
{
    return ParsePrefix(movie, movie.size(), inflateCap);
}

}  // namespace swftest
