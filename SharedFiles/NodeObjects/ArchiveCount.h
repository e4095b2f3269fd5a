#pragma once

// The 32-bit item counts that the system's own arrays and sets write ahead of their items.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CArchive;

// Writes count as a 32-bit signed value; a count beyond its range raises
// CArchiveException(generic).
void WriteItemCount(CArchive& ar, std::size_t count);

// Reads a 32-bit count. A negative count raises CArchiveException(generic); a count whose
// items cannot fit into the bytes left, at least minItemBytes each, raises
// CArchiveException(endOfFile) before anything is allocated for them.
std::int32_t ReadItemCount(CArchive& ar, std::uint64_t minItemBytes);

// A string array in the framework's collection form: the count (16 bits, or 0xFFFF and 32
// bits), then the texts. Reading bounds the count by the bytes left, so a corrupt count
// allocates nothing.
void WriteStringArray(CArchive& ar, const std::vector<std::string>& texts);
std::vector<std::string> ReadStringArray(CArchive& ar);
