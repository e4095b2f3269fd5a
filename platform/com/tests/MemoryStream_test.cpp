/*
 * Tests the in-memory IStream, the ComPtr that holds it and the CStreamFile that lets a CArchive
 * work on it. Reference counts are observed through the return value of AddRef, which is the count
 * after the addition, so each such probe is paired with a Release.
 */
#include <gtest/gtest.h>

#include "ComPtr.h"
#include "MemoryStream.h"
#include "StreamFile.h"
#include "framework/Archive.h"

#include <string>

namespace {

// Uses EXPECT because an ASSERT cannot return from a function that has a result.
ComPtr<IStream> NewStream()
{
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateMemoryStream(stream.ReleaseAndGetAddressOf()), S_OK);
    return stream;
}

// Rewinds, then reads at most 64 bytes, enough for the short texts here. It leaves the stream just
// after the bytes read.
std::string ReadAll(IStream* stream)
{
    EXPECT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    std::string text(64, '\0');
    ULONG got = 0;
    EXPECT_EQ(stream->Read(text.data(), static_cast<ULONG>(text.size()), &got), S_OK);
    text.resize(got);
    return text;
}

}  // namespace

TEST(MemoryStream, ReadsWritesSeeksAndResizes)
{
    ComPtr<IStream> stream = NewStream();
    ULONG written = 0;
    EXPECT_EQ(stream->Write("hello", 5, &written), S_OK);
    EXPECT_EQ(written, 5u);
    std::uint64_t position = 0;
    // Two past the end of five bytes is position 7; the one-byte write there makes the size 8, and
    // the gap at 5 and 6 reads as zeros.
    EXPECT_EQ(stream->Seek(2, STREAM_SEEK_END, &position), S_OK);
    EXPECT_EQ(position, 7u);
    EXPECT_EQ(stream->Write("!", 1, nullptr), S_OK);
    StreamStat stat;
    EXPECT_EQ(stream->Stat(&stat), S_OK);
    EXPECT_EQ(stat.cbSize, 8u);
    EXPECT_EQ(ReadAll(stream.get()), std::string("hello\0\0!", 8));

    char byte;
    // Starts at 9 so that the check for 0 proves Read sets the count even when it has nothing to
    // deliver.
    ULONG got = 9;
    EXPECT_EQ(stream->Read(&byte, 1, &got), S_OK) << "reading at the end is no failure";
    EXPECT_EQ(got, 0u);

    EXPECT_EQ(stream->SetSize(3), S_OK);
    EXPECT_EQ(ReadAll(stream.get()), "hel");
    EXPECT_EQ(stream->Seek(-1, STREAM_SEEK_SET, nullptr), E_INVALIDARG);
    EXPECT_EQ(stream->Stat(nullptr), E_POINTER);
    EXPECT_TRUE(FAILED(E_INVALIDARG));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_EQ(CreateMemoryStream(nullptr), E_POINTER);
}

TEST(ComPtr, CopiesShareAndReleaseOneReferenceEach)
{
    IStream* raw = nullptr;
    ASSERT_EQ(CreateMemoryStream(&raw), S_OK);
    {
        ComPtr<IStream> shared(raw);  // adds a reference: 2
        ComPtr<IStream> copy = shared;  // 3
        EXPECT_EQ(raw->AddRef(), 4u);
        EXPECT_EQ(raw->Release(), 3u);
        ComPtr<IStream> moved = std::move(copy);
        // The moved-from pointer is examined on purpose: a move hands over the reference, so the
        // count stays at 3 before the probe.
        EXPECT_FALSE(copy);
        EXPECT_EQ(raw->AddRef(), 4u);
        raw->Release();
    }
    EXPECT_EQ(raw->AddRef(), 2u) << "the holders released theirs";
    raw->Release();
    ComPtr<IStream> last = ComPtr<IStream>::Adopt(raw);  // takes the creator's reference
    EXPECT_EQ(last->AddRef(), 2u);
    last->Release();
}

TEST(StreamFile, CarriesAnArchiveAndLeavesTheCallersReferenceAlone)
{
    ComPtr<IStream> stream;
    {
        CStreamFile file;
        ASSERT_TRUE(file.CreateMemoryStream());
        CArchive ar(&file, CArchive::store);
        ar << std::string(5000, 'q') << static_cast<std::int32_t>(5);
        ar.Close();
        // 5000 characters need a three-byte length (a 0xFF marker and a 16-bit number), then come
        // the text and the four-byte integer.
        EXPECT_EQ(file.GetLength(), 3u + 5000 + 4);
        stream = file.Detach();
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(stream->AddRef(), 2u) << "the detached stream holds only our reference";
    stream->Release();

    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    {
        CStreamFile file;
        // Attach borrows the stream; the count checked after this block shows that the file kept
        // no reference.
        file.Attach(stream.get());
        CArchive ar(&file, CArchive::load);
        std::string text;
        std::int32_t value = 0;
        ar >> text >> value;
        EXPECT_EQ(text, std::string(5000, 'q'));
        EXPECT_EQ(value, 5);
        ar.Close();
        std::uint64_t position = 0;
        stream->Seek(0, STREAM_SEEK_CUR, &position);
        EXPECT_EQ(position, 3u + 5000 + 4) << "closing leaves the stream after the data read";
    }
    EXPECT_EQ(stream->AddRef(), 2u);
    stream->Release();
}
