/*
 * Serializes numbers, text, counts and object graphs to or from a CFile through one buffer, in
 * little-endian form. When storing, m_cur counts the bytes waiting to be written; when loading,
 * the bytes from m_cur to m_max are read from the file but not yet consumed, so the file stands
 * ahead of the archive. Classes and objects are numbered in the order they first appear, by
 * m_storeMap on one side and m_loadArray on the other, and later mentions are written as that
 * number. Both sides must therefore make the same calls in the same order, and a storing archive
 * should be closed to learn of write errors.
 */
#include "Archive.h"

#include "MemoryException.h"
#include "Utf8.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

namespace {

// Tags of the object format.
constexpr std::uint16_t kNullTag = 0;
// Has the class bit set as well, so a reader must test for this value before it tests for
// kClassTag.
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
// Announces a 32-bit tag after it. Indexes from 0x7FFF up take this route, since 0x7FFF itself
// would read as this marker and, with the class bit, as kNewClassTag.
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
constexpr std::uint32_t kBigClassTag = 0x80000000u;
// Stays below kBigClassTag, so an index never runs into the bit that marks a class.
constexpr std::uint32_t kMaxMapCount = 0x3FFFFFFEu;
// Longest class name a reader accepts.
constexpr std::size_t kMaxClassName = 64;

// Converts UTF-16LE units to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t units = bytes.size() / 2;
    auto unitAt = [&](std::size_t i) {
        return static_cast<std::uint32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    };
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            std::uint32_t next = unitAt(i + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // Each half of the pair gives ten bits: D83D DE00 becomes 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600.
                platform::framework::AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        platform::framework::AppendUtf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? 0xFFFD : unit);
    }
    return out;
}

}  // namespace

// Only the load bit of mode is kept, because the direct paths in WriteLittle and ReadLittle
// compare m_mode for equality. The buffer has at least 16 bytes, so the widest number, eight
// bytes, fits an empty one.
CArchive::CArchive(CFile* file, unsigned mode, std::size_t bufferSize)
    : m_pFile(file), m_mode(mode & load), m_buffer(std::max<std::size_t>(bufferSize, 16))
{
    if (!m_pFile)
        throw CArchiveException(CArchiveException::generic);
    m_loadArray.push_back({});  // index 0: null
}

CArchive::~CArchive()
{
    // While an exception unwinds the stack, buffered data is given up rather than added to a file
    // already incomplete. A loading archive does not move the file back here; Close does that.
    if (!m_pFile || !IsStoring() || std::uncaught_exceptions() > 0)
        return;
    try {
        Flush();
    } catch (const std::exception& e) {
        // A destructor cannot raise: say what was lost.
        std::fprintf(stderr, "CArchive: buffered data was not written: %s\n", e.what());
    }
}

void CArchive::RequireOpen() const
{
    if (!m_pFile)
        throw CArchiveException(CArchiveException::generic);
}

// Throws unless the archive is open and loading; the cause names what the archive is, so reading
// from a storing one reports writeOnly.
void CArchive::RequireLoading() const
{
    RequireOpen();
    if (!IsLoading())
        Fail(CArchiveException::writeOnly);
}

void CArchive::RequireStoring() const
{
    RequireOpen();
    if (!IsStoring())
        Fail(CArchiveException::readOnly);
}

std::string CArchive::FileName() const
{
    return m_pFile ? m_pFile->GetFilePath() : std::string();
}

void CArchive::Fail(int cause) const
{
    throw CArchiveException(cause, FileName());
}

// Brings the file to the archive's logical position: storing writes what is pending, loading gives
// back what was read ahead.
void CArchive::Flush()
{
    RequireOpen();
    // Code may read or move the file directly after a flush: the cached ends no longer hold.
    m_bEndsKnown = false;
    if (IsStoring()) {
        if (m_cur > 0) {
            std::size_t pending = m_cur;
            // Reset before the write, so that if Write throws, a later Flush or the destructor
            // does not write the same bytes again.
            m_cur = 0;
            m_pFile->Write(m_buffer.data(), pending);
        }
    } else if (m_max > m_cur) {
        // With 100 bytes buffered and 30 consumed, the file moves back by 70.
        m_pFile->Seek(-static_cast<std::int64_t>(m_max - m_cur), CFile::current);
        m_cur = m_max = 0;
    } else {
        m_cur = m_max = 0;
    }
}

void CArchive::Close()
{
    if (!m_pFile)
        return;
    // If this throws, the archive stays attached to its file. The CFile itself is not closed here.
    Flush();
    m_pFile = nullptr;
}

// Detaches without writing or seeking: pending bytes are lost, and the destructor then has nothing
// to flush.
void CArchive::Abort()
{
    m_pFile = nullptr;
    m_cur = m_max = 0;
    m_bEndsKnown = false;
}

std::uint64_t CArchive::GetPosition() const
{
    RequireOpen();
    std::uint64_t filePosition = m_pFile->GetPosition();
    // Storing adds the bytes not yet written; loading subtracts those read ahead, so a file at
    // 4096 with 4000 bytes unread gives 96.
    return IsStoring() ? filePosition + m_cur : filePosition - (m_max - m_cur);
}

void CArchive::Seek(std::uint64_t position)
{
    // Must come first: pending bytes belong at the old position, and bytes read ahead would
    // otherwise be taken for data at the new one.
    Flush();
    m_pFile->Seek(static_cast<std::int64_t>(position), CFile::begin);
}

std::uint64_t CArchive::GetBytesLeft() const
{
    RequireLoading();
    // The cached length and position spare two calls to the file for each check while loading;
    // they are used only as long as m_bEndsKnown holds.
    std::uint64_t length = m_bEndsKnown ? m_fileLength : m_pFile->GetLength();
    std::uint64_t filePosition = m_bEndsKnown ? m_bufferEnd : m_pFile->GetPosition();
    // A position past the end counts as nothing left instead of wrapping to a huge number.
    std::uint64_t inFile = length > filePosition ? length - filePosition : 0;
    return inFile + (m_max - m_cur);
}

// Checks that count bytes are still there without consuming them. What the buffer already holds is
// answered without looking at the file.
void CArchive::RequireBytes(std::uint64_t count)
{
    if (count <= m_max - m_cur)
        return;
    if (count > GetBytesLeft())
        Fail(CArchiveException::endOfFile);
}

// Discards the buffer and reads the next stretch, so callers must have consumed everything first.
// Returns 0 at the end of the file.
std::size_t CArchive::FillBuffer()
{
    m_cur = 0;
    m_max = 0;
    if (!m_bEndsKnown) {
        m_fileLength = m_pFile->GetLength();
        m_bufferEnd = m_pFile->GetPosition();
    }
    // If the read throws, the file's position is uncertain, and the next user asks the file again.
    m_bEndsKnown = false;  // until the read below succeeds
    m_max = m_pFile->Read(m_buffer.data(), m_buffer.size());
    m_bufferEnd += m_max;
    m_bEndsKnown = true;
    return m_max;
}

// Returns the number of bytes delivered, which is less than count when the file runs out;
// ReadExact turns that into an exception.
std::size_t CArchive::Read(void* buffer, std::size_t count)
{
    RequireLoading();
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        if (m_cur == m_max) {
            std::size_t wanted = count - done;
            if (wanted >= m_buffer.size()) {
                // Large reads go straight to the caller's memory.
                const bool known = m_bEndsKnown;
                m_bEndsKnown = false;  // until the read succeeds
                std::size_t got = m_pFile->Read(out + done, wanted);
                m_bufferEnd += got;
                // Restored rather than set to true: if the ends were unknown before, m_bufferEnd
                // was no real position to add to.
                m_bEndsKnown = known;
                done += got;
                break;
            }
            if (FillBuffer() == 0)
                break;
        }
        std::size_t take = std::min(count - done, m_max - m_cur);
        std::memcpy(out + done, m_buffer.data() + m_cur, take);
        m_cur += take;
        done += take;
    }
    return done;
}

void CArchive::ReadExact(void* buffer, std::size_t count)
{
    if (Read(buffer, count) != count)
        Fail(CArchiveException::endOfFile);
}

// Small writes collect in the buffer; one at least as large as the buffer goes straight to the
// file.
void CArchive::Write(const void* buffer, std::size_t count)
{
    RequireStoring();
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    if (count >= m_buffer.size()) {
        // Earlier buffered bytes must reach the file before the large block, or the order would be
        // reversed.
        Flush();
        m_pFile->Write(in, count);
        return;
    }
    while (count > 0) {
        if (m_cur == m_buffer.size())
            Flush();
        std::size_t take = std::min(count, m_buffer.size() - m_cur);
        std::memcpy(m_buffer.data() + m_cur, in, take);
        m_cur += take;
        in += take;
        count -= take;
    }
}

// Copies the next bytes without consuming them; fewer come back near the end of the file.
std::size_t CArchive::Peek(void* buffer, std::size_t count)
{
    RequireLoading();
    if (count <= m_max - m_cur) {
        std::memcpy(buffer, m_buffer.data() + m_cur, count);
        return count;
    }
    // The buffer holds too little, so the file is moved back to the logical position, read from
    // there and returned to it. The buffer is empty afterwards.
    Flush();
    std::uint64_t at = m_pFile->GetPosition();
    std::size_t got = m_pFile->Read(buffer, count);
    m_pFile->Seek(static_cast<std::int64_t>(at), CFile::begin);
    return got;
}

// Lays the value out lowest byte first by shifting, so the result does not depend on the machine:
// 0x1234 becomes 34 12.
template <class U>
void CArchive::WriteLittle(U value)
{
    std::uint8_t bytes[sizeof(U)];
    auto bits = static_cast<std::make_unsigned_t<U>>(value);
    for (std::size_t i = 0; i < sizeof(U); ++i)
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    // A site map writes tens of millions of numbers: one with room in the buffer goes
    // straight in.
    if (m_mode == store && m_pFile && m_cur + sizeof(U) <= m_buffer.size()) {
        std::memcpy(m_buffer.data() + m_cur, bytes, sizeof(U));
        m_cur += sizeof(U);
        return;
    }
    // Handles a full buffer, and raises the error when the archive is closed or loading.
    Write(bytes, sizeof(U));
}

// Rebuilds a value from its lowest byte up. The direct path needs all its bytes in the buffer; a
// number split across two fills, or an archive in the wrong mode, goes through ReadExact.
template <class U>
U CArchive::ReadLittle()
{
    std::uint8_t bytes[sizeof(U)];
    if (m_mode == load && m_pFile && m_cur + sizeof(U) <= m_max) {
        std::memcpy(bytes, m_buffer.data() + m_cur, sizeof(U));
        m_cur += sizeof(U);
    } else {
        ReadExact(bytes, sizeof(U));
    }
    std::make_unsigned_t<U> bits = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i)
        bits |= static_cast<std::make_unsigned_t<U>>(static_cast<std::make_unsigned_t<U>>(bytes[i]) << (8 * i));
    return static_cast<U>(bits);
}

CArchive& CArchive::operator<<(bool value) { WriteLittle<std::uint8_t>(value ? 1 : 0); return *this; }
CArchive& CArchive::operator<<(char value) { WriteLittle<std::uint8_t>(static_cast<std::uint8_t>(value)); return *this; }
CArchive& CArchive::operator<<(signed char value) { WriteLittle<std::int8_t>(value); return *this; }
CArchive& CArchive::operator<<(unsigned char value) { WriteLittle<std::uint8_t>(value); return *this; }
CArchive& CArchive::operator<<(short value) { WriteLittle<std::int16_t>(value); return *this; }
CArchive& CArchive::operator<<(unsigned short value) { WriteLittle<std::uint16_t>(value); return *this; }
CArchive& CArchive::operator<<(int value) { WriteLittle<std::int32_t>(value); return *this; }
CArchive& CArchive::operator<<(unsigned int value) { WriteLittle<std::uint32_t>(value); return *this; }
// A long takes eight bytes in the archive whatever its size on the platform, so both the reader
// and the writer must allow for that width.
CArchive& CArchive::operator<<(long value) { WriteLittle<std::int64_t>(value); return *this; }
CArchive& CArchive::operator<<(unsigned long value) { WriteLittle<std::uint64_t>(value); return *this; }
CArchive& CArchive::operator<<(long long value) { WriteLittle<std::int64_t>(value); return *this; }
CArchive& CArchive::operator<<(unsigned long long value) { WriteLittle<std::uint64_t>(value); return *this; }
// Floating-point values travel as their bit pattern, so NaNs and negative zero keep their bits.
CArchive& CArchive::operator<<(float value) { WriteLittle(std::bit_cast<std::uint32_t>(value)); return *this; }
CArchive& CArchive::operator<<(double value) { WriteLittle(std::bit_cast<std::uint64_t>(value)); return *this; }

// Any byte other than zero reads as true.
CArchive& CArchive::operator>>(bool& value) { value = ReadLittle<std::uint8_t>() != 0; return *this; }
CArchive& CArchive::operator>>(char& value) { value = static_cast<char>(ReadLittle<std::uint8_t>()); return *this; }
CArchive& CArchive::operator>>(signed char& value) { value = ReadLittle<std::int8_t>(); return *this; }
CArchive& CArchive::operator>>(unsigned char& value) { value = ReadLittle<std::uint8_t>(); return *this; }
CArchive& CArchive::operator>>(short& value) { value = ReadLittle<std::int16_t>(); return *this; }
CArchive& CArchive::operator>>(unsigned short& value) { value = ReadLittle<std::uint16_t>(); return *this; }
CArchive& CArchive::operator>>(int& value) { value = ReadLittle<std::int32_t>(); return *this; }
CArchive& CArchive::operator>>(unsigned int& value) { value = ReadLittle<std::uint32_t>(); return *this; }
CArchive& CArchive::operator>>(long& value) { value = ReadLittle<std::int64_t>(); return *this; }
CArchive& CArchive::operator>>(unsigned long& value) { value = ReadLittle<std::uint64_t>(); return *this; }
CArchive& CArchive::operator>>(long long& value) { value = ReadLittle<std::int64_t>(); return *this; }
CArchive& CArchive::operator>>(unsigned long long& value) { value = ReadLittle<std::uint64_t>(); return *this; }
CArchive& CArchive::operator>>(float& value) { value = std::bit_cast<float>(ReadLittle<std::uint32_t>()); return *this; }
CArchive& CArchive::operator>>(double& value) { value = std::bit_cast<double>(ReadLittle<std::uint64_t>()); return *this; }

// Prefixes the bytes with their length in the shortest of three forms: one byte up to 254, 0xFF
// and 16 bits up to 0xFFFD, or 0xFF, 0xFFFF and 32 bits. A length of 5000 is written as FF 88 13.
void CArchive::WriteText(std::string_view text)
{
    std::uint64_t length = text.size();
    if (length < 0xFF) {
        WriteLittle<std::uint8_t>(static_cast<std::uint8_t>(length));
    } else if (length < 0xFFFE) {
        WriteLittle<std::uint8_t>(0xFF);
        WriteLittle<std::uint16_t>(static_cast<std::uint16_t>(length));
    } else if (length <= 0xFFFFFFFEu) {
        WriteLittle<std::uint8_t>(0xFF);
        WriteLittle<std::uint16_t>(0xFFFF);
        WriteLittle<std::uint32_t>(static_cast<std::uint32_t>(length));
    } else {
        Fail(CArchiveException::generic);
    }
    Write(text.data(), text.size());
}

// Reads the length that follows the UTF-16 mark. It has the same three forms, except that 0xFFFE
// here is an ordinary length.
std::uint64_t CArchive::ReadTextLength()
{
    auto byteLength = ReadLittle<std::uint8_t>();
    if (byteLength < 0xFF)
        return byteLength;
    auto wordLength = ReadLittle<std::uint16_t>();
    if (wordLength < 0xFFFF)
        return wordLength;
    return ReadLittle<std::uint32_t>();
}

// Accepts both byte text, returned unchanged, and UTF-16 text, converted to UTF-8; WriteText
// produces only the first.
std::string CArchive::ReadText()
{
    RequireLoading();
    bool wide = false;
    std::uint64_t length;
    auto byteLength = ReadLittle<std::uint8_t>();
    if (byteLength < 0xFF) {
        length = byteLength;
    } else {
        auto wordLength = ReadLittle<std::uint16_t>();
        if (wordLength == 0xFFFE) {
            wide = true;
            length = ReadTextLength();
        } else if (wordLength < 0xFFFF) {
            length = wordLength;
        } else {
            length = ReadLittle<std::uint32_t>();
        }
    }
    // A wide length counts 16-bit units, and the 64-bit type keeps the doubling from overflowing.
    std::uint64_t bytes = wide ? length * 2 : length;
    // Comes before the allocation, so a damaged length ends as endOfFile instead of a request for
    // gigabytes.
    RequireBytes(bytes);
    try {
        if (!wide) {
            std::string text(static_cast<std::size_t>(bytes), '\0');
            ReadExact(text.data(), text.size());
            return text;
        }
        std::vector<std::uint8_t> units(static_cast<std::size_t>(bytes));
        ReadExact(units.data(), units.size());
        return Utf16ToUtf8(units);
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
}

// Takes two bytes for counts up to 0xFFFE; 0xFFFF announces a 32-bit count, so 65535 itself takes
// six bytes.
void CArchive::WriteCount(std::uint64_t count)
{
    if (count < 0xFFFF) {
        WriteLittle<std::uint16_t>(static_cast<std::uint16_t>(count));
    } else if (count <= 0xFFFFFFFFu) {
        WriteLittle<std::uint16_t>(0xFFFF);
        WriteLittle<std::uint32_t>(static_cast<std::uint32_t>(count));
    } else {
        Fail(CArchiveException::generic);
    }
}

std::uint32_t CArchive::ReadCount()
{
    RequireLoading();
    std::uint32_t count = ReadLittle<std::uint16_t>();
    if (count == 0xFFFF)
        count = ReadLittle<std::uint32_t>();
    // Assumes that each counted element takes at least one byte: a count above the bytes left is
    // refused before a caller sizes anything by it.
    RequireBytes(count);
    return count;
}

// One counter serves classes and objects alike. The reader appends to m_loadArray in the same
// order, which is what makes an index mean the same entry on both sides.
void CArchive::AddStoredIndex(const void* key)
{
    if (m_nMapCount >= kMaxMapCount)
        Fail(CArchiveException::generic);
    m_storeMap.emplace(key, m_nMapCount++);
}

// Writes a class in full the first time, with schema and name, and as an index from then on.
void CArchive::WriteClass(const CRuntimeClass* record)
{
    RequireStoring();
    if (!record || !record->IsSerializable())
        Fail(CArchiveException::badClass);
    if (const std::uint32_t* known = m_storeMap.find(record)) {
        std::uint32_t index = *known;
        // Index 0x7FFE still fits as 0xFFFE; the next would become 0xFFFF, the new-class tag.
        if (index < kBigObjectTag) {
            WriteLittle<std::uint16_t>(static_cast<std::uint16_t>(kClassTag | index));
        } else {
            WriteLittle<std::uint16_t>(kBigObjectTag);
            WriteLittle<std::uint32_t>(kBigClassTag | index);
        }
        return;
    }
    std::string_view name = record->m_lpszClassName;
    // ReadClassTag refuses longer names, so the error is raised while storing rather than when the
    // data is read.
    if (name.size() > kMaxClassName)
        Fail(CArchiveException::badClass);
    WriteLittle<std::uint16_t>(kNewClassTag);
    WriteLittle<std::uint16_t>(static_cast<std::uint16_t>(record->m_wSchema));
    WriteLittle<std::uint16_t>(static_cast<std::uint16_t>(name.size()));
    Write(name.data(), name.size());
    AddStoredIndex(record);
}

// Writes null as a zero tag, an object met before as its index, and a new one as its class
// followed by its fields. Shared objects are thus stored once, and cycles end.
void CArchive::WriteObject(const CObject* object)
{
    RequireStoring();
    if (!object) {
        WriteLittle<std::uint16_t>(kNullTag);
        return;
    }
    if (const std::uint32_t* known = m_storeMap.find(object)) {
        std::uint32_t index = *known;
        if (index < kBigObjectTag) {
            WriteLittle<std::uint16_t>(static_cast<std::uint16_t>(index));
        } else {
            WriteLittle<std::uint16_t>(kBigObjectTag);
            WriteLittle<std::uint32_t>(index);
        }
        return;
    }
    // May itself take a number: the first object of a new class gets the index after its class.
    // ReadObject files them in that same order.
    WriteClass(object->GetRuntimeClass());
    // Known before its fields are written, so that it may refer back to itself.
    AddStoredIndex(object);
    // Serialize serves both loading and storing and so is not const.
    const_cast<CObject*>(object)->Serialize(*this);
}

// Returns the class when the tag names one. Otherwise it returns null and puts the object index, 0
// for a null object, into objectIndex; the other outputs are then left alone.
const CRuntimeClass* CArchive::ReadClassTag(const CRuntimeClass* requested, unsigned* schema, std::uint32_t* objectIndex)
{
    RequireLoading();
    auto tag = ReadLittle<std::uint16_t>();
    std::uint32_t longTag;
    // Both tag sizes are brought to the 32-bit form by moving the class bit from bit 15 to bit 31:
    // 0x8003 becomes 0x80000003.
    if (tag == kBigObjectTag)
        longTag = ReadLittle<std::uint32_t>();
    else
        longTag = (static_cast<std::uint32_t>(tag & kClassTag) << 16) | (tag & ~kClassTag);

    const CRuntimeClass* record = nullptr;
    unsigned storedSchema = 0;
    if (tag == kNewClassTag) {
        storedSchema = ReadLittle<std::uint16_t>();
        auto nameLength = ReadLittle<std::uint16_t>();
        if (nameLength > kMaxClassName)
            Fail(CArchiveException::badClass);
        char name[kMaxClassName];
        ReadExact(name, nameLength);
        record = CRuntimeClass::FromName(std::string_view(name, nameLength));
        if (!record || !record->IsSerializable())
            Fail(CArchiveException::badClass);
        // Data stored under another schema number is refused, so a class's Serialize never meets
        // it through this path.
        if (record->m_wSchema != storedSchema)
            Fail(CArchiveException::badSchema);
        m_loadArray.push_back({record, nullptr, true});
    } else if (longTag & kBigClassTag) {
        std::uint32_t index = longTag & ~kBigClassTag;
        // Entries for objects have no record, so an index that points at an object is refused as a
        // class.
        if (index == 0 || index >= m_loadArray.size() || !m_loadArray[index].record)
            Fail(CArchiveException::badIndex);
        record = m_loadArray[index].record;
        // The stored number was found equal to this one when the class first appeared.
        storedSchema = record->m_wSchema;
    } else {
        *objectIndex = longTag;
        return nullptr;
    }
    if (requested && !record->IsDerivedFrom(requested))
        Fail(CArchiveException::badClass);
    if (schema)
        *schema = storedSchema;
    return record;
}

// Accepts only a class; a null or an object reference in its place is a bad index.
const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, unsigned* schema)
{
    std::uint32_t objectIndex = 0;
    const CRuntimeClass* record = ReadClassTag(requested, schema, &objectIndex);
    if (!record)
        Fail(CArchiveException::badIndex);
    return record;
}

// Returns a new object, which then belongs to the caller, or the pointer already given out for a
// repeated reference. A caller must expect the same pointer twice and delete it once.
CObject* CArchive::ReadObject(const CRuntimeClass* requested)
{
    std::uint32_t objectIndex = 0;
    const CRuntimeClass* record = ReadClassTag(requested, nullptr, &objectIndex);
    if (!record) {
        if (objectIndex == 0)
            return nullptr;
        // Refuses an index that is out of range, names a class, or belongs to an object whose
        // loading failed.
        if (objectIndex >= m_loadArray.size() || !m_loadArray[objectIndex].object || !m_loadArray[objectIndex].valid)
            Fail(CArchiveException::badIndex);
        CObject* earlier = m_loadArray[objectIndex].object;
        if (requested && !earlier->IsKindOf(requested))
            Fail(CArchiveException::badClass);
        return earlier;
    }
    if (m_loadArray.size() >= kMaxMapCount)
        Fail(CArchiveException::generic);
    std::unique_ptr<CObject> object(record->CreateObject());
    if (!object)
        Fail(CArchiveException::badClass);
    std::size_t index = m_loadArray.size();
    // Filed before its fields are read, so that a reference back to it from inside them resolves.
    // The index is kept because nested objects lengthen the array meanwhile.
    m_loadArray.push_back({nullptr, object.get(), true});
    try {
        object->Serialize(*this);
    } catch (...) {
        // The object is deleted; a later reference to it must not reach it.
        m_loadArray[index].valid = false;
        throw;
    }
    return object.release();
}

// Gives out ids on first sight and repeats them afterwards, with 0 kept for null. This numbering
// is separate from that of WriteObject.
std::uint32_t CArchive::IdOfObject(const void* object)
{
    if (!object)
        return 0;
    const auto [id, added] = m_idOfObject.emplace(object, m_nNextId);
    if (added)
        ++m_nNextId;
    return id;
}

// The loading counterpart of IdOfObject: the reader files each address under its stored id, and a
// second call for an id replaces the first.
void CArchive::SetObjectOfId(std::uint32_t id, void* object)
{
    m_objectOfId[id] = object;
}

// An id not yet filed gives null, just as an id filed with null does, so callers cannot tell the
// two apart.
void* CArchive::ObjectOfId(std::uint32_t id) const
{
    auto it = m_objectOfId.find(id);
    return it == m_objectOfId.end() ? nullptr : it->second;
}
