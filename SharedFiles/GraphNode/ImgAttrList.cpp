#include "ImgAttrList.h"

#include "VarloRunTime.h"
#include "framework/Archive.h"

#include <array>
#include <cstring>

namespace {

constexpr std::size_t kBlockWidth = 20;
constexpr char kBlockKey[] = "ImgAttr1";

}  // namespace

void CImgAttrList::Serialize(CArchive& ar)
{
    std::array<char, kBlockWidth> block {};
    if (ar.IsStoring()) {
        std::memcpy(block.data(), kBlockKey, sizeof kBlockKey);
        ar.Write(block.data(), block.size());
        ar << static_cast<std::int32_t>(m_entries.size());
        for (const ImgAttr& entry : m_entries) {
            const std::uint32_t id = entry.image ? ar.IdOfObject(entry.image) : entry.storedImageId;
            ar << id << entry.text;
        }
        return;
    }

    ar.ReadExact(block.data(), block.size());
    if (std::memcmp(block.data(), kBlockKey, sizeof kBlockKey - 1) != 0)
        throw CVarloRunTime::CRuntimeException("Deserializing data that is not from CImgAttrList", "GraphNode", __LINE__);
    m_entries.clear();
    std::int32_t count = 0;
    ar >> count;
    for (std::int32_t i = 0; i < count; ++i) {
        ImgAttr entry;
        ar >> entry.storedImageId >> entry.text;
        m_entries.push_back(std::move(entry));
    }
}
