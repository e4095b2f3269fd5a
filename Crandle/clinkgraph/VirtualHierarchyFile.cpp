// The hierarchy block of the site-map file, written and read straight on the file beneath
// the link-graph archive: a signed 32-bit item count, then per item in key order its key,
// name and url, each as a 32-bit length and that many bytes. Integers are little-endian.

#include "VirtualHierarchy.h"

#include "RuntimeScope.h"
#include "VarloRunTime.h"
#include "framework/ArchiveException.h"
#include "framework/File.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;
// A record holds at least its three length words.
constexpr std::uint64_t kSmallestRecordBytes = 12;

// Collects the block in memory and hands it to the file in large writes.
class BlockWriter {
public:
    explicit BlockWriter(CFile& file) : m_file(file) { m_buffer.reserve(kChunkBytes); }

    void putInt32(std::int32_t value)
    {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            m_buffer.push_back(static_cast<std::uint8_t>(bits >> shift));
        flushIfFull();
    }

    void putText(std::string_view text)
    {
        if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw CArchiveException(CArchiveException::generic, m_file.GetFilePath());
        putInt32(static_cast<std::int32_t>(text.size()));
        m_buffer.insert(m_buffer.end(), text.begin(), text.end());
        flushIfFull();
    }

    void flush()
    {
        if (!m_buffer.empty())
            m_file.Write(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }

private:
    void flushIfFull()
    {
        if (m_buffer.size() >= kChunkBytes)
            flush();
    }

    CFile& m_file;
    std::vector<std::uint8_t> m_buffer;
};

// Reads the block through a buffer of its own and leaves the file exactly behind the bytes
// it used. Every length is checked against the bytes the file still holds before anything
// is allocated for it.
class BlockReader {
public:
    explicit BlockReader(CFile& file) : m_file(file)
    {
        const std::uint64_t length = file.GetLength();
        const std::uint64_t position = file.GetPosition();
        m_left = length > position ? length - position : 0;
    }

    std::uint64_t bytesLeft() const { return m_left; }

    std::int32_t getInt32()
    {
        std::array<std::uint8_t, 4> bytes{};
        get(bytes.data(), bytes.size());
        std::uint32_t bits = 0;
        for (int i = 3; i >= 0; --i)
            bits = (bits << 8) | bytes[static_cast<std::size_t>(i)];
        return static_cast<std::int32_t>(bits);
    }

    // A length word and its text; the text ends at its first NUL byte.
    std::string getText()
    {
        const std::int32_t length = getInt32();
        if (length < 0)
            fail(CArchiveException::generic);
        if (static_cast<std::uint64_t>(length) > m_left)
            fail(CArchiveException::endOfFile);
        std::string text(static_cast<std::size_t>(length), '\0');
        get(text.data(), text.size());
        const std::size_t nul = text.find('\0');
        if (nul != std::string::npos)
            text.resize(nul);
        return text;
    }

    // Moves the file back to the first byte this reader did not use.
    void finish()
    {
        const std::size_t unused = m_buffer.size() - m_next;
        if (unused > 0)
            m_file.Seek(-static_cast<std::int64_t>(unused), CFile::current);
        m_buffer.clear();
        m_next = 0;
    }

    [[noreturn]] void fail(int cause)
    {
        finish();
        throw CArchiveException(cause, m_file.GetFilePath());
    }

private:
    void get(void* out, std::size_t count)
    {
        if (count > m_left)
            fail(CArchiveException::endOfFile);
        auto* bytes = static_cast<std::uint8_t*>(out);
        while (count > 0) {
            if (m_next == m_buffer.size())
                refill(count);
            const std::size_t take = std::min(count, m_buffer.size() - m_next);
            std::copy_n(m_buffer.data() + m_next, take, bytes);
            m_next += take;
            bytes += take;
            count -= take;
            m_left -= take;
        }
    }

    void refill(std::size_t wanted)
    {
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(std::max(wanted, kChunkBytes), m_left));
        m_buffer.resize(size);
        const std::size_t got = m_file.Read(m_buffer.data(), size);
        m_buffer.resize(got);
        m_next = 0;
        if (got == 0) {
            // The file is shorter than its length said.
            m_left = 0;
            throw CArchiveException(CArchiveException::endOfFile, m_file.GetFilePath());
        }
    }

    CFile& m_file;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_next = 0;
    std::uint64_t m_left = 0;  // bytes of the file not yet handed out
};

struct StoredItem {
    std::string key;
    std::string name;
    std::string url;
};

}  // namespace

std::int64_t CVirtualHierarchy::writeToFile(CFile& file) const
{
    CRuntimeScope scope(crSerialization, "CVirtualHierarchy::writeToFile");
    if (m_items.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw CArchiveException(CArchiveException::generic, file.GetFilePath());
    BlockWriter writer(file);
    std::int64_t textBytes = 0;
    writer.putInt32(static_cast<std::int32_t>(m_items.size()));
    for (const CVirtualHierarchyItem& item : m_items) {
        const std::string key = item.key();
        const std::string url = item.url();
        const std::string name = item.name();
        writer.putText(key);
        writer.putText(name);
        writer.putText(url);
        textBytes += static_cast<std::int64_t>(key.size() + name.size() + url.size());
    }
    writer.flush();
    return textBytes;
}

std::int64_t CVirtualHierarchy::readFromFile(CFile& file)
{
    CRuntimeScope scope(crSerialization, "CVirtualHierarchy::readFromFile");
    BlockReader reader(file);
    const std::int32_t count = reader.getInt32();
    if (count <= 0) {
        reader.finish();
        return 0;
    }
    if (static_cast<std::uint64_t>(count) > reader.bytesLeft() / kSmallestRecordBytes)
        reader.fail(CArchiveException::endOfFile);

    // The whole block is read before the first item is stored, so a bad block adds nothing.
    std::vector<StoredItem> stored;
    stored.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), 4096));
    std::int64_t textBytes = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        StoredItem item;
        const std::uint64_t before = reader.bytesLeft();
        item.key = reader.getText();
        item.name = reader.getText();
        item.url = reader.getText();
        textBytes += static_cast<std::int64_t>(before - reader.bytesLeft() - kSmallestRecordBytes);
        stored.push_back(std::move(item));
    }
    reader.finish();

    // Parents precede their children in key order, so each folder's children come back in
    // ascending key order; a key that is already present is skipped.
    for (StoredItem& item : stored)
        addPrepared({std::move(item.key), std::move(item.name), std::move(item.url)});
    return textBytes;
}
