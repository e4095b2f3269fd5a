#pragma once

// Raised when memory for a buffer or an object cannot be had.

#include "Exception.h"

class CMemoryException : public CException {
public:
    CMemoryException() : CException("Out of memory.") {}
};
