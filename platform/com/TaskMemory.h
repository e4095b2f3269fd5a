#pragma once

// Memory that one module hands to another through an interface: the callee allocates with
// CoTaskMemAlloc and the caller frees with CoTaskMemFree. Every module of the process uses
// the same C allocator, so a block may cross between shared libraries.

#include <cstddef>
#include <cstdlib>

inline void* CoTaskMemAlloc(std::size_t size)
{
    return std::malloc(size == 0 ? 1 : size);
}

inline void CoTaskMemFree(void* block)
{
    std::free(block);
}
