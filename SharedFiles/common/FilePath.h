#pragma once

// Local path helpers. Local paths are POSIX paths: "/" separates the parts and a path that
// begins with "/" is absolute; there are no drive letters or network shares.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "TextOrResource.h"

// The part of a path after its last "/", or the whole path when it has none; a pointer into
// the argument (nothing is copied). Every trace that names a source file uses it.
const char* FileNameFromPath(const char* path);
std::string_view FileNameFromPath(std::string_view path);

namespace UTL {

// Joins the parts with "/" into the buffer of size bytes: a part's own leading separators
// are skipped, a part that ends with one gets none added, and parts that are empty or only
// separators are left out; the first part keeps its leading "/" (the root). With
// trailingSeparator false the final separator is removed (a lone root stays "/"). When the
// result with its terminator does not fit, the buffer is emptied, size receives the length
// needed and the result is false.
bool MakePath(bool trailingSeparator, char* buffer, std::uint32_t& size, std::initializer_list<std::string_view> parts);

// The root of an absolute path, "/", into the buffer of size bytes (zero-filled first).
// False with an empty buffer for a relative path; false with size set to the length needed
// when the buffer is too small.
bool GetPathRoot(std::string_view path, char* buffer, std::uint32_t& size);

}  // namespace UTL

// The same join as UTL::MakePath: with "/" as the only separator the two agree.
bool MakePathEx(bool trailingSeparator, char* buffer, std::uint32_t& size, std::initializer_list<std::string_view> parts);

// True for a path that begins with "/".
bool IsAbsoluteFilePath(const TextOrResource& path);
