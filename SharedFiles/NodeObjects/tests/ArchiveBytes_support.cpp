/*
 * Builds archive bytes by hand and runs objects through an archive over memory, so that a layout
 * spelled out in a test can be compared with what Serialize produces. ByteBuilder appends to one
 * vector and returns itself for chaining, with length prefixes and counts composed from u16 and
 * u32.
 */
#include "ArchiveBytes.h"

#include "HelperSwitches.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"

namespace records_test {

ByteBuilder& ByteBuilder::i32(std::int32_t value)
{
    return u32(static_cast<std::uint32_t>(value));
}

ByteBuilder& ByteBuilder::u16(std::uint16_t value)
{
    m_bytes.push_back(static_cast<std::uint8_t>(value));
    m_bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    return *this;
}

ByteBuilder& ByteBuilder::u32(std::uint32_t value)
{
    // Low byte first: 0x12345678 is appended as 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8)
        m_bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    return *this;
}

ByteBuilder& ByteBuilder::text(std::string_view value)
{
    // Lengths up to 254 take one byte, 255 to 65533 take 0xFF and 16 bits, and longer ones 0xFF,
    // 0xFFFF and 32 bits.
    if (value.size() < 0xFF) {
        m_bytes.push_back(static_cast<std::uint8_t>(value.size()));
    } else if (value.size() < 0xFFFE) {
        m_bytes.push_back(0xFF);
        u16(static_cast<std::uint16_t>(value.size()));
    } else {
        m_bytes.push_back(0xFF);
        u16(0xFFFF);
        u32(static_cast<std::uint32_t>(value.size()));
    }
    return raw(value);
}

ByteBuilder& ByteBuilder::count(std::uint32_t value)
{
    // 65535 itself needs the long form, because 0xFFFF is the marker for it.
    if (value < 0xFFFF)
        return u16(static_cast<std::uint16_t>(value));
    u16(0xFFFF);
    return u32(value);
}

ByteBuilder& ByteBuilder::list(const std::vector<std::string>& texts)
{
    count(static_cast<std::uint32_t>(texts.size()));
    for (const std::string& t : texts)
        text(t);
    return *this;
}

ByteBuilder& ByteBuilder::raw(std::string_view bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

ByteBuilder& ByteBuilder::raw(const Bytes& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes storeObject(CObject& object)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    object.Serialize(ar);
    // Closing first lets bytes still buffered in the archive reach the file before Detach takes
    // them.
    ar.Close();
    return file.Detach();
}

std::uint64_t loadObject(const Bytes& bytes, CObject& object)
{
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    object.Serialize(ar);
    return ar.GetBytesLeft();
}

// The initializer reads the old version before the body replaces it, so nested scopes unwind
// correctly.
ScopedFileVersion::ScopedFileVersion(int version) : m_previous(GetSiteMapFileVersion())
{
    SetSiteMapFileVersion(version);
}

ScopedFileVersion::~ScopedFileVersion()
{
    SetSiteMapFileVersion(m_previous);
}

}  // namespace records_test
