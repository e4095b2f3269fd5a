/*
 * Checks CVFile on local files: reading a document by line, quoted line, token, byte, piece or as
 * a whole, the codes that failed opens give, writing, and probing image sizes. The image test
 * reads fixture files; the others work in a TempDir and mostly fill doc.txt through openText
 * before comparing the reads with fixed expectations. Successive reads of a CVFile carry on from
 * one position, so the order of the calls is part of what a test checks. Errors come back in a
 * CError that the test passes in and inspects afterwards.
 */
#include "ImageData.h"
#include "TestEnvironment.h"
#include "VFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

// Opens a local file holding text for reading.
void openText(CVFile& file, const TempDir& dir, const std::string& text, CError& error)
{
    writeFile(dir / "doc.txt", text);
    file.open((dir / "doc.txt").string(), CVFile::kOpenRead, error);
}

// Collects lines until the document ends or a read fails. The text left by a failing read is still
// added as the last entry, so callers check the error as well as the lines.
std::vector<std::string> linesOf(CVFile& file, int n, CError& error)
{
    std::vector<std::string> lines;
    // One byte more than the n given to read_line, which leaves room for a terminator after n
    // characters.
    std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
    while (!file.at_end() && error.is_ok()) {
        file.read_line(buffer.data(), n, error);
        lines.emplace_back(buffer.data());
    }
    return lines;
}

TEST(VFileLocalTest, LinesEndAtCrLfOrNulAndSwallowOneFurtherLineEnd)
{
    // In "a\n\n\nb" the first LF ends "a" and the second is swallowed with it; the third then ends
    // an empty line and "b" follows. The text with a NUL byte is built with its length, 14,
    // because a plain literal would be cut at the NUL and the case would no longer hold "three".
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"CR LF pairs", "a\r\n\r\nb", {"a", "", "b"}},
        {"single LF bytes: the second is swallowed", "a\n\nb", {"a", "b"}},
        {"LF CR counts as one line end", "a\n\rb\n", {"a", "b"}},
        {"three LF give one empty line", "a\n\n\nb", {"a", "", "b"}},
        {"a NUL byte ends the document", std::string("one\ntwo\0three\n", 14), {"one", "two"}},
        {"no final line end", "last", {"last"}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVFile file;
        CError error;
        openText(file, dir, c.text, error);
        ASSERT_TRUE(error.is_ok());
        EXPECT_EQ(linesOf(file, 80, error), c.lines);
        EXPECT_TRUE(error.is_ok());
    }
}

TEST(VFileLocalTest, LineThatFillsTheDestinationIsAnError)
{
    TempDir dir;
    // With n = 3, "ab" fits because its two characters and the terminator fill the three bytes.
    // "abc" would need a fourth byte, so it already counts as too long.
    const struct {
        std::string text;
        int n;
        bool fails;
    } cases[] = {
        {"abc\nx", 3, true},   // exactly n characters
        {"abcd\nx", 3, true},  // more than n
        {"ab\nx", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CVFile file;
        CError error;
        openText(file, dir, c.text, error);
        // Larger than any n used here and zeroed, so the std::string built below finds a
        // terminator even after a failed read.
        char buffer[8] = {};
        file.read_line(buffer, c.n, error);
        EXPECT_EQ(error.code_of(), c.fails ? CError::OUT_OF_MEMORY : CError::NO_ERROR_CODE);
        EXPECT_LE(std::string(buffer).size(), static_cast<std::size_t>(c.n));
    }
}

TEST(VFileLocalTest, QuotedLinesRunToTheSecondQuoteAndAlwaysEndWithOne)
{
    TempDir dir;
    CVFile file;
    CError error;
    // The first read stops at the second quote, and the next one passes over both CR LF pairs to
    // reach "7,". That last line has no closing quote, so its final character, the "d", gives way
    // to one and no error is raised.
    openText(file, dir, "12,\"/a b.htm\"\r\n\r\n7,\"unterminated", error);
    ASSERT_TRUE(error.is_ok());
    char buffer[64];
    file.read_quoted_line(buffer, sizeof buffer, error);
    EXPECT_STREQ(buffer, "12,\"/a b.htm\"");
    file.read_quoted_line(buffer, sizeof buffer, error);
    EXPECT_STREQ(buffer, "7,\"unterminate\"");
    EXPECT_TRUE(error.is_ok());
    EXPECT_TRUE(file.at_end());

    CVFile small;
    openText(small, dir, "1,\"a long target\"", error);
    // Six bytes hold five characters and the terminator. The first five of the text are 1,"a and a
    // space; the space is replaced by the closing quote, and here the cut is reported as an error.
    char tiny[6];
    small.read_quoted_line(tiny, sizeof tiny, error);
    EXPECT_STREQ(tiny, "1,\"a\"");
    EXPECT_EQ(error.code_of(), CError::OUT_OF_MEMORY);
}

TEST(VFileLocalTest, TokensAreTagsOrRunsOfText)
{
    TempDir dir;
    CVFile file;
    CError error;
    // The tab inside the tag comes back as a space. "<br" has no ">" of its own: the next "<" ends
    // it and starts a new token, so no text is lost between them.
    openText(file, dir, "<a\thref=x>link text<b><br<i>", error);
    char buffer[64];
    std::vector<std::string> tokens;
    while (!file.at_end()) {
        file.read_token(buffer, sizeof buffer, error, true);
        tokens.emplace_back(buffer);
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"<a href=x>", "link text", "<b>", "<br", "<i>"}));

    CVFile limited;
    openText(limited, dir, "<abcdefgh>", error);
    // Four characters and the terminator fit, so the tag is cut to "<abc" and still ends properly.
    char five[5];
    limited.read_token(five, sizeof five, error, false);
    EXPECT_STREQ(five, "<abc");
}

TEST(VFileLocalTest, EmptyFileIsBufferedAndEndedAtOnce)
{
    TempDir dir;
    CVFile file;
    CError error;
    openText(file, dir, "", error);
    EXPECT_TRUE(error.is_ok());
    EXPECT_TRUE(file.at_end());
    EXPECT_EQ(file.buffered_length(), 0);
    // Reading past the end gives a NUL, the same value that marks the end of a document.
    EXPECT_EQ(file.get_byte(), '\0');
}

TEST(VFileLocalTest, ReadInPiecesCopiesAndSumsAsByteByByte)
{
    // read() must give the text, the position and the offset sums that get_byte gives one
    // byte at a time: pieces starting at odd and even offsets, bytes above 127, NUL bytes
    // (which read() copies and reads past, where get_byte ends), a piece longer than what
    // is left.
    std::string high;
    // The values run from 1 to 255 and start again at 1, so no NUL byte gets in and the sums can
    // be compared offset by offset.
    for (int i = 0; i < 300; ++i)
        high += static_cast<char>(i % 255 + 1);
    // Long texts are summed eight bytes at a time in lanes emptied every 2,048 bytes: one of
    // every byte value, and one of the largest magnitude (-128) only.
    std::string wide;
    // 5003 bytes are two blocks of 2,048 and 907 more, which are 113 groups of eight and three
    // single bytes. Full blocks, a partly filled block and a tail are thus covered in one text.
    for (int i = 0; i < 5003; ++i)
        wide += static_cast<char>(i % 255 + 1);
    const std::string texts[] = {"ab\x81", high, std::string("abc\0def", 7), std::string("\0x", 2), "<a href=x>",
                                 wide, std::string(5001, '\x80')};
    for (const std::string& text : texts) {
        // Odd piece sizes make later pieces start at odd offsets, where the roles of the two sums
        // swap. 4099 spans more than two blocks in one call and is longer than the short texts.
        for (const std::int32_t piece : {1, 2, 7, 1000, 4099}) {
            SCOPED_TRACE(testing::Message() << text.size() << " bytes in pieces of " << piece);
            TempDir dir;
            CError error;
            // get_byte ends at a NUL byte: it reads the text with NUL bytes replaced by bytes
            // that add 1 each to its sums.
            std::string withoutNul = text;
            std::replace(withoutNul.begin(), withoutNul.end(), '\0', '\x01');
            // Each replaced NUL adds 1 to the bytewise sums and nothing to the piecewise ones; for
            // "abc\0def" the totals differ by 1.
            const auto nuls = static_cast<std::int32_t>(std::count(text.begin(), text.end(), '\0'));
            CVFile bytewise;
            openText(bytewise, dir, withoutNul, error);
            while (!bytewise.at_end())
                bytewise.get_byte();
            CVFile piecewise;
            openText(piecewise, dir, text, error);
            std::string got;
            std::vector<char> buffer(static_cast<std::size_t>(piece) + 1);
            for (;;) {
                // The length is both the request and the result: read() overwrites it with the
                // number of bytes copied. It must be set again on each round, or a short piece
                // would shrink the following requests.
                std::int32_t length = piece;
                piecewise.read(buffer.data(), length);
                // The terminator is written after the copied bytes even when none are left, which
                // is why the buffer has piece + 1 bytes.
                ASSERT_EQ(buffer[static_cast<std::size_t>(length)], '\0');
                if (length == 0)
                    break;
                got.append(buffer.data(), static_cast<std::size_t>(length));
            }
            EXPECT_EQ(got, text);
            EXPECT_EQ(piecewise.read_position(), bytewise.read_position());
            EXPECT_EQ(piecewise.odd_offset_sum() + piecewise.even_offset_sum() + nuls,
                      bytewise.odd_offset_sum() + bytewise.even_offset_sum());
            // The count of NUL bytes does not tell at which offsets they lie, so with any present
            // only the total of both sums can be compared.
            if (nuls == 0) {
                EXPECT_EQ(piecewise.odd_offset_sum(), bytewise.odd_offset_sum());
                EXPECT_EQ(piecewise.even_offset_sum(), bytewise.even_offset_sum());
            }
            EXPECT_TRUE(piecewise.at_end());

            // Taken at once from the same place, after a first piece: the same text, position
            // and sums, and nothing left to read.
            CVFile taken;
            openText(taken, dir, text, error);
            // Limited to the text's size, so the first piece never asks for more than there is.
            // With 7 bytes of text and a piece of 1000 it asks for 7, and the rest taken below
            // must be empty.
            std::int32_t first = std::min<std::int32_t>(piece, static_cast<std::int32_t>(text.size()));
            taken.read(buffer.data(), first);
            const std::string rest = taken.take_document();
            EXPECT_EQ(std::string(buffer.data(), static_cast<std::size_t>(first)) + rest, text);
            EXPECT_EQ(taken.read_position(), piecewise.read_position());
            EXPECT_EQ(taken.odd_offset_sum(), piecewise.odd_offset_sum());
            EXPECT_EQ(taken.even_offset_sum(), piecewise.even_offset_sum());
            EXPECT_TRUE(taken.at_end());
            // A request above zero, so the 0 checked afterwards must have been set by read().
            std::int32_t none = piece;
            taken.read(buffer.data(), none);
            EXPECT_EQ(none, 0);
            EXPECT_EQ(taken.take_document(), "");
        }
    }
}

TEST(VFileLocalTest, BytesAddUpByOffsetAndSecondLoadEmptiesTheBuffer)
{
    TempDir dir;
    CVFile file;
    CError error;
    openText(file, dir, "ab\x81", error);
    EXPECT_EQ(file.get_byte(), 'a');
    EXPECT_EQ(file.get_byte(), 'b');
    EXPECT_EQ(file.get_byte(), '\x81');
    // Offsets 0 and 2 are even: 'a' (97) and |-127|; offset 1 is odd: 'b' (98).
    EXPECT_EQ(file.even_offset_sum(), 97 + 127);
    EXPECT_EQ(file.odd_offset_sum(), 98);
    EXPECT_TRUE(file.at_end());

    // The bytes were already loaded and read to the end, so another load finds nothing more and
    // leaves an empty buffer in place of the old one.
    file.load_file_data_into_buffer(0);
    EXPECT_EQ(file.buffered_length(), 0);
    EXPECT_EQ(file.copy_of_buffer(), "");
}

TEST(VFileLocalTest, OpenFailuresMapToFileErrorCodes)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    // A named pipe nobody writes to: opening it for reading must not wait for a writer.
    ASSERT_EQ(::mkfifo((dir / "pipe.htm").c_str(), 0600), 0);
    // Creating a file fails only through its folder here, hence PATH_NOT_FOUND, while a missing
    // file in an existing folder gives FILE_NOT_FOUND. Writing does not create the file.
    const struct {
        const char* name;
        std::filesystem::path path;
        int mode;
        int code;
    } cases[] = {
        {"missing file", dir / "missing.htm", CVFile::kOpenRead, CError::FILE_NOT_FOUND},
        {"missing folder", dir / "nofolder" / "a.htm", CVFile::kOpenCreate, CError::PATH_NOT_FOUND},
        {"a folder", dir / "folder", CVFile::kOpenRead, CError::ACCESS_DENIED},
        {"a named pipe", dir / "pipe.htm", CVFile::kOpenRead, CError::ACCESS_DENIED},
        {"write to a missing file", dir / "missing.htm", CVFile::kOpenWrite, CError::FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVFile file;
        CError error;
        file.open(c.path.string(), c.mode, error);
        EXPECT_EQ(error.code_of(), c.code);
    }

    CVFile file;
    CError error;
    // The check reports OPEN_ERROR for a missing file, where open() reports FILE_NOT_FOUND.
    file.verify_local_external((dir / "missing.htm").string(), error);
    EXPECT_EQ(error.code_of(), CError::OPEN_ERROR);
    // Without this the OPEN_ERROR of the first check could still be seen after the second.
    error.clear();
    writeFile(dir / "there.htm", "x");
    file.verify_local_external((dir / "there.htm").string(), error);
    EXPECT_TRUE(error.is_ok());
    // Checking a file does not make it the object's own location.
    EXPECT_EQ(file.location(), "");
}

TEST(VFileLocalTest, WrittenFileReadsBackAndBackslashesAreSlashes)
{
    TempDir dir;
    // Long enough that a write handling only part of the data would show when the file is read
    // back.
    const std::string text(10000, 'w');
    {
        CVFile file;
        CError error;
        std::string path = (dir / "out.htm").string();
        std::replace(path.begin(), path.end(), '/', '\\');
        file.open(path, CVFile::kOpenCreate, error);
        ASSERT_TRUE(error.is_ok());
        file.write(text.data(), text.size(), error);
        EXPECT_TRUE(error.is_ok());
        // Closed explicitly so that an error at closing is seen, and before the file is read back
        // from disk.
        file.close(error);
        EXPECT_TRUE(error.is_ok());
    }
    EXPECT_EQ(testsupport::readFile(dir / "out.htm"), text);

    CVFile nothingOpen;
    CError error;
    nothingOpen.write("x", 1, error);
    EXPECT_EQ(error.code_of(), CError::WRITE_ERROR);
}

TEST(VFileLocalTest, ImageDataComesFromTheLoadedDocumentByKind)
{
    const std::filesystem::path fixtures = VFILE_FIXTURE_DIR;
    // Each lambda sets only the fields its format supplies; the others keep the defaults of
    // CImageData and are compared too. The kind decides the probe, not the content: the same PNG
    // yields data under 30 and only defaults under 1.
    const struct {
        const char* file;
        int kind;
        CImageData expected;
    } cases[] = {
        {"three_by_two.gif", 3, [] { CImageData d; d.m_nWidth = 3; d.m_nHeight = 2; return d; }()},
        {"sixteen_by_eight.jpg", 4,
         [] { CImageData d; d.m_nWidth = 16; d.m_nHeight = 8; d.m_nComponents = 1; d.m_nPrecision = 8; return d; }()},
        {"four_by_three.bmp", 5, [] { CImageData d; d.m_nWidth = 4; d.m_nHeight = 3; return d; }()},
        {"five_by_four.png", 30, [] { CImageData d; d.m_nWidth = 5; d.m_nHeight = 4; d.m_nBitDepth = 8; return d; }()},
        {"five_by_four.png", 1, CImageData()},  // a page kind is not probed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CVFile file;
        CError error;
        file.open((fixtures / c.file).string(), CVFile::kOpenRead, error);
        ASSERT_TRUE(error.is_ok());
        // The probe starts at the beginning whatever was read before.
        file.get_byte();
        CImageData data;
        file.get_image_data(data, c.kind, error);
        EXPECT_EQ(data.m_nWidth, c.expected.m_nWidth);
        EXPECT_EQ(data.m_nHeight, c.expected.m_nHeight);
        EXPECT_EQ(data.m_nComponents, c.expected.m_nComponents);
        EXPECT_EQ(data.m_nPrecision, c.expected.m_nPrecision);
        EXPECT_EQ(data.m_nBitDepth, c.expected.m_nBitDepth);
        // The probe must leave the whole document in the buffer, including the byte read before
        // it.
        EXPECT_EQ(file.buffered_length(), static_cast<std::int32_t>(std::filesystem::file_size(fixtures / c.file)));
    }
}

}  // namespace
