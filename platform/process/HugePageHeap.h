#pragma once

// Lets malloc back a program's heap with transparent huge pages. Programs that hold large
// site graphs spend most of a site-map load, and a fifth of a crawl, in the first writes
// to fresh 4 KiB heap pages; glibc's malloc asks the kernel for huge pages instead when the
// tunable "glibc.malloc.hugetlb=1" is set (it acts only where the kernel's THP mode is
// "madvise"). glibc reads tunables from GLIBC_TUNABLES once, before main(), and offers no
// call to change this one later, so UseHugePageHeap runs the program again through
// /proc/self/exe with the tunable added.

#include <optional>
#include <string>

namespace platform::process {

// The tunables text to run with: `current` (GLIBC_TUNABLES, null when unset) with
// "glibc.malloc.hugetlb=1" added, keeping every tunable the user set; nothing when
// `current` already names glibc.malloc.hugetlb (with any value: the user chose).
std::optional<std::string> TunablesWithHugePageHeap(const char* current);

// Called early in main(), before any thread starts or file is opened. When the heap tunable is
// not set yet, executes the same program again with the same argv (same process id, same
// open descriptors) and GLIBC_TUNABLES extended; it does not return then. In the
// re-executed program it puts GLIBC_TUNABLES back as the user had it, so child programs
// see the user's environment, and returns. Never re-executes twice; a failed exec is
// reported on stderr and the program goes on with the normal heap.
// GLIBC_TUNABLES=glibc.malloc.hugetlb=0 turns it off.
void UseHugePageHeap(char** argv);

}  // namespace platform::process
