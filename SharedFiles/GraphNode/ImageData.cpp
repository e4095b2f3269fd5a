/*
 * Copies an image's measurements and moves them to and from an archive. Storing writes all five
 * fields whatever the file version, while loading first asks for the current site-map file
 * version, which must therefore be set before the read.
 */
#include "ImageData.h"

#include "HelperSwitches.h"
#include "framework/Archive.h"

FW_IMPLEMENT_SERIAL(CImageData, CObject, 1)

namespace {

// Site maps before this file version carry no image data.
constexpr int kFirstVersionWithImageData = 6;

}  // namespace

CImageData::CImageData(const CImageData& other)
    : CObject(other),
      m_nWidth(other.m_nWidth),
      m_nHeight(other.m_nHeight),
      m_nComponents(other.m_nComponents),
      m_nPrecision(other.m_nPrecision),
      m_nBitDepth(other.m_nBitDepth)
{
}

CImageData& CImageData::operator=(const CImageData& other)
{
    if (this != &other) {
        m_nWidth = other.m_nWidth;
        m_nHeight = other.m_nHeight;
        m_nComponents = other.m_nComponents;
        m_nPrecision = other.m_nPrecision;
        m_nBitDepth = other.m_nBitDepth;
    }
    return *this;
}

void CImageData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nWidth << m_nHeight << m_nComponents << m_nPrecision << m_nBitDepth;
    } else if (GetSiteMapFileVersion() >= kFirstVersionWithImageData) {
        // No key or count guards these 20 bytes, so order and widths must match the store above,
        // or everything read afterwards shifts.
        ar >> m_nWidth >> m_nHeight >> m_nComponents >> m_nPrecision >> m_nBitDepth;
    }
}
