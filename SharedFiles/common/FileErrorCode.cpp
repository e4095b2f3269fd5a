/*
 * Translates errno values into CError codes in one switch; values a caller handles alike, such as
 * EMFILE and ENFILE, share a code, and unlisted ones become the general error.
 */
#include "FileErrorCode.h"

#include "Error.h"

#include <cerrno>

int FileErrorCodeOfErrno(int err)
{
    switch (err) {
    case ENOENT:
        return CError::FILE_NOT_FOUND;
    case ENOTDIR:
        return CError::PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return CError::TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
        return CError::ACCESS_DENIED;
    case EROFS:
        return CError::WRITE_PROTECT;
    case ENOSPC:
        return CError::DISK_FULL;
    default:
        return CError::GENERAL_FILE_ERROR;
    }
}
