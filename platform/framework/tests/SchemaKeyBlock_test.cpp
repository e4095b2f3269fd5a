/*
 * Checks the fixed-width key block that marks which layout the following data uses.
 * WriteSchemaKeyBlock stores a key in a given width, and ReadSchemaKeyBlock compares the block
 * with a list of known keys, returning the index of the match or -1. On a match the archive stands
 * just after the block; otherwise it stands where it was, so data without a block can still be
 * read. The reading tests place the block across the archive's buffer boundary and run on both
 * memory and disk files.
 */
#include <gtest/gtest.h>

#include "ArchiveTestHelpers.h"
#include "TestEnvironment.h"
#include "framework/SchemaKeyBlock.h"

#include <memory>

using testsupport::Bytes;
using testsupport::BytesOf;
using testsupport::Concat;
using testsupport::Stored;

namespace {

// The order matters: the result is an index into this list, so "element6" gives 0, "element3"
// gives 3 and "element1" gives 5.
constexpr std::string_view kElementKeyTexts[] = {"element6", "element5", "element4",
                                                "element3", "element2", "element1"};
constexpr std::span<const std::string_view> kElementKeys(kElementKeyTexts);

// Files the key-block tests run on: memory and disk, since each moves its position its own way.
struct Storage {
    const char* name;
    std::function<std::unique_ptr<CFile>(const Bytes&)> open;
};

std::vector<Storage> Storages(const testsupport::TempDir& dir)
{
    // The disk opener captures this path by value because it is called after this function has
    // returned. Each disk open rewrites the same file.
    auto path = (dir / "keys.bin").string();
    return {
        {"memory", [](const Bytes& bytes) { return std::make_unique<CMemFile>(bytes); }},
        {"disk",
         [path](const Bytes& bytes) {
             testsupport::writeFile(path, std::string(bytes.begin(), bytes.end()));
             return std::make_unique<CFile>(path, CFile::modeRead);
         }},
    };
}

// Padding that puts the next byte 6 bytes before the end of the first 4096-byte buffer.
constexpr std::size_t kPadding = 4090;

// Lays out padding, block and a trailing 77. With a width of 20, six bytes of the block fall in
// the first buffer and 14 in the next; the 77 reads back correctly only if the archive stops
// exactly after the block.
Bytes DataWithBlock(std::string_view key, std::size_t width)
{
    return Stored([&](CArchive& ar) {
        ar.Write(Bytes(kPadding, 0x11).data(), kPadding);
        WriteSchemaKeyBlock(ar, key, width);
        ar << static_cast<std::int32_t>(77);
    });
}

}  // namespace

TEST(SchemaKeyBlock, BlockIsKeyNulAndXPaddingToTheWidth)
{
    Bytes bytes = Stored([](CArchive& ar) { WriteSchemaKeyBlock(ar, "VARLO PARM 2.0.08", kScanParameterKeyWidth); });
    // 17 characters, the NUL and three X make 21 bytes; the site-model block below is 8 + 1 + 11 =
    // 20.
    EXPECT_EQ(bytes, Concat({BytesOf("VARLO PARM 2.0.08"), {0x00, 'X', 'X', 'X'}}));
    bytes = Stored([](CArchive& ar) { WriteSchemaKeyBlock(ar, "element6", kSiteModelKeyWidth); });
    EXPECT_EQ(bytes, Concat({BytesOf("element6"), {0x00}, Bytes(11, 'X')}));

    CMemFile file;
    CArchive ar(&file, CArchive::store);
    // The key has 21 characters and the width is 20, so it is refused rather than cut.
    EXPECT_THROW(WriteSchemaKeyBlock(ar, "a key of twenty chars", kSiteModelKeyWidth), CArchiveException);
}

TEST(SchemaKeyBlock, ABlockStraddlingTheBufferBoundaryIsMatchedNewestFirst)
{
    testsupport::TempDir dir;
    struct Case {
        const char* key;
        int index;
    };
    const Case cases[] = {{"element6", 0}, {"element3", 3}, {"element1", 5}};
    for (const Storage& storage : Storages(dir)) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(storage.name) + " " + c.key);
            auto file = storage.open(DataWithBlock(c.key, kSiteModelKeyWidth));
            // The archive works on the raw file pointer, so file is declared first and is
            // destroyed after it.
            CArchive ar(file.get(), CArchive::load);
            Bytes padding(kPadding);
            ar.ReadExact(padding.data(), padding.size());
            std::string seen;
            EXPECT_EQ(ReadSchemaKeyBlock(ar, kElementKeys, kSiteModelKeyWidth, &seen), c.index);
            EXPECT_EQ(seen, c.key);
            // 4090 + 20 = 4110: the position counts what the archive has consumed, not how far the
            // file was read to fill the buffer.
            EXPECT_EQ(ar.GetPosition(), kPadding + kSiteModelKeyWidth);
            std::int32_t after = 0;
            ar >> after;
            EXPECT_EQ(after, 77);
        }
    }
}

TEST(SchemaKeyBlock, DataWithoutAKnownBlockIsReadFromWhereTheBlockWouldStart)
{
    testsupport::TempDir dir;
    // Old data: integers where a block would be; a block of an unknown key; data too short
    // for a whole block even though its first bytes spell a known key.
    Bytes oldData = Stored([](CArchive& ar) {
        ar.Write(Bytes(kPadding, 0x11).data(), kPadding);
        // Eight integers give 32 bytes, more than one block, so a whole block can be read here and
        // must then be given back.
        for (std::int32_t i = 1; i <= 8; ++i)
            ar << i;
    });
    Bytes unknownKey = DataWithBlock("element9", kSiteModelKeyWidth);
    // Only 10 of the 20 bytes are present: the key matches, but an incomplete block must still
    // count as no block.
    Bytes shortData = Concat({Bytes(kPadding, 0x11), BytesOf("element6"), {0x00, 'X'}});

    for (const Storage& storage : Storages(dir)) {
        SCOPED_TRACE(storage.name);
        {
            auto file = storage.open(oldData);
            CArchive ar(file.get(), CArchive::load);
            Bytes padding(kPadding);
            ar.ReadExact(padding.data(), padding.size());
            EXPECT_EQ(ReadSchemaKeyBlock(ar, kElementKeys, kSiteModelKeyWidth), -1);
            EXPECT_EQ(ar.GetPosition(), kPadding);
            for (std::int32_t i = 1; i <= 8; ++i) {
                std::int32_t value = 0;
                ar >> value;
                EXPECT_EQ(value, i);
            }
        }
        for (const Bytes* data : {&unknownKey, &shortData}) {
            auto file = storage.open(*data);
            CArchive ar(file.get(), CArchive::load);
            Bytes padding(kPadding);
            ar.ReadExact(padding.data(), padding.size());
            EXPECT_EQ(ReadSchemaKeyBlock(ar, kElementKeys, kSiteModelKeyWidth), -1);
            EXPECT_EQ(ar.GetPosition(), kPadding);
            // Both data sets have a key starting with 'e' at this place, so reading it shows that
            // nothing was consumed.
            char first = 0;
            ar >> first;
            EXPECT_EQ(first, 'e');
        }
    }
}
