#pragma once

// How the fetch layer turns failures into the error codes of CError: a system error of a
// local file, an outcome of the internet layer, an HTTP status.

#include "inet/InetStatus.h"

#include <string>
#include <string_view>

// The code of a local file failure by its errno value: FILE_NOT_FOUND, PATH_NOT_FOUND,
// TOO_MANY_OPEN_FILES, ACCESS_DENIED, INVALID_DRIVE, WRITE_PROTECT, DISK_NOT_READY,
// SHARING_VIOLATION, LOCK_VIOLATION, DISK_FULL, else GENERAL_FILE_ERROR. ENOENT is
// PATH_NOT_FOUND when the file's folder is missing too, so the path is needed.
int ErrorCodeOfFileError(int systemError, const std::string& path);

// The code of a failed internet operation. Certificates that cannot be verified give NONE
// (81), the code the engine reports for them; a refused FTP command or any unexpected
// failure gives GENERAL_INTERNET_ERROR; an answer that cannot be read as HTTP gives
// SERVER_RETURNED_ERROR, with its reason (InternetAnswerReason) in the detail after " - ".
int ErrorCodeOfInternetStatus(platform::inet::Status status);
// Why a server's answer could not be read ("the server's headers are too large", "the server
// did not answer in HTTP"); empty for every other status.
std::string_view InternetAnswerReason(platform::inet::Status status);

// The code and message of an HTTP status that is not success ("any other": 63 and the
// message with the status number).
struct HttpStatusError {
    int code;
    std::string message;
};
HttpStatusError ErrorOfHttpStatus(int status);
// Reasons a fetch error carries in its detail (CError keeps only the code and the detail):
// a 401 to credentials (after " - " behind the address; other 401s ask for a password), and
// the redirects that end a chain as a broken link (INVALID_DESTINATION; the detail starts
// with the reason: "too many redirects", "redirect to an address a web site cannot use:
// ADDRESS", "redirect to ADDRESS, which could not be reached: WHY").
inline constexpr std::string_view kPasswordRefused = "the password was refused";
inline constexpr std::string_view kTooManyRedirects = "too many redirects";
inline constexpr std::string_view kUnusableRedirect = "redirect to an address a web site cannot use";
// True for a text that is an address's scheme: a letter, then letters, digits, "+", "-", ".".
bool IsSchemeText(std::string_view text);

class CError;

// A short text for the user saying why a fetch failed ("time-out: no answer from the
// server", "redirect loop", ...); HTTP failures read "<status text>". Empty without error.
std::string FailureReasonOf(const CError& error);
// The same text for an HTTP status that is not success, as a stored site map still knows it.
std::string FailureReasonOfStatus(int status);
// Why a link of a scheme the scan does not follow is broken: its scheme is a near miss of
// http or https ("misspelt scheme ttps: (http or https)"); empty for any other address.
std::string MisspeltSchemeReason(std::string_view address);
// The warning about a link that asks for credentials the scan was not given (a 401 or 407
// answer): the link exists and counts as valid, and the warning says why it was not read.
std::string ProtectedLinkWarning(const CError& error);
