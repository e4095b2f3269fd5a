#pragma once

// Implements the reference counting of an interface. An object starts with one reference,
// owned by whoever created it, and deletes itself when the last one is released.

#include "HResult.h"

#include <atomic>

template <class Interface>
class RefCounted : public Interface {
public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    ULONG AddRef() override { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }

    ULONG Release() override
    {
        ULONG left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    RefCounted() = default;
    ~RefCounted() override = default;

private:
    std::atomic<ULONG> m_refs{1};
};
