#pragma once

// The report generator's low-memory check. Free physical memory and free swap space are
// added up: from 2 MB on the check answers true and keeps a process-wide low-memory flag
// (set below 50 MB, cleared above 70 MB, unchanged in between). Below 2 MB a process of the
// NT family (every Linux process that called DetectWindowsNT) answers true; any other posts
// WM_LOW_MEMORY with both parameters 0 to the host's main window, when it registered one,
// and answers false.

#include "ipc/MessageTarget.h"

#include <cstdint>
#include <memory>

inline constexpr std::uint32_t WM_LOW_MEMORY = platform::ipc::WM_USER + 153;

// The check with the system's figures; true when the system does not give them.
bool CheckLowMemory();
// The check with the given free bytes of memory and swap added up.
bool CheckLowMemory(std::uint64_t freeBytes);
// The process-wide low-memory flag.
bool IsLowMemory();
// The host's main window that hears of a memory shortage; an expired or empty one is none.
void SetLowMemoryHostWindow(std::weak_ptr<platform::ipc::MessageTarget> window);
