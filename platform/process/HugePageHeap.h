#pragma once

// Lets the heap of a program be backed with transparent huge pages. Programs that hold large
// site graphs spend most of a site-map load, and a fifth of a crawl, in the first writes
// to fresh 4 KiB heap pages. Each allocator reads its setting once, before main(), and
// offers no call to change it later, so UseHugePageHeap runs the program again through
// /proc/self/exe with the setting added to the allocator's variable:
// - glibc's malloc asks the kernel for huge pages when the tunable
//   "glibc.malloc.hugetlb=1" is in GLIBC_TUNABLES (it acts only where the kernel's THP mode
//   is "madvise");
// - jemalloc (cmake/VarloAllocator.cmake) does with "thp:always" in MALLOC_CONF; a program
//   whose built-in settings have it already is not run again.

#include <optional>
#include <string>

namespace platform::process {

// The tunables text to run with: `current` (GLIBC_TUNABLES, null when unset) with
// "glibc.malloc.hugetlb=1" added, keeping every tunable the user set; nothing when
// `current` already names glibc.malloc.hugetlb (with any value: the user chose).
std::optional<std::string> TunablesWithHugePageHeap(const char* current);

// The same for jemalloc: `current` (MALLOC_CONF, null when unset) after "thp:always", so
// that every option the user set still wins; nothing when `current` names thp.
std::optional<std::string> MallocConfWithHugePageHeap(const char* current);

// Called early in main(), before any thread starts or file is opened. When the heap's
// setting is not in effect yet, executes the same program again with the same argv (same
// process id, same open descriptors) and the allocator's variable extended; it does not
// return then. In the re-executed program it puts the variable back as the user had it, so
// child programs see the user's environment, and returns. Never re-executes twice; a failed
// exec is reported on stderr and the program goes on with the normal heap.
// GLIBC_TUNABLES=glibc.malloc.hugetlb=0 (or MALLOC_CONF=thp:never) turns it off.
void UseHugePageHeap(char** argv);

}  // namespace platform::process
