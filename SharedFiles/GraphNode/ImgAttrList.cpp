/*
 * Archives a page's image texts behind a fixed-width key block. Entries and storedIds are paired
 * by position: loading fills both in step, and storing falls back on the identity at the same
 * index while an image pointer is null.
 */
#include "ImgAttrList.h"

#include "VarloRunTime.h"
#include "framework/Archive.h"

#include <array>
#include <cstring>

// Two entries and the list's size fill one 48-byte block of the allocator.
static_assert(sizeof(void*) != 8 || sizeof(ImgAttr) == 16);

namespace {

constexpr std::size_t kBlockWidth = 20;
constexpr char kBlockKey[] = "ImgAttr1";

}  // namespace

void CImgAttrList::Serialize(CArchive& ar, std::vector<std::uint32_t>& storedIds)
{
    std::array<char, kBlockWidth> block {};
    if (ar.IsStoring()) {
        // Copies nine bytes, the terminating zero included; the load compares only the first eight
        // and ignores the rest of the block.
        std::memcpy(block.data(), kBlockKey, sizeof kBlockKey);
        ar.Write(block.data(), block.size());
        ar << static_cast<std::int32_t>(m_entries.size());
        std::size_t at = 0;
        for (const ImgAttr& entry : m_entries) {
            // With storedIds {7} and two null images, the entries are written with 7 and 0.
            const std::uint32_t stored = at < storedIds.size() ? storedIds[at] : 0;
            ar << (entry.image ? ar.IdOfObject(entry.image) : stored) << entry.text;
            ++at;
        }
        return;
    }

    ar.ReadExact(block.data(), block.size());
    if (std::memcmp(block.data(), kBlockKey, sizeof kBlockKey - 1) != 0)
        throw CVarloRunTime::CRuntimeException("Deserializing data that is not from CImgAttrList", "GraphNode", __LINE__);
    m_entries.clear();
    storedIds.clear();
    std::int32_t count = 0;
    ar >> count;
    for (std::int32_t i = 0; i < count; ++i) {
        ImgAttr entry;
        std::uint32_t id = 0;
        ar >> id >> entry.text;
        storedIds.push_back(id);
        m_entries.push_back(std::move(entry));
    }
}
