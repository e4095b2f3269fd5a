#pragma once

// Starts fetching the cache line of an address, for a read soon after. The compiler may drop
// a loop of __builtin_prefetch calls that does nothing else (it counts them as without
// effect), so on x86 the instruction is written out; elsewhere the builtin stands.

inline void PrefetchLine(const void* address)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address);
#endif
}
