/*
 * Translates errno values into the portable causes and composes the user's text from cause, file
 * name and system error. ThrowOsError is the path for a failed system call: it maps the number,
 * then constructs the exception, which builds its message at once. The raw number is kept beside
 * the cause because several errno values share one cause.
 */
#include "FileException.h"

#include <cerrno>
#include <cstring>

namespace {

std::string BuildMessage(int cause, long osError, const std::string& fileName)
{
    std::string text = "File error";
    if (!fileName.empty())
        text += " on \"" + fileName + "\"";
    text += ": ";
    text += CFileException::CauseText(cause);
    // Only a positive number gets the system's own words in brackets; -1, for failures found by
    // the program itself, and 0 add nothing.
    if (osError > 0) {
        text += " (";
        text += std::strerror(static_cast<int>(osError));
        text += ")";
    }
    return text;
}

}  // namespace

// The text is built in the base initialiser, before fileName is moved into its member.
CFileException::CFileException(int cause, long osError, std::string fileName)
    : CException(BuildMessage(cause, osError, fileName)),
      m_cause(cause),
      m_lOsError(osError),
      m_strFileName(std::move(fileName))
{
}

// Numbers not listed become generic. No errno maps to endOfFile, since a read at the end returns 0
// and is no system error.
int CFileException::OsErrorToException(int osError)
{
    switch (osError) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EXDEV: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    // CFile::Open reports a folder with this number, so opening one appears as accessDenied.
    case EISDIR:
    case EEXIST: return accessDenied;
    case EBADF: return invalidFile;
    case ENOTEMPTY: return removeCurrentDir;
    case EMLINK: return directoryFull;
    case ESPIPE:
    case EOVERFLOW: return badSeek;
    case EIO: return hardIO;
    case EBUSY:
    case ETXTBSY: return sharingViolation;
    case EDEADLK:
    case ENOLCK: return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return generic;
    }
}

void CFileException::ThrowOsError(int osError, const std::string& fileName)
{
    throw CFileException(OsErrorToException(osError), osError, fileName);
}

const char* CFileException::CauseText(int cause)
{
    switch (cause) {
    case none: return "no error";
    case generic: return "the operation failed";
    case fileNotFound: return "the file does not exist";
    case badPath: return "the path is not valid";
    case tooManyOpenFiles: return "too many files are open";
    case accessDenied: return "access is denied";
    case invalidFile: return "the file is not open";
    case removeCurrentDir: return "the folder cannot be removed";
    case directoryFull: return "the folder is full";
    case badSeek: return "the position cannot be set";
    case hardIO: return "a hardware input or output error occurred";
    case sharingViolation: return "the file is in use";
    case lockViolation: return "the file is locked";
    case diskFull: return "the disk is full";
    case endOfFile: return "the end of the file was reached";
    default: return "unknown cause";
    }
}
