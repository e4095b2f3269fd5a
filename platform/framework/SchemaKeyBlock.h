#pragma once

// Schema key blocks: a class whose archive layout grew over time starts its data with a
// block of fixed width holding the key text of its layout, a NUL byte and "X" bytes up to
// the width. A reader compares the block with the keys it knows; data without a block is
// read from where the block would have started.

#include "Archive.h"

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// Block widths in use.
inline constexpr std::size_t kSiteModelKeyWidth = 20;
inline constexpr std::size_t kScanParameterKeyWidth = 21;

// Writes key, a NUL byte and "X" padding up to width through the archive. The key must be
// shorter than width (CArchiveException generic otherwise).
void WriteSchemaKeyBlock(CArchive& ar, std::string_view key, std::size_t width);

// Looks at the next width bytes of the archive and compares them, as a NUL-terminated
// text, with keys (newest first). Returns the index of the first equal key, the archive
// then standing after the block; returns -1 when none is equal or fewer than width bytes
// are left, the archive then standing where the block would have begun. blockText, when
// given, receives the bytes read up to the first NUL.
int ReadSchemaKeyBlock(CArchive& ar, std::span<const std::string_view> keys, std::size_t width,
                       std::string* blockText = nullptr);
int ReadSchemaKeyBlock(CArchive& ar, std::initializer_list<std::string_view> keys, std::size_t width,
                       std::string* blockText = nullptr);
