// The source editor's text and a page's bytes: UTF-8 recognised, Latin-1 pages round-trip
// byte for byte, offsets and editor positions convert both ways.

#include "SourceBytes.h"

#include <gtest/gtest.h>

namespace {

TEST(SourceBytes, Utf8IsRecognisedAndOtherBytesAreLatin1)
{
    EXPECT_TRUE(IsUtf8Text(std::string("a\0b caf\xc3\xa9 \xe2\x82\xac", 13)));
    for (const char* bytes : {"caf\xe9", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"})
        EXPECT_FALSE(IsUtf8Text(bytes)) << bytes;

    // Every byte value survives the trip through the editor's text.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string text = Latin1ToUtf8(all);
    EXPECT_TRUE(IsUtf8Text(text));
    EXPECT_EQ(Utf8ToLatin1(text), all);
    // A character typed beyond Latin-1 becomes a character reference.
    EXPECT_EQ(Utf8ToLatin1("caf\xc3\xa9 \xe2\x82\xac"), "caf\xe9 &#8364;");
}

TEST(SourceBytes, OffsetsAndPositionsConvert)
{
    const std::string bytes = "\xe9t\xe9 x";
    const std::string text = Latin1ToUtf8(bytes);
    const std::pair<std::size_t, std::size_t> offsets[] = {{0, 0}, {1, 2}, {2, 3}, {3, 5}, {5, 7}, {9, 7}};
    for (const auto& [offset, position] : offsets) {
        EXPECT_EQ(Latin1OffsetToUtf8(bytes, offset), position) << offset;
        EXPECT_EQ(Utf8PositionToLatin1(text, position), std::min<std::size_t>(offset, bytes.size())) << position;
    }
}

}  // namespace
