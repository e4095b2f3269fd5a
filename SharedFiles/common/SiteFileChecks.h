#pragma once

// Small checks of the site folders and files.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class CError;

// True when the record holds one of the access failures: PERMISSION_DENIED, ACCESS_DENIED,
// WRITE_PROTECT, SHARING_VIOLATION or LOCK_VIOLATION.
bool IsFileAccessError(const CError& error);

// 0 when free memory and free swap space add up to less than 2 MB, else 1. The engine
// marks itself as of the Windows NT family (DetectWindowsNT), which always has enough.
// The system is asked at most once a second; calls in between give the last answer.
int CheckAvailableMemory();
// Free physical memory and free swap space added up, in bytes; nothing when the system
// does not say.
std::optional<std::uint64_t> FreeMemoryAndSwap();

// True when the extension (after the last ".") is "vts" in any case, or "c" followed by
// decimal digits only.
bool IsSiteMapFileName(std::string_view fileName);

// The page a web server answers for a folder: the name of the first of index.html,
// index.htm, default.html and default.htm that is a file in it; empty when there is none.
std::string FolderIndexPage(const std::filesystem::path& folder);
