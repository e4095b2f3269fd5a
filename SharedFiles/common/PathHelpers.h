#pragma once

// Path joins, folder creation and the drive questions of the common helpers. Local paths
// are POSIX paths with "/" as their root; drive types, network connections and short names
// do not exist, so those questions are answered as for a local fixed disk.

#include <string>
#include <string_view>

// Joins base and name with exactly one separator ("/" when one has to be added); a result
// of two or more characters loses a final "/" or "\". An empty base gives name.
void AppendPathPart(std::string_view base, std::string_view name, std::string& out);

// Creates every missing folder along path; the last part is a folder only when the path
// ends with "/". True when all exist at the end; false at the first folder that cannot be
// created (traced with the system error code). The folders it makes hold the user's own
// data (site information, work files) and are private to the user (0700).
bool CreatePathFolders(std::string_view path);

// True for the root folder ("/"; also the empty text, which every root contains).
bool IsLogicalDriveRoot(std::string_view text);
// False: there are no network or CD-ROM drive letters.
bool IsNetworkOrCdromPath(std::string_view path);
bool IsRemoteDrivePath(std::string_view path);
// Empty: no drive is a mapped network drive.
std::string GetNetworkConnectionName(std::string_view localDriveName);
// The path itself: there are no short names.
void GetShortPath(std::string_view longPath, std::string& shortPath);
// "/" for a local path; the first three characters of a drive text ("C:\") read from an
// old site map.
std::string GetPathRoot(std::string_view path);
// The folder of the running program, with its final "/".
std::string GetAppFolder();
// A file or folder of the programs' data (help pages, report templates), by its name in the
// program's folder: there in the build, in share/varlo of the install prefix once installed
// (bin/../share/varlo). The path beside the program when neither exists.
std::string GetProgramDataPath(const std::string& name);
// A component library the programs load (reporter, FTP component, scan-parameter editor),
// by its file name: in lib/ beside the build's bin/, in lib/varlo of the install prefix once
// installed. The path in lib/ when neither exists.
std::string GetComponentLibraryPath(const std::string& fileName);
// The product's "Vorlune" program beside the running program.
std::string GetVorlunePath();
