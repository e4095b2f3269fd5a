/*
 * Pins the archive's byte format and its buffering. Most tests store values through Stored,
 * compare the bytes with literals and read them back through Loaded, so a change made alike to
 * writer and reader still shows. Others feed hand-made or damaged bytes, or work on a CMemFile
 * directly to watch how the archive's logical position differs from the file's. The last test
 * covers the address table by itself.
 */
#include <gtest/gtest.h>

#include "ArchiveTestHelpers.h"
#include "framework/AddressIndex.h"

#include <array>
#include <cstdint>
#include <utility>

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Loaded;
using testsupport::Prefix;
using testsupport::Stored;

namespace {

// Builds n letters running through the alphabet again and again, so a lost or shifted piece of a
// long text shows up in a comparison, as it would not with one repeated letter.
std::string Repeat(std::size_t n)
{
    std::string text(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        text[i] = static_cast<char>('a' + i % 26);
    return text;
}

// Returns the cause of the archive exception that read raises, or -1 when it raises none.
// Exceptions of other types pass through and fail the test, among them a failed allocation.
int CauseOfLoading(const Bytes& bytes, const std::function<void(CArchive&)>& read)
{
    try {
        Loaded(bytes, read);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return -1;
}

}  // namespace

TEST(Archive, IntegersAreLittleEndianOfTheirWidth)
{
    Bytes bytes = Stored([](CArchive& ar) {
        ar << true << static_cast<std::uint8_t>(0xAB) << static_cast<std::int16_t>(-2) << static_cast<std::uint16_t>(0x1234)
           << static_cast<std::int32_t>(0x01020304) << static_cast<std::uint32_t>(0xA1B2C3D4u)
           << static_cast<std::int64_t>(-1) << static_cast<std::uint64_t>(0x0102030405060708ull) << 1.0f << -2.0;
    });
    // The bool takes one byte and -2 becomes FE FF. The floats are stored as their IEEE bits: 1.0f
    // is 0x3F800000, hence 00 00 80 3F, and the double -2.0 ends in C0.
    Bytes expected = {0x01, 0xAB, 0xFE, 0xFF, 0x34, 0x12, 0x04, 0x03, 0x02, 0x01, 0xD4, 0xC3, 0xB2, 0xA1,
                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
                      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0};
    EXPECT_EQ(bytes, expected);

    Loaded(bytes, [](CArchive& ar) {
        bool b = false;
        std::uint8_t u8 = 0;
        std::int16_t i16 = 0;
        std::uint16_t u16 = 0;
        std::int32_t i32 = 0;
        std::uint32_t u32 = 0;
        std::int64_t i64 = 0;
        std::uint64_t u64 = 0;
        float f = 0;
        double d = 0;
        ar >> b >> u8 >> i16 >> u16 >> i32 >> u32 >> i64 >> u64 >> f >> d;
        EXPECT_TRUE(b);
        EXPECT_EQ(u8, 0xAB);
        EXPECT_EQ(i16, -2);
        EXPECT_EQ(u16, 0x1234);
        EXPECT_EQ(i32, 0x01020304);
        EXPECT_EQ(u32, 0xA1B2C3D4u);
        EXPECT_EQ(i64, -1);
        EXPECT_EQ(u64, 0x0102030405060708ull);
        EXPECT_EQ(f, 1.0f);
        EXPECT_EQ(d, -2.0);
    });
}

TEST(Archive, TextsRoundTripAcrossEveryLengthPrefixBoundary)
{
    struct Case {
        std::size_t length;
        Bytes prefix;
    };
    // Lengths up to 254 take one byte; FF announces a 16-bit length, and FF FF FF a 32-bit one.
    // 0xFFFE already needs the long form, because FF FE FF is the marker of 16-bit text.
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text = Repeat(c.length);
        // The integer behind the text shows that reading stops exactly at the text's end; its 4
        // bytes are the 4 in the size check below.
        Bytes bytes = Stored([&](CArchive& ar) { ar << text << static_cast<std::int32_t>(7); });
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length + 4);
        EXPECT_EQ(Prefix(bytes, c.prefix.size()), c.prefix);
        Loaded(bytes, [&](CArchive& ar) {
            std::string back;
            std::int32_t after = 0;
            ar >> back >> after;
            EXPECT_EQ(back, text);
            EXPECT_EQ(after, 7);
        });
    }
}

TEST(Archive, SixteenBitTextsAreReadAsUtf8)
{
    // "Aé€" and a character outside the basic plane, then a lone surrogate.
    Bytes units = {'A', 0, 0xE9, 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xD8};
    // After the marker FF FE FF comes the count of 16-bit units, not of characters: the surrogate
    // pair counts as two, so five characters make 6 units or 12 bytes.
    Bytes shortForm = Concat({{0xFF, 0xFE, 0xFF, 6}, units, {0x2A}});
    Loaded(shortForm, [](CArchive& ar) {
        std::string text;
        std::uint8_t after = 0;
        ar >> text >> after;
        // The pair D83D DE00 joins to 0x1F600 and gives F0 9F 98 80. The lone D800 is replaced by
        // U+FFFD, which is EF BF BD.
        EXPECT_EQ(text, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD");
        EXPECT_EQ(after, 0x2A);
    });

    // The count after the marker takes the longer prefix forms too.
    Bytes longUnits;
    for (int i = 0; i < 300; ++i)
        longUnits.insert(longUnits.end(), {'x', 0});
    // 300 is 0x012C, too large for the one-byte form, so the count is written as FF 2C 01.
    Loaded(Concat({{0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}, longUnits}), [](CArchive& ar) {
        std::string text;
        ar >> text;
        EXPECT_EQ(text, std::string(300, 'x'));
    });
}

TEST(Archive, CountsUseTheSixteenBitFormBelowFFFFAndTheEscapeFromThereOn)
{
    struct Case {
        std::uint32_t count;
        Bytes bytes;
    };
    // Unlike text lengths, counts have no marker at 0xFFFE, so that value still fits in two bytes.
    // Only FFFF is the escape: 0x12345 becomes FF FF and then 45 23 01 00.
    const Case cases[] = {
        {0, {0x00, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x12345, {0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Bytes bytes = Stored([&](CArchive& ar) { ar.WriteCount(c.count); });
        EXPECT_EQ(bytes, c.bytes);
        // A count is only believed when that many bytes follow.
        Loaded(Concat({bytes, Bytes(c.count, 0)}), [&](CArchive& ar) { EXPECT_EQ(ar.ReadCount(), c.count); });
    }
}

TEST(Archive, CorruptOrTruncatedDataRaisesArchiveExceptionsWithoutHugeAllocations)
{
    auto readText = [](CArchive& ar) { (void)ar.ReadText(); };
    auto readCount = [](CArchive& ar) { (void)ar.ReadCount(); };
    auto readInt = [](CArchive& ar) {
        std::int32_t value;
        ar >> value;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<void(CArchive&)> read;
        int cause;
    };
    // Each case claims more than it holds. The first has a 7-byte prefix giving length 0xFFFFFFFE
    // and then 3 letters; the cut prefix has only one byte of its 16-bit length; the count 0x10
    // asks for 16 items where 3 bytes follow. The reader has to compare the claim with the bytes
    // left before it allocates.
    const Case cases[] = {
        {"text claiming 4 GB in 10 bytes", {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'}, readText,
         CArchiveException::endOfFile},
        {"text claiming 64 KB", {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 'a'}, readText, CArchiveException::endOfFile},
        {"text one byte short", {0x05, 'a', 'b', 'c', 'd'}, readText, CArchiveException::endOfFile},
        {"wide text claiming 2 G characters", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}, readText,
         CArchiveException::endOfFile},
        {"prefix cut short", {0xFF, 0xFF}, readText, CArchiveException::endOfFile},
        {"count claiming 4 G items", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, readCount, CArchiveException::endOfFile},
        {"count larger than the rest", {0x10, 0x00, 1, 2, 3}, readCount, CArchiveException::endOfFile},
        {"integer cut short", {0x01, 0x02}, readInt, CArchiveException::endOfFile},
        {"nothing at all", {}, readInt, CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CauseOfLoading(c.bytes, c.read), c.cause);
    }
}

TEST(Archive, BufferedReadsAndWritesCrossTheBufferBoundary)
{
    // 1500 integers and a long text straddle the 4096-byte buffer several times.
    std::string longText = Repeat(5000);
    Bytes bytes = Stored([&](CArchive& ar) {
        for (std::int32_t i = 0; i < 1500; ++i)
            ar << i;
        ar << longText << static_cast<std::int16_t>(-9);
    });
    // The integers take 6000 bytes. The text adds a 3-byte prefix, as 5000 is above 254, and its
    // letters; the last integer adds 2, which makes 11005.
    ASSERT_EQ(bytes.size(), 1500u * 4 + 3 + 5000 + 2);
    Loaded(bytes, [&](CArchive& ar) {
        for (std::int32_t i = 0; i < 1500; ++i) {
            std::int32_t value = -1;
            ar >> value;
            ASSERT_EQ(value, i);
        }
        std::string text;
        std::int16_t tail = 0;
        ar >> text >> tail;
        EXPECT_EQ(text, longText);
        EXPECT_EQ(tail, -9);
        std::uint8_t beyond;
        // Read reports the end by a count of 0, whereas the typed operators raise endOfFile.
        EXPECT_EQ(ar.Read(&beyond, 1), 0u);
    });
}

TEST(Archive, LogicalPositionPeekAndSeekAgreeWithTheDataNotTheBufferedFile)
{
    Bytes bytes(5000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    Loaded(bytes, [&](CArchive& ar) {
        // Stops two bytes before the end of the first 4096-byte buffer, so the 4-byte peek and the
        // integer after it both need bytes from the next fill.
        Bytes skipped(4094);
        ar.ReadExact(skipped.data(), skipped.size());
        EXPECT_EQ(ar.GetPosition(), 4094u);
        // The file has been read ahead to the buffer's end, while the archive's own position
        // counts only what was handed out: 5000 - 4094 leaves 906.
        EXPECT_EQ(ar.GetFile()->GetPosition(), 4096u);
        EXPECT_EQ(ar.GetBytesLeft(), 906u);

        std::uint8_t peeked[4] = {};
        ASSERT_EQ(ar.Peek(peeked, 4), 4u);
        EXPECT_EQ(Bytes(peeked, peeked + 4), Bytes(bytes.begin() + 4094, bytes.begin() + 4098));
        // Peeking refills the buffer but must not move the logical position, so the integer read
        // next consists of the same four bytes.
        EXPECT_EQ(ar.GetPosition(), 4094u);
        std::uint32_t value = 0;
        ar >> value;
        EXPECT_EQ(value, static_cast<std::uint32_t>(peeked[0] | peeked[1] << 8 | peeked[2] << 16 | peeked[3] << 24));

        // Flushing a loading archive gives the read-ahead back: the file moves to the logical
        // position 4094 + 4, where others can read on directly.
        ar.Flush();
        EXPECT_EQ(ar.GetFile()->GetPosition(), 4098u);
        ar.Seek(10);
        std::uint8_t at10 = 0;
        ar >> at10;
        EXPECT_EQ(at10, bytes[10]);
    });

    CMemFile file;
    CArchive store(&file, CArchive::store);
    store << static_cast<std::int32_t>(1);
    EXPECT_EQ(store.GetPosition(), 4u);
    EXPECT_EQ(file.GetLength(), 0u) << "buffered until flushed";
    store.Flush();
    EXPECT_EQ(file.GetLength(), 4u);

    CMemFile unclosed;
    {
        CArchive forgotten(&unclosed, CArchive::store);
        forgotten << static_cast<std::int16_t>(5);
    }
    // The inner scope ends before this check, so the destructor has written the two bytes.
    EXPECT_EQ(unclosed.GetLength(), 2u) << "an archive that was not closed still writes its buffer";
}

// The bytes left are counted from the file's ends as the archive last saw them; every way
// the file can move under the archive (large reads past the buffer, direct reads after a
// flush, seeks, a file grown between flushes) must leave the count true.
TEST(Archive, BytesLeftFollowTheFileThroughBufferFillsDirectReadsFlushesAndSeeks)
{
    Bytes bytes(20000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13);
    // The file gets a copy, so bytes remains available for comparing what is read.
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load, 4096);
    EXPECT_EQ(ar.GetBytesLeft(), 20000u);

    std::uint8_t first = 0;
    ar >> first;
    EXPECT_EQ(ar.GetBytesLeft(), 19999u) << "after the first buffer fill";
    Bytes within(5000);
    ar.ReadExact(within.data(), within.size());
    EXPECT_EQ(ar.GetBytesLeft(), 14999u) << "across a second fill";
    Bytes large(9000);
    // 1 + 5000 + 9000 bytes are now consumed, 14001 in all, leaving 5999. The block begins at
    // index 5001.
    ar.ReadExact(large.data(), large.size());
    EXPECT_EQ(ar.GetBytesLeft(), 5999u) << "after a read straight into the caller's memory";
    EXPECT_EQ(large.front(), bytes[5001]);

    // Needed before using the file directly, since the file would otherwise stand at the end of
    // the read-ahead. The 999 bytes then run from 14001 to 15000.
    ar.Flush();
    Bytes direct(999);
    ASSERT_EQ(file.Read(direct.data(), direct.size()), direct.size());
    EXPECT_EQ(ar.GetBytesLeft(), 5000u) << "after the file was read directly";
    std::uint8_t next = 0;
    ar >> next;
    EXPECT_EQ(next, bytes[15000]);
    EXPECT_EQ(ar.GetBytesLeft(), 4999u);

    ar.Seek(19990);
    EXPECT_EQ(ar.GetBytesLeft(), 10u);
    ar >> next;
    EXPECT_EQ(ar.GetBytesLeft(), 9u);

    ar.Flush();
    // The file stands at 19991 after the flush. Appending moves it, so the position is put back
    // before the archive goes on; the new length 20003 leaves 12 bytes.
    const std::uint64_t at = file.GetPosition();
    file.SeekToEnd();
    const std::uint8_t more[3] = {1, 2, 3};
    file.Write(more, sizeof more);
    file.Seek(static_cast<std::int64_t>(at), CFile::begin);
    EXPECT_EQ(ar.GetBytesLeft(), 12u) << "a file grown between flushes";
}

TEST(Archive, ModeViolationsAndClosedArchivesRaise)
{
    CMemFile file;
    CArchive store(&file, CArchive::store);
    std::int32_t value = 0;
    try {
        store >> value;
        FAIL() << "read from a storing archive";
    } catch (const CArchiveException& e) {
        // The causes name what the archive is, not what was tried: reading from a storing archive
        // gives writeOnly, and writing to a loading one gives readOnly.
        EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
    }
    store.Close();
    EXPECT_THROW(store << value, CArchiveException);

    CMemFile input(Bytes{1, 2, 3, 4});
    CArchive load(&input, CArchive::load);
    try {
        load << value;
        FAIL() << "write to a loading archive";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
    }
}

TEST(Archive, ObjectIdentitiesAreNumberedPerArchive)
{
    int a = 0, b = 0;
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    EXPECT_EQ(ar.IdOfObject(nullptr), 0u);
    // Numbers follow the order in which addresses first appear. 0 is kept for null, and asking
    // again for a known address returns its old number without using up a new one.
    EXPECT_EQ(ar.IdOfObject(&a), 1u);
    EXPECT_EQ(ar.IdOfObject(&b), 2u);
    EXPECT_EQ(ar.IdOfObject(&a), 1u);

    CArchive other(&file, CArchive::load);
    // A loading archive has its own table, which knows nothing of the numbers given by ar,
    // although both use the same file.
    EXPECT_EQ(other.ObjectOfId(1), nullptr);
    other.SetObjectOfId(1, &b);
    EXPECT_EQ(other.ObjectOfId(1), &b);
    ar.Abort();
}

// The numbers of written objects by address: each address keeps the first number it was
// given, across the table's growth, also when the addresses share their low bits.
TEST(AddressIndex, KeepsTheFirstNumberOfEachAddress)
{
    // Entries 64 apart lie 512 bytes from each other, so their addresses share the low nine bits,
    // a hard case for a table that hashes by address. The array is static because its 2,560,000
    // bytes would burden the stack.
    static std::array<std::uint64_t, 64 * 5000> storage {};
    CAddressIndex index;
    EXPECT_EQ(index.find(&storage[0]), nullptr);
    for (std::uint32_t i = 0; i < 5000; ++i)
        ASSERT_EQ(index.emplace(&storage[i * 64], i + 1), std::make_pair(i + 1, true));
    for (std::uint32_t i = 0; i < 5000; ++i) {
        // A second emplace must ignore the new number 99999 and return the first one with false.
        // Running it after the 5000 insertions also shows that growth lost no entry.
        ASSERT_EQ(index.emplace(&storage[i * 64], 99999), std::make_pair(i + 1, false));
        ASSERT_NE(index.find(&storage[i * 64]), nullptr);
        EXPECT_EQ(*index.find(&storage[i * 64]), i + 1);
    }
    // An address inside the same array that was never added must not be found.
    EXPECT_EQ(index.find(&storage[1]), nullptr);
    EXPECT_EQ(index.size(), 5000u);
}
