/*
 * Keeps a page's name and content pairs packed in one malloc block that is read as two runs.
 * AddHead appends to the front run, which is read backwards so the newest tag comes first; AddTail
 * appends to the back run, which is read forwards. The iterator crosses from one run to the other,
 * and the counted walk, the archive and the comparison all go through it. Both adders call
 * room_for before writing, and it may move the block, so earlier views and iterators are then
 * stale.
 */
#include "MetaData.h"

#include "framework/Archive.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <new>
#include <stdexcept>

FW_IMPLEMENT_SERIAL(CMetaData, CObject, 1)

namespace {

// The smallest archived datum: two empty texts of one length byte each.
constexpr std::uint64_t kSmallestDatumBytes = 2;

// A length is one byte below kLongMark; a longer one is kLongMark, four bytes and kLongMark
// again, so that it reads the same from either end.
constexpr std::byte kLongMark {0xFF};
constexpr std::size_t kLongLengthBytes = 6;

std::size_t LengthBytes(std::size_t length)
{
    return length < static_cast<std::size_t>(kLongMark) ? 1 : kLongLengthBytes;
}

// A length of 254 is the single byte FE. 300 becomes FF, the four bytes of the value in the
// machine's own order, and FF. The packed form stays in memory, so the byte order never reaches an
// archive.
std::byte* WriteLength(std::byte* out, std::size_t length)
{
    if (length < static_cast<std::size_t>(kLongMark)) {
        *out = static_cast<std::byte>(length);
        return out + 1;
    }
    // The value fits: both adders call room_for first, which throws when the tags would pass what
    // 32 bits can count.
    const auto value = static_cast<std::uint32_t>(length);
    out[0] = kLongMark;
    std::memcpy(out + 1, &value, sizeof value);
    out[5] = kLongMark;
    return out + kLongLengthBytes;
}

// The length that starts at `at`; `at` moves past it.
std::size_t ReadLengthForward(const std::byte* bytes, std::size_t& at)
{
    if (bytes[at] != kLongMark)
        return static_cast<std::size_t>(bytes[at++]);
    std::uint32_t value;
    std::memcpy(&value, bytes + at + 1, sizeof value);
    at += kLongLengthBytes;
    return value;
}

// The length that ends at `at`; `at` moves to its start.
std::size_t ReadLengthBackward(const std::byte* bytes, std::size_t& at)
{
    // A short length is never FF, so the last byte alone tells whether a long form ends here.
    if (bytes[at - 1] != kLongMark)
        return static_cast<std::size_t>(bytes[--at]);
    at -= kLongLengthBytes;
    std::uint32_t value;
    std::memcpy(&value, bytes + at + 1, sizeof value);
    return value;
}

std::size_t TagBytes(std::string_view name, std::string_view content)
{
    return name.size() + content.size() + LengthBytes(name.size()) + LengthBytes(content.size());
}

std::byte* WriteText(std::byte* out, std::string_view text)
{
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!text.empty())
        std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

}  // namespace

CMetaData::CMetaData(std::string name, std::string content) : m_sName(std::move(name)), m_sContent(std::move(content)) {}

CMetaData::CMetaData(const CMetaData& other) : CObject(other), m_sName(other.m_sName), m_sContent(other.m_sContent) {}

CMetaData& CMetaData::operator=(const CMetaData& other)
{
    if (this != &other) {
        m_sName = other.m_sName;
        m_sContent = other.m_sContent;
    }
    return *this;
}

// CMetaDataList stores its records without this method but loads them through it, so the order of
// the two texts must change in both places together.
void CMetaData::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_sName << m_sContent;
    else
        ar >> m_sName >> m_sContent;
}

// ---- the packed list ----

CMetaDataList::const_iterator::const_iterator(const Block* block, bool atEnd) : m_block(block)
{
    // Without a block, begin() and end() both keep the default members and so compare equal.
    if (block == nullptr)
        return;
    if (atEnd) {
        m_at = block->used;
    } else {
        // With tags in front the walk starts at the end of that run. Otherwise frontBytes is 0,
        // which is where the back run starts.
        m_inFront = block->frontBytes != 0;
        m_at = block->frontBytes;
    }
}

CMetaDataList::Tag CMetaDataList::const_iterator::operator*() const
{
    const std::byte* bytes = m_block->bytes();
    std::size_t at = m_at;
    // The content's length was written last, so it is read first. Name "a" with content "bc" is
    // stored as a, b, c, 1, 2: from 5 the reads give 2 and then 1 and leave at on 3, so the
    // content starts at 1 and the name at 0.
    if (m_inFront) {
        const std::size_t contentLength = ReadLengthBackward(bytes, at);
        const std::size_t nameLength = ReadLengthBackward(bytes, at);
        const auto* content = reinterpret_cast<const char*>(bytes + at - contentLength);
        return Tag {std::string_view(content - nameLength, nameLength), std::string_view(content, contentLength)};
    }
    const std::size_t nameLength = ReadLengthForward(bytes, at);
    const std::size_t contentLength = ReadLengthForward(bytes, at);
    const auto* name = reinterpret_cast<const char*>(bytes + at);
    return Tag {std::string_view(name, nameLength), std::string_view(name + nameLength, contentLength)};
}

CMetaDataList::const_iterator& CMetaDataList::const_iterator::operator++()
{
    const std::byte* bytes = m_block->bytes();
    if (m_inFront) {
        const std::size_t contentLength = ReadLengthBackward(bytes, m_at);
        const std::size_t nameLength = ReadLengthBackward(bytes, m_at);
        m_at -= contentLength + nameLength;
        if (m_at == 0) {
            // On to the tags added at the back.
            m_inFront = false;
            // With no tags at the back, frontBytes equals used and this is already end(). The same
            // offset also marks the newest front tag, which is why the comparison includes
            // m_inFront.
            m_at = m_block->frontBytes;
        }
        return *this;
    }
    const std::size_t nameLength = ReadLengthForward(bytes, m_at);
    const std::size_t contentLength = ReadLengthForward(bytes, m_at);
    m_at += nameLength + contentLength;
    return *this;
}

void CMetaDataList::FreeBlock::operator()(Block* block) const
{
    std::free(block);
}

CMetaDataList::CMetaDataList(const CMetaDataList& other) : m_block(copy_of(other.m_block.get())) {}

CMetaDataList& CMetaDataList::operator=(const CMetaDataList& other)
{
    // The copy is complete before the old block is freed, so a failed allocation leaves this list
    // as it was.
    if (this != &other)
        m_block = copy_of(other.m_block.get());
    return *this;
}

CMetaDataList::BlockPtr CMetaDataList::copy_of(const Block* block)
{
    if (block == nullptr || block->count == 0)
        return nullptr;
    const std::size_t bytes = sizeof(Block) + block->used;
    BlockPtr copy(static_cast<Block*>(std::malloc(bytes)));
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy.get(), block, bytes);
    // The copied header carries the source's capacity, which need not match this allocation, so it
    // is measured again.
    copy->capacity = static_cast<std::uint32_t>(
        std::min<std::size_t>(::malloc_usable_size(copy.get()) - sizeof(Block), std::numeric_limits<std::uint32_t>::max()));
    return copy;
}

// The arguments of the adders must not be views into this same list, since growing may free the
// bytes they point to.
CMetaDataList::Block& CMetaDataList::room_for(std::size_t extra)
{
    const std::size_t used = m_block ? m_block->used : 0;
    // Subtracting from the limit avoids a sum that could wrap around.
    if (extra > std::numeric_limits<std::uint32_t>::max() - used)
        throw std::length_error("CMetaDataList: the tags exceed 4 GiB");
    if (m_block && used + extra <= m_block->capacity)
        return *m_block;
    // The block grows to the size wanted: the allocator rounds it up to its next block size,
    // which leaves room for the next tags without doubling a page's block.
    Block* grown = static_cast<Block*>(std::realloc(m_block.get(), sizeof(Block) + used + extra));
    // A failed realloc leaves the old block valid and still owned by m_block, so the list is
    // unchanged.
    if (grown == nullptr)
        throw std::bad_alloc();
    // Given a null pointer, realloc acts as malloc and leaves the header uninitialised.
    if (!m_block)
        *grown = Block {0, 0, 0, 0};
    // realloc has already disposed of the old block, so the pointer is released without freeing; a
    // plain reset would free it twice.
    static_cast<void>(m_block.release());
    m_block.reset(grown);
    grown->capacity = static_cast<std::uint32_t>(
        std::min<std::size_t>(::malloc_usable_size(grown) - sizeof(Block), std::numeric_limits<std::uint32_t>::max()));
    return *grown;
}

void CMetaDataList::AddHead(std::string_view name, std::string_view content)
{
    const std::size_t size = TagBytes(name, content);
    Block& block = room_for(size);
    // The new tag goes at the end of the front run. Adding A and then B gives the bytes A B, read
    // back as B, A.
    std::byte* at = block.bytes() + block.frontBytes;
    // The tags added at the back (none during a crawl) move on to make room.
    std::memmove(at + size, at, block.used - block.frontBytes);
    // The lengths follow the texts here, the reverse of AddTail, because this run is read from its
    // end.
    at = WriteText(WriteText(at, name), content);
    WriteLength(WriteLength(at, name.size()), content.size());
    block.frontBytes += static_cast<std::uint32_t>(size);
    block.used += static_cast<std::uint32_t>(size);
    ++block.count;
}

void CMetaDataList::AddTail(std::string_view name, std::string_view content)
{
    const std::size_t size = TagBytes(name, content);
    Block& block = room_for(size);
    std::byte* at = WriteLength(WriteLength(block.bytes() + block.used, name.size()), content.size());
    WriteText(WriteText(at, name), content);
    block.used += static_cast<std::uint32_t>(size);
    ++block.count;
}

std::size_t CMetaDataList::GetCount() const
{
    return m_block ? m_block->count : 0;
}

CMetaDataList::Position CMetaDataList::GetHeadPosition() const
{
    if (IsEmpty())
        return std::nullopt;
    return begin();
}

CMetaDataList::Tag CMetaDataList::GetNext(Position& position) const
{
    // The position must hold a place. The tag is read before the step, since stepping past the
    // last tag empties the position and ends the caller's loop.
    const Tag tag = **position;
    if (++*position == end())
        position.reset();
    return tag;
}

void CMetaDataList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(GetCount());
        for (const Tag tag : *this)
            ar << tag.name << tag.content;
        return;
    }
    const std::uint32_t count = ar.ReadCount();
    // A count the remaining data cannot hold is corrupt; refuse it before reading on.
    if (static_cast<std::uint64_t>(count) * kSmallestDatumBytes > ar.GetBytesLeft())
        throw CArchiveException(CArchiveException::endOfFile);
    for (std::uint32_t i = 0; i < count; ++i) {
        CMetaData datum;
        datum.Serialize(ar);
        // Appending keeps the archived order, where AddHead would reverse it. Tags already in the
        // list stay in front of the loaded ones.
        AddTail(datum.m_sName, datum.m_sContent);
    }
}

bool CMetaDataList::operator==(const CMetaDataList& other) const
{
    // Equal counts let the loop check only one end. The texts are compared, not the blocks, so
    // AddHead of B then A equals AddTail of A then B.
    if (GetCount() != other.GetCount())
        return false;
    auto theirs = other.begin();
    for (const Tag tag : *this) {
        if (tag != *theirs)
            return false;
        ++theirs;
    }
    return true;
}
