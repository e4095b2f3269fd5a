#pragma once

// Raised by the file classes; carries a portable cause, the operating system's error
// number and the name of the file.

#include "Exception.h"

#include <string>

class CFileException : public CException {
public:
    enum Cause : int {
        none = 0,
        generic,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    explicit CFileException(int cause = none, long osError = -1, std::string fileName = {});

    // Maps an errno value to a cause.
    static int OsErrorToException(int osError);
    [[noreturn]] static void ThrowOsError(int osError, const std::string& fileName = {});

    static const char* CauseText(int cause);

    int m_cause;
    long m_lOsError;  // errno, or -1 when the failure did not come from the system
    std::string m_strFileName;
};
