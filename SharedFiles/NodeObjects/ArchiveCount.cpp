/*
 * Writes and reads the counts ahead of archived items, checking them against the range of the type
 * or the bytes left, and archives string lists in the framework's own count form.
 */
#include "ArchiveCount.h"

#include "framework/Archive.h"

#include <limits>

void WriteItemCount(CArchive& ar, std::size_t count)
{
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw CArchiveException(CArchiveException::generic);
    ar << static_cast<std::int32_t>(count);
}

std::int32_t ReadItemCount(CArchive& ar, std::uint64_t minItemBytes)
{
    std::int32_t count = 0;
    ar >> count;
    if (count < 0)
        throw CArchiveException(CArchiveException::generic);
    // The product is taken in 64 bits, so a large count cannot wrap past the check. With
    // minItemBytes 2 and 100 bytes left, a count of 50 passes and 51 throws.
    if (static_cast<std::uint64_t>(count) * minItemBytes > ar.GetBytesLeft())
        throw CArchiveException(CArchiveException::endOfFile);
    return count;
}

void WriteStringArray(CArchive& ar, const std::vector<std::string>& texts)
{
    ar.WriteCount(texts.size());
    for (const std::string& text : texts)
        ar << text;
}

std::vector<std::string> ReadStringArray(CArchive& ar)
{
    const std::uint32_t count = ar.ReadCount();
    std::vector<std::string> texts;
    texts.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        texts.push_back(ar.ReadText());
    return texts;
}
