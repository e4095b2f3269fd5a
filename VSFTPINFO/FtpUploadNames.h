#pragma once

// Where PutFiles sends one local file. Names are relative to the scan root (a local folder)
// and separated by "\" ("/" counts the same); the remote file lies at the same place below
// the FTP root. A name that would reach outside either root is refused: one holding a NUL
// byte, a ".." segment, or (below a scan root) an absolute or drive path.

#include <string>

enum class FtpUploadDecision {
    Upload,       // the target is filled in
    Skip,         // an empty name or a local folder: not uploaded, not reported
    NoFolderPart, // a name without "\": not uploaded, not reported, with a runtime message
    Refused,      // a name that would leave a root: not uploaded, reported as failed
};

struct FtpUploadTarget {
    std::string localFile;
    std::string remoteFolder;  // created when missing; empty: no folder is created
    std::string remoteFile;
};

// The FTP root as PutFiles uses it: "./" for an empty one, else ending in "/".
std::string NormalizedFtpRoot(const std::string& ftpRoot);
// The scan root as PutFiles uses it: empty, or ending in "/".
std::string NormalizedScanRoot(const std::string& scanRoot);

// Decides for one name, with roots already normalised. reason explains a refusal.
FtpUploadDecision ResolveUploadName(const std::string& name, const std::string& ftpRoot, const std::string& scanRoot,
                                    FtpUploadTarget& target, std::string& reason);
