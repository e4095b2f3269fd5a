/*
 * Builds the exception's text once, at construction, from the cause and the file name, so a
 * handler only fetches a stored string.
 */
#include "ArchiveException.h"

namespace {

// For endOfFile and the name a.dat this gives: Archive error in "a.dat": the data ends too early.
std::string BuildMessage(int cause, const std::string& fileName)
{
    std::string text = "Archive error";
    if (!fileName.empty())
        text += " in \"" + fileName + "\"";
    return text + ": " + CArchiveException::CauseText(cause);
}

}  // namespace

// The base is initialised before the members, so the message is built before fileName is moved
// from.
CArchiveException::CArchiveException(int cause, std::string fileName)
    : CException(BuildMessage(cause, fileName)), m_cause(cause), m_strFileName(std::move(fileName))
{
}

const char* CArchiveException::CauseText(int cause)
{
    switch (cause) {
    case none: return "no error";
    case generic: return "the data is not in the expected form";
    case readOnly: return "an archive opened for reading cannot be written";
    case endOfFile: return "the data ends too early";
    case writeOnly: return "an archive opened for writing cannot be read";
    case badIndex: return "a reference points to nothing read before";
    case badClass: return "an object of an unknown or unexpected class";
    case badSchema: return "an object stored by another version of the program";
    default: return "unknown cause";
    }
}
