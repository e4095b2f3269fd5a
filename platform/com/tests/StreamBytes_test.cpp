#include <gtest/gtest.h>

#include "StreamBytes.h"

#include <cstdint>
#include <vector>

TEST(StreamBytes, BytesGoThroughAStreamAndBackWhole)
{
    std::vector<std::uint8_t> bytes(70000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    bytes[0] = 0;  // NUL bytes are bytes like any other
    ComPtr<IStream> stream = StreamFromBytes(bytes);
    ASSERT_TRUE(stream);
    // The stream starts at its beginning, and its bytes are read whole wherever it stands.
    std::uint8_t first = 0xFF;
    ULONG got = 0;
    ASSERT_EQ(stream->Read(&first, 1, &got), S_OK);
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(BytesOfStream(stream.get()), bytes);
    EXPECT_EQ(BytesOfStream(stream.get()), bytes);
}

TEST(StreamBytes, NoBytesMeanNoStreamAndNoStreamNoBytes)
{
    EXPECT_FALSE(StreamFromBytes({}));
    EXPECT_TRUE(BytesOfStream(nullptr).empty());
}
