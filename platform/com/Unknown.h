#pragma once

// Root of every component interface: objects live as long as someone holds a reference.

#include "HResult.h"

struct IUnknown {
    // Both return the new reference count; Release deletes the object when it reaches 0.
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};
