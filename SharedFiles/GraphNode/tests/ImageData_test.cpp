/*
 * Checks the binary record of CImageData, five 32-bit integers that are read back only from file
 * version 6 on, and then its copying. The fixture's store and load run Serialize over an in-memory
 * file, so a test sets the version, turns a sample into bytes and loads them, perhaps under
 * another version. The version is state shared by the whole process, so the fixture saves it
 * before each of its tests and restores it afterwards, even when an assertion fails.
 */
#include <gtest/gtest.h>

#include "ImageData.h"
#include "HelperSwitches.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

class ImageDataArchive : public ::testing::Test {
protected:
    void SetUp() override { m_savedVersion = GetSiteMapFileVersion(); }
    void TearDown() override { SetSiteMapFileVersion(m_savedVersion); }

    static Bytes store(CImageData& data)
    {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        data.Serialize(ar);
        // Closed before Detach, so that nothing the archive still holds is missing from the bytes.
        ar.Close();
        return file.Detach();
    }

    // Loads bytes into data; returns the bytes the record consumed.
    static std::uint64_t load(const Bytes& bytes, CImageData& data)
    {
        CMemFile file(bytes);
        CArchive ar(&file, CArchive::load);
        data.Serialize(ar);
        return ar.GetPosition();
    }

    static CImageData sample()
    {
        CImageData data;
        data.m_nWidth = 300;
        data.m_nHeight = -200;
        data.m_nComponents = 3;
        data.m_nPrecision = 8;
        data.m_nBitDepth = 0x01020304;
        return data;
    }

private:
    int m_savedVersion = 0;
};

}  // namespace

TEST_F(ImageDataArchive, StoresFiveLittleEndianIntegersWithoutKey)
{
    CImageData data = sample();
    // Low byte first: 300 is 0x012C, giving 2C 01 00 00, and -200 is 0xFFFFFF38, giving 38 FF FF
    // FF.
    const Bytes expected = {0x2C, 0x01, 0, 0, 0x38, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0,
                            8,    0,    0, 0, 0x04, 0x03, 0x02, 0x01};
    for (int version : {0, 5, 8}) {  // a writer always writes all five
        SetSiteMapFileVersion(version);
        EXPECT_EQ(store(data), expected) << "version " << version;
    }
}

TEST_F(ImageDataArchive, ReadsOnlyFromVersionSixOn)
{
    CImageData source = sample();
    const Bytes bytes = store(source);
    const struct {
        int version;
        bool read;
    } cases[] = {{0, false}, {1, false}, {4, false}, {5, false}, {6, true}, {7, true}, {8, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        SetSiteMapFileVersion(c.version);
        CImageData loaded;
        // 17 differs from both the stored 300 and the initial 0, so a field that was read or reset
        // would show.
        loaded.m_nWidth = 17;  // kept when nothing is read
        const std::uint64_t consumed = load(bytes, loaded);
        if (c.read) {
            EXPECT_EQ(consumed, 20u);
            EXPECT_EQ(loaded.m_nWidth, 300);
            EXPECT_EQ(loaded.m_nHeight, -200);
            EXPECT_EQ(loaded.m_nComponents, 3);
            EXPECT_EQ(loaded.m_nPrecision, 8);
            EXPECT_EQ(loaded.m_nBitDepth, 0x01020304);
        } else {
            EXPECT_EQ(consumed, 0u);
            EXPECT_EQ(loaded.m_nWidth, 17);
            EXPECT_EQ(loaded.m_nHeight, 0);
            EXPECT_EQ(loaded.m_nBitDepth, 0);
        }
    }
}

TEST_F(ImageDataArchive, ShortDataRaisesAnArchiveException)
{
    SetSiteMapFileVersion(8);
    CImageData source = sample();
    Bytes bytes = store(source);
    // Ten bytes hold two whole integers and half of the third. Below version 6 nothing would be
    // read, so nothing would run short.
    bytes.resize(10);
    CImageData loaded;
    EXPECT_THROW(load(bytes, loaded), CArchiveException);
}

TEST(ImageData, CopiesAllFiveFields)
{
    CImageData source;
    source.m_nWidth = 1;
    source.m_nHeight = 2;
    source.m_nComponents = 3;
    source.m_nPrecision = 4;
    source.m_nBitDepth = 5;
    const CImageData copy(source);
    CImageData assigned;
    assigned = source;
    const CImageData& self = assigned;
    assigned = self;  // assignment to itself changes nothing
    // The cast gives both pointers one type, which the braced list needs for its element type to
    // be deduced.
    for (const CImageData* data : {&copy, static_cast<const CImageData*>(&assigned)}) {
        EXPECT_EQ(data->m_nWidth, 1);
        EXPECT_EQ(data->m_nHeight, 2);
        EXPECT_EQ(data->m_nComponents, 3);
        EXPECT_EQ(data->m_nPrecision, 4);
        EXPECT_EQ(data->m_nBitDepth, 5);
    }
}
