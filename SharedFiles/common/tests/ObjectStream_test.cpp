/*
 * Checks that an object serialized into a memory stream can be loaded from it again, and what
 * becomes of the stream and its reference count on the way. CreateStream returns an owning
 * pointer, empty if serializing throws, and ArchiveFromStream loads an object and can release one
 * reference for the caller. The tests load whole, null, shortened and hand-made streams.
 * SplitWordBytes, a separate helper, is checked at the end.
 */
#include <gtest/gtest.h>

#include "Error.h"
#include "ObjectStream.h"
#include "com/MemoryStream.h"
#include "framework/Archive.h"

#include <functional>
#include <stdexcept>

namespace {

// The last argument comes back through text4_of, while text2_of stays empty; the round trip checks
// both.
CError SampleError()
{
    CError error;
    error.set(CError::KEY_NOT_FOUND, "CLinkGraph", "frame_nodes_of", "http://example.test/a");
    return error;
}

// The current reference count, read by adding and dropping one.
ULONG References(IStream* stream)
{
    // AddRef returns the raised count: with one owner it gives 2, Release goes back to 1, and 1 is
    // returned. The caller must hold a reference, or Release would destroy the stream.
    ULONG count = stream->AddRef();
    stream->Release();
    return count - 1;
}

// Writes a few bytes, then fails the way it was told to.
class CFailingObject : public CObject {
public:
    explicit CFailingObject(std::function<void()> fail) : m_fail(std::move(fail)) {}
    void Serialize(CArchive& ar) override
    {
        // Data is written first so that the failure meets a stream already begun.
        ar << static_cast<std::int32_t>(1);
        m_fail();
    }

private:
    std::function<void()> m_fail;
};

}  // namespace

TEST(ObjectStream, AFailingSerialiserGivesNoStream)
{
    // An archive error, a file error and an unrelated standard exception must all end in an empty
    // pointer; one that escaped from CreateStream would fail the test.
    const std::function<void()> failures[] = {
        [] { throw CArchiveException(CArchiveException::generic); },
        [] { throw CFileException(CFileException::diskFull); },
        [] { throw std::runtime_error("unexpected"); },
    };
    for (const auto& fail : failures) {
        CFailingObject object(fail);
        EXPECT_FALSE(UTL::CreateStream(object));
    }
}

TEST(ObjectStream, AnObjectCrossesAStreamAndComesBackEqual)
{
    CError sent = SampleError();
    ComPtr<IStream> stream = UTL::CreateStream(sent);
    ASSERT_TRUE(stream);
    // Starts at 99 so that the zero checked below must have come from Seek.
    std::uint64_t position = 99;
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_CUR, &position), S_OK);
    EXPECT_EQ(position, 0u) << "a new stream is positioned at its beginning";
    EXPECT_EQ(References(stream.get()), 1u) << "the caller owns the only reference";

    CError received;
    EXPECT_TRUE(UTL::ArchiveFromStream(received, stream.get(), false));
    EXPECT_EQ(received.code_of(), CError::KEY_NOT_FOUND);
    EXPECT_EQ(received.text4_of(), "http://example.test/a");
    EXPECT_EQ(received.text2_of(), "");
    EXPECT_EQ(References(stream.get()), 1u) << "without the release flag the count stays";
}

TEST(ObjectStream, NullStreamLoadsNothingAndSucceeds)
{
    CError untouched = SampleError();
    // The release flag is set although there is nothing to release; the object keeps its fields.
    EXPECT_TRUE(UTL::ArchiveFromStream(untouched, nullptr, true));
    EXPECT_EQ(untouched.code_of(), CError::KEY_NOT_FOUND);
    EXPECT_EQ(untouched.text4_of(), "http://example.test/a");
}

TEST(ObjectStream, ReleaseFlagDropsOneReferenceOnSuccessAndOnFailure)
{
    CError sent = SampleError();
    for (bool truncated : {false, true}) {
        SCOPED_TRACE(truncated ? "truncated" : "whole");
        ComPtr<IStream> stream = UTL::CreateStream(sent);
        ASSERT_TRUE(stream);
        if (truncated) {
            // The stream ends inside the detail text.
            StreamStat stat;
            ASSERT_EQ(stream->Stat(&stat), S_OK);
            ASSERT_EQ(stream->SetSize(stat.cbSize - 3), S_OK);
        }
        // The count goes from 1 to 2 here and back to 1 in the call, on failure as well. Without
        // this line the call would drop the reference that the ComPtr still releases at the end of
        // the loop body.
        stream->AddRef();  // the reference that the call releases
        CError received;
        EXPECT_EQ(UTL::ArchiveFromStream(received, stream.get(), true), !truncated);
        EXPECT_EQ(References(stream.get()), 1u);
    }
}

TEST(ObjectStream, TruncatedStreamsFailWithoutTrustingLengths)
{
    // A code, then a detail text whose prefix claims 4 GB in a few bytes.
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateMemoryStream(stream.ReleaseAndGetAddressOf()), S_OK);
    // The code 65 comes first, low byte first. Further on, FF and then FF FF each pass on to a
    // wider length field, and FE FF FF FF is read as 4294967294, though only the "x" follows.
    const std::uint8_t bytes[] = {65, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 'x'};
    ASSERT_EQ(stream->Write(bytes, sizeof bytes, nullptr), S_OK);
    // Writing left the position at the end, where loading would find no data.
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    CError received;
    EXPECT_FALSE(UTL::ArchiveFromStream(received, stream.get(), false));
    EXPECT_EQ(received.code_of(), 65) << "fields read before the failure stay";
}

TEST(ObjectStream, SplitWordBytesKeepsTheHighByteInPlace)
{
    unsigned high = 0, low = 0;
    EXPECT_EQ(UTL::SplitWordBytes(0x1234, &high, &low), 0x1200u);
    EXPECT_EQ(high, 0x1200u);
    EXPECT_EQ(low, 0x34u);
    // Either output may be null. Without the high one the whole word is returned, 0xABCD instead
    // of 0xAB00.
    EXPECT_EQ(UTL::SplitWordBytes(0xABCD, nullptr, &low), 0xABCDu);
    EXPECT_EQ(low, 0xCDu);
    EXPECT_EQ(UTL::SplitWordBytes(0x0177, &high, nullptr), 0x0100u);
}
