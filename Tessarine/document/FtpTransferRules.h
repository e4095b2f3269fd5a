#pragma once

// The display-free rules of the document's FTP work: which remote file a page is, where an
// edited page goes on the server, which names a deployment sends and which marks it clears,
// the FTP problem dialog's sentence, the deployment dialog's texts, and the local copies of
// remote files (a private folder, files created exclusively, mode 0600).

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ftpdoc {

inline constexpr const char* kProductName = "VARLO Tessarine";
inline constexpr const char* kNotAFileMessage =
    "Please select another item, this entry does not resolve to an actual file.";

// A remote file's name is plain: not empty, not "." or "..", and without
// # | < > ? * : / \ " , a NUL byte or another control character.
bool IsPlainRemoteFileName(std::string_view name);

// The part of the page's address below the site root: the root's text cut before its last
// "/" must lead the page's text; then the rest (starting with "/"). Otherwise the page's
// own path.
std::string RelativePartOfPage(std::string_view siteRootText, std::string_view pageText, std::string_view pagePath);

// The starting folder and a relative part joined with exactly one "/" between them: an empty
// part leaves the folder ending in "/", an empty folder gives the part with a leading "/",
// both empty give "/".
std::string JoinRemotePath(std::string_view startingPath, std::string_view relative);

// The server folder that a page of pagePath goes to: the page's folder below the start
// address's folder (startPath up to its last "/"), joined to the starting folder. Nothing when
// the page lies outside the start folder (compared by the site's case rule).
std::optional<std::string> UploadFolderOfPage(std::string_view pagePath, std::string_view startPath,
                                              std::string_view startingPath, bool caseSensitive);

// One file marked for deployment: its mark (the entry of the set) and the name handed to the
// FTP component ("/" + its path relative to the local site root).
struct DeployName {
    std::string entry;
    std::string name;
};
struct DeployPlan {
    std::vector<DeployName> files;
    // Entries that are no file below the local site root (sent nowhere, left marked).
    std::vector<std::string> refused;
};

// The local path of a marked entry: a file address's decoded path, or the text itself when
// it is a path. Empty when it is neither.
std::string LocalPathOfEntry(std::string_view entry);

// The names of the marked entries below the local site root (an absolute folder): relative,
// without "." or ".." segments, and still below the root once every symbolic link on the way
// is resolved (a link out of the site would send an outside file); the others are refused.
DeployPlan PlanDeployment(const std::set<std::string>& marks, const std::string& siteRoot, bool caseSensitive);

// The entries still to be marked after an upload that returned the failed names: a file
// stays marked when a failed name is its name as sent or its local path, compared whole.
std::vector<std::string> EntriesToUnmark(const DeployPlan& plan, const std::string& siteRoot,
                                         const std::vector<std::string>& failedNames);

// What the FTP problem dialog explains.
struct FtpProblem {
    // The failed operation's error record: its code and its detail text.
    bool hasError = false;
    int code = 0;
    std::string detail;
    bool generalFailure = false;
    int failedCount = 0;
    // The failed names, each followed by CR LF.
    std::string failedFiles;
};

// Error codes the sentence is chosen by.
enum FtpErrorCode : int {
    kGeneralInternetError = 32,
    kInternetCannotConnect = 33,
    kInternetResetConnection = 34,
    kInvalidUrlError = 36,
    kRequestTimedOut = 40,
    kInvalidUsernameError = 43,
    kInvalidPasswordError = 44,
    kUnableToLogin = 48,
    kFtpReadFailure = 64,
};

// Splits an error detail "first - second" at its first " - "; a text without " - " (a hyphen
// inside a word, a "-" at either end) is all first part.
void SplitErrorDetail(const std::string& detail, std::string& first, std::string& second);

// The dialog's message.
std::string FtpProblemMessage(const FtpProblem& problem);

// The deployment dialog's destination ("" without a server): the server with a "/" at its
// end, then the starting folder, without a final "/".
std::string DeployDestination(const std::string& server, const std::string& startingPath);
// Its texts.
std::string DeployDestinationText(const std::string& server, const std::string& startingPath);
std::string DeployFileCountText(int count);
inline constexpr const char* kNothingMarkedMessage = "No files are marked for deployment.";
inline constexpr const char* kDeployDoneMessage = "The marked files were deployed.";
inline constexpr const char* kNoServerQuestion =
    "No FTP server is set for this site. Do you want to enter the FTP settings now?";

// The private folder of local copies of remote files: <user data>/varlo/FTP, mode 0700, the
// user's own real folder. Empty (error set) when it cannot be made so.
std::string LocalCopyFolder(std::string& error);

// Writes the bytes to a new file of the folder named like fileName (page.html, then
// page0.html, page1.html, ...; a name without "." gets the counter at its end), created
// exclusively with mode 0600. The path, or empty with error set: a file not written whole is
// removed.
std::string WriteLocalCopy(const std::string& folder, const std::string& fileName, const std::uint8_t* bytes,
                           std::size_t size, std::string& error);

}  // namespace ftpdoc
