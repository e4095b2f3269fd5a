// Caps single allocations in the framework tests, so that a reader which trusts a length
// read from corrupt data fails loudly (out of memory) instead of swallowing gigabytes.

#include <cstdlib>
#include <new>

namespace {
constexpr std::size_t kLargestAllocation = std::size_t{256} << 20;
}

void* operator new(std::size_t size)
{
    if (size > kLargestAllocation)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
