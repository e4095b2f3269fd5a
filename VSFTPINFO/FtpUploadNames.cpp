/*
 * Maps one name from an upload list to a local and a remote path, or decides against uploading it.
 * ResolveUploadName works on a backslashed copy, so both separators split alike, and turns the
 * pieces back to "/" when it joins them to the roots. It joins by plain concatenation, so both
 * roots must have been normalised first. Use the target only when the answer is Upload, since
 * localFile can already be set for other answers.
 */
#include "FtpUploadNames.h"

#include "FtpWininet.h"

#include <algorithm>
#include <cctype>

namespace {

// The name with every "/" as "\", the separator of the names the desktop hands over.
std::string Backslashed(const std::string& name)
{
    std::string out = name;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

std::string Slashed(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

bool HasDotDotSegment(const std::string& backslashed)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = backslashed.find('\\', start);
        const std::string segment = backslashed.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Whole segments are compared: a\..\b is caught, while a..b passes.
        if (segment == "..")
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

}  // namespace

std::string NormalizedFtpRoot(const std::string& ftpRoot)
{
    if (ftpRoot.empty())
        return "./";
    return ftpRoot.back() == '/' ? ftpRoot : ftpRoot + "/";
}

std::string NormalizedScanRoot(const std::string& scanRoot)
{
    if (scanRoot.empty())
        return {};
    const char last = scanRoot.back();
    return last == '/' || last == '\\' ? Slashed(scanRoot) : Slashed(scanRoot) + "/";
}

FtpUploadDecision ResolveUploadName(const std::string& name, const std::string& ftpRoot, const std::string& scanRoot,
                                    FtpUploadTarget& target, std::string& reason)
{
    target = {};
    if (name.empty())
        return FtpUploadDecision::Skip;
    if (name.find('\0') != std::string::npos) {
        reason = "the name holds a NUL byte";
        return FtpUploadDecision::Refused;
    }
    const std::string backslashed = Backslashed(name);
    if (HasDotDotSegment(backslashed)) {
        reason = "the name holds a \"..\" segment";
        return FtpUploadDecision::Refused;
    }
    std::string relative = backslashed;
    if (!scanRoot.empty()) {
        // One leading separator is dropped and the rest taken as relative to the scan root; a
        // second one, as in \\host\x, is still there afterwards and is refused below.
        if (!relative.empty() && relative.front() == '\\')
            relative.erase(0, 1);
        const bool drive = relative.size() >= 2 && relative[1] == ':' &&
                           std::isalpha(static_cast<unsigned char>(relative[0]));
        if ((!relative.empty() && relative.front() == '\\') || drive) {
            reason = "the name is an absolute path";
            return FtpUploadDecision::Refused;
        }
        target.localFile = scanRoot + Slashed(relative);
    } else {
        target.localFile = Slashed(name);
    }
    // A path that does not exist also answers false, so it is not skipped here.
    if (CFtpWininet::is_local_folder(target.localFile))
        return FtpUploadDecision::Skip;
    const std::size_t last = backslashed.rfind('\\');
    // The test uses the full name, so \a.txt passes with an empty folder while a.txt does not.
    if (last == std::string::npos)
        return FtpUploadDecision::NoFolderPart;
    const std::string fileName = backslashed.substr(last + 1);
    if (fileName.empty() || fileName == ".") {
        reason = "the name has no file part";
        return FtpUploadDecision::Refused;
    }
    if (!scanRoot.empty()) {
        const std::size_t lastInRelative = relative.rfind('\\');
        // With scan root /w/ and FTP root ./, the name \sub\a.txt gives /w/sub/a.txt locally,
        // folder ./sub/ and remote file ./sub/a.txt.
        const std::string folder = lastInRelative == std::string::npos ? std::string() : relative.substr(0, lastInRelative + 1);
        target.remoteFolder = ftpRoot + Slashed(folder);
        target.remoteFile = target.remoteFolder + fileName;
    } else {
        // Without a scan root the folders of the name are dropped and remoteFolder stays empty.
        target.remoteFile = ftpRoot + fileName;
    }
    return FtpUploadDecision::Upload;
}
