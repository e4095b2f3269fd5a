/*
 * Copies and archives a set of distinct texts, with one Serialize method for both directions.
 */
#include "StringSet.h"

#include "ArchiveCount.h"
#include "framework/Archive.h"

FW_IMPLEMENT_SERIAL(TStringSet, CObject, 1)

namespace {

// A text takes at least its length byte.
constexpr std::uint64_t kMinTextBytes = 1;

}  // namespace

TStringSet& TStringSet::operator=(const TStringSet& other)
{
    if (this != &other)
        m_texts = other.m_texts;
    return *this;
}

void TStringSet::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteItemCount(ar, m_texts.size());
        for (const std::string& text : m_texts)
            ar << text;
        return;
    }
    m_texts.clear();
    const std::int32_t count = ReadItemCount(ar, kMinTextBytes);
    // A text that occurs twice in the archive is inserted once, so the set can end up smaller than
    // count.
    for (std::int32_t i = 0; i < count; ++i)
        m_texts.insert(ar.ReadText());
}
