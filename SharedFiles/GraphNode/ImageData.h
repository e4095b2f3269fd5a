#pragma once

// The pixel size of an image node and, where its format gives them, its colour details.
// The image header probe fills it and the node archives it.

#include "framework/Object.h"

#include <cstdint>

class CImageData : public CObject {
    FW_DECLARE_SERIAL(CImageData)

public:
    CImageData() = default;
    CImageData(const CImageData& other);
    CImageData& operator=(const CImageData& other);
    ~CImageData() override = default;

    // The five fields in order, each 4 bytes little-endian, without a key. They are read only
    // from site maps of file version 6 and later; older ones do not hold them, and the record
    // then keeps what it had.
    void Serialize(CArchive& ar) override;

    std::int32_t m_nWidth = 0;       // pixels
    std::int32_t m_nHeight = 0;      // pixels
    std::int32_t m_nComponents = 0;  // colour components (JPEG)
    std::int32_t m_nPrecision = 0;   // bits per sample (JPEG)
    std::int32_t m_nBitDepth = 0;    // bit depth (PNG)
};
