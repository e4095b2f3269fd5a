#pragma once

// Raised by an archive that meets data it cannot read or an operation its mode forbids.

#include "Exception.h"

#include <string>

class CArchiveException : public CException {
public:
    enum Cause : int {
        none = 0,
        generic,    // malformed data or a value the format cannot hold
        readOnly,   // a write on a loading archive
        endOfFile,  // the data ended before the value did
        writeOnly,  // a read on a storing archive
        badIndex,   // a back-reference to nothing that was read before
        badClass,   // an unknown class, or one of another kind than expected
        badSchema,  // a class stored under another schema number than the program's
    };

    explicit CArchiveException(int cause = none, std::string fileName = {});

    // The cause's text, for messages and traces.
    static const char* CauseText(int cause);

    int m_cause;
    std::string m_strFileName;
};
