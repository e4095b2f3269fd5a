/*
 * Translates errno values, internet statuses and HTTP statuses into CError codes, and turns error
 * records into short reasons for people to read. FailureReasonOf works mainly from the code, but
 * for some codes it takes the reason out of the record's detail text, so the wording and the " - "
 * separator of those details are a contract with whoever writes them. FailureReasonOfStatus and
 * ProtectedLinkWarning build on it. Nothing here keeps state between calls.
 */
#include "FetchErrorCodes.h"

#include "Error.h"
#include "UriFactory.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

// Maps an errno value left by a failed file operation; the path matters for ENOENT alone, where it
// decides between a missing file and a missing folder.
int ErrorCodeOfFileError(int systemError, const std::string& path)
{
    switch (systemError) {
    case ENOENT: {
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::error_code ignored;
        // For "/a/b/c.txt" the folder "/a/b" is tested: if it is no directory the path is at
        // fault, otherwise the file. A bare name has an empty parent and counts as a missing file.
        // The error_code overload keeps the test from throwing.
        if (!folder.empty() && !std::filesystem::is_directory(folder, ignored))
            return CError::PATH_NOT_FOUND;
        return CError::FILE_NOT_FOUND;
    }
    case ENOTDIR:
    case ENAMETOOLONG: return CError::PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return CError::TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    // Trying to write to a folder as if it were a file gives EISDIR, which is reported like a
    // missing permission.
    case EISDIR: return CError::ACCESS_DENIED;
    case ENODEV:
    case ENXIO: return CError::INVALID_DRIVE;
    case EROFS: return CError::WRITE_PROTECT;
    case ENOMEDIUM: return CError::DISK_NOT_READY;
    case ETXTBSY:
    case EBUSY: return CError::SHARING_VIOLATION;
    case EAGAIN:
    case EDEADLK: return CError::LOCK_VIOLATION;
    case ENOSPC:
    case EDQUOT: return CError::DISK_FULL;
    default: return CError::GENERAL_FILE_ERROR;
    }
}

int ErrorCodeOfInternetStatus(platform::inet::Status status)
{
    using platform::inet::Status;
    switch (status) {
    case Status::Ok: return CError::NO_ERROR_CODE;
    case Status::Stopped: return CError::REMOTE_CONNECTION_CANCELLED;
    case Status::TimedOut: return CError::REQUEST_TIMED_OUT;
    case Status::CannotConnect: return CError::INTERNET_CANNOT_CONNECT;
    case Status::ConnectionReset: return CError::INTERNET_RESET_CONNECTION;
    case Status::NameNotResolved: return CError::NAME_NOT_RESOLVED_ERROR;
    case Status::InvalidUrl: return CError::INVALID_URL_ERROR;
    case Status::UnsupportedScheme: return CError::UNRECOGNIZED_SCHEME_ERROR;
    // NONE is an error here, not success: FailureReasonOf words it as a refused certificate, while
    // NO_ERROR_CODE stands for success.
    case Status::CertificateUntrusted: return CError::NONE;
    case Status::LoginFailed: return CError::UNABLE_TO_LOGIN;
    case Status::HeaderNotFound: return CError::HEADER_NOT_FOUND;
    // Both cases share one code; InternetAnswerReason supplies the words that tell them apart.
    case Status::HeadersTooLarge:
    case Status::NotHttp: return CError::SERVER_RETURNED_ERROR;
    case Status::ServerRefused:
    case Status::InvalidState:
    case Status::InvalidArgument:
    case Status::LocalFileError:
    case Status::Failed: return CError::GENERAL_INTERNET_ERROR;
    }
    // The switch has no default, so a compiler can warn when a new status has no case; a value
    // outside the enumerators ends up here.
    return CError::GENERAL_INTERNET_ERROR;
}

// Gives words for the two statuses that ErrorCodeOfInternetStatus folds into
// SERVER_RETURNED_ERROR, and an empty view for the others. The views point to string literals, so
// they stay valid.
std::string_view InternetAnswerReason(platform::inet::Status status)
{
    using platform::inet::Status;
    switch (status) {
    case Status::HeadersTooLarge: return "the server's headers are too large";
    case Status::NotHttp: return "the server did not answer in HTTP";
    default: return {};
    }
}

// Pairs a code with a detail text. Success statuses have no case of their own: 200 would come back
// as BAD_INTERNET_STATUS_CODE, so the caller must have decided already that the status is a
// failure.
HttpStatusError ErrorOfHttpStatus(int status)
{
    const std::string prefix = "connect_and_make_http_request - ";
    switch (status) {
    case 301: return {CError::SERVER_PAGE_MOVED_PERM_ERROR, prefix + "page has moved permanently"};
    case 302:
    case 303:
    case 307: return {CError::SERVER_PAGE_MOVED_TEMP_ERROR, prefix + "page has moved temporarily"};
    case 308: return {CError::SERVER_PAGE_MOVED_PERM_ERROR, prefix + "page has moved permanently"};
    case 304: return {CError::SERVER_PAGE_NOT_MODIFIED_ERROR, prefix + "page not modified"};
    case 400: return {CError::SERVER_BAD_REQUEST_ERROR, prefix + "bad request"};
    case 401: return {CError::SERVER_UNAUTHORIZED_ERROR, prefix + "unauthorized access"};
    case 403: return {CError::SERVER_FORBIDDEN_ERROR, prefix + "access to page is forbidden"};
    case 404: return {CError::SERVER_FILE_NOT_FOUND_ERROR, prefix + "page not found"};
    // The text is the same as for 401, so only the code shows that the proxy, not the site, wants
    // the login.
    case 407: return {CError::PROXY_UNAUTHORIZED_ERROR, prefix + "unauthorized access"};
    case 500: return {CError::SERVER_INTERNAL_ERROR, prefix + "internal server error"};
    case 501: return {CError::SERVER_NOT_IMPLEMENTED_ERROR, prefix + "server not implemented error"};
    case 502: return {CError::SERVER_BAD_GATEWAY_ERROR, prefix + "bad gateway"};
    case 503: return {CError::SERVER_SERVICE_UNAVAILABLE_ERROR, prefix + "service unavailable"};
    default:
        return {CError::BAD_INTERNET_STATUS_CODE, prefix + "Unhandled http error code: " + std::to_string(status)};
    }
}

// Returns an empty string for a record without an error; a code without a case falls back to the
// record's own name for it.
std::string FailureReasonOf(const CError& error)
{
    switch (error.code_of()) {
    case CError::NO_ERROR_CODE: return {};
    case CError::REQUEST_TIMED_OUT: return "time-out: no answer from the server";
    case CError::READ_TIMED_OUT: return "time-out or failure while reading the document";
    case CError::INTERNET_CANNOT_CONNECT: return "the server refused the connection";
    case CError::INTERNET_RESET_CONNECTION: return "the server reset the connection";
    case CError::NAME_NOT_RESOLVED_ERROR: return "the host name could not be resolved";
    case CError::INVALID_URL_ERROR: return "invalid address";
    case CError::UNRECOGNIZED_SCHEME_ERROR: return "unsupported address scheme";
    case CError::NONE: return "the server's certificate was refused";
    case CError::INVALID_DESTINATION: {
        const std::string detail = error.text4_of();
        // These two beginnings mark a detail that already reads as a reason and is returned whole;
        // other details are replaced by the general phrase.
        if (detail.starts_with(kTooManyRedirects) || detail.starts_with("redirect to "))
            return detail;
        return "redirect loop";
    }
    case CError::UNABLE_TO_LOGIN: return "the login was refused";
    case CError::FTP_READ_FAILURE: return "the file could not be read from the FTP server";
    case CError::REMOTE_CONNECTION_CANCELLED: return "the request was cancelled";
    case CError::FILE_NOT_FOUND: return "file not found";
    case CError::OPEN_ERROR: return "the file cannot be opened";
    case CError::PATH_NOT_FOUND: return "folder not found";
    case CError::ACCESS_DENIED:
    case CError::PERMISSION_DENIED: return "access denied";
    case CError::SERVER_PAGE_MOVED_PERM_ERROR: return "moved permanently";
    case CError::SERVER_PAGE_MOVED_TEMP_ERROR: return "moved temporarily";
    case CError::SERVER_PAGE_NOT_MODIFIED_ERROR: return "not modified";
    case CError::SERVER_BAD_REQUEST_ERROR: return "bad request";
    case CError::SERVER_UNAUTHORIZED_ERROR:
        // The ending of the detail separates a password that was refused from one that is still
        // needed, as both come with the same code.
        return error.text4_of().ends_with(kPasswordRefused) ? std::string(kPasswordRefused) : "a password is needed";
    case CError::PROXY_UNAUTHORIZED_ERROR: return "the proxy needs a password";
    case CError::SERVER_FORBIDDEN_ERROR: return "forbidden";
    case CError::SERVER_FILE_NOT_FOUND_ERROR: return "not found";
    case CError::SERVER_INTERNAL_ERROR: return "internal server error";
    case CError::SERVER_NOT_IMPLEMENTED_ERROR: return "not implemented";
    case CError::SERVER_BAD_GATEWAY_ERROR: return "bad gateway";
    case CError::SERVER_SERVICE_UNAVAILABLE_ERROR: return "service unavailable";
    case CError::BAD_INTERNET_STATUS_CODE: return "unexpected HTTP status";
    case CError::SERVER_RETURNED_ERROR: {
        // The detail holds the address and, after " - ", why the answer could not be read.
        const std::string detail = error.text4_of();
        const std::size_t dash = detail.find(" - ");
        // Skips the three characters of the separator: "address - bad reply" gives "bad reply".
        // The first " - " counts, so a later one stays part of the reason.
        return dash == std::string::npos ? "the server's answer could not be read" : detail.substr(dash + 3);
    }
    case CError::GENERAL_INTERNET_ERROR: {
        // The detail holds the address and, after " - ", the server's answer.
        const std::string detail = error.text4_of();
        const std::size_t dash = detail.find(" - ");
        // Works like the case above but keeps a general lead: "address - 550 no file" becomes
        // "internet error: 550 no file".
        return dash == std::string::npos ? "internet error" : "internet error: " + detail.substr(dash + 3);
    }
    default: return error.name_of();
    }
}

std::string FailureReasonOfStatus(int status)
{
    CError error;
    // Only the code is taken over and the detail text is dropped, so the wording comes from
    // FailureReasonOf: 503 gives "service unavailable", and an unlisted status gives "unexpected
    // HTTP status".
    error.set(ErrorOfHttpStatus(status).code, "", "", "");
    return FailureReasonOf(error);
}

// Tests the scheme grammar of a URI, without the colon: a letter, then letters, digits, "+", "-"
// or ".". "svn+ssh" passes, "3com" and an empty text do not.
bool IsSchemeText(std::string_view text)
{
    // Plain ASCII ranges keep the result independent of the locale.
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // The empty test must come first, because front() on an empty view is undefined.
    if (text.empty() || !letter(text.front()))
        return false;
    return std::all_of(text.begin(), text.end(), [&](char c) {
        return letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

std::string MisspeltSchemeReason(std::string_view address)
{
    const std::string_view scheme = misspeltWebScheme(address);
    // An empty scheme means there is nothing to report and gives an empty string. A scheme "htpp"
    // would give "misspelt scheme htpp: (http or https)".
    return scheme.empty() ? std::string() : "misspelt scheme " + std::string(scheme) + ": (http or https)";
}

// Any code other than PROXY_UNAUTHORIZED_ERROR is labelled 401, so it should be called for the two
// login errors alone. A proxy error gives "[407] the proxy needs a password: the proxy asks for a
// login the scan was not given".
std::string ProtectedLinkWarning(const CError& error)
{
    const bool proxy = error.code_of() == CError::PROXY_UNAUTHORIZED_ERROR;
    return std::string(proxy ? "[407] " : "[401] ") + FailureReasonOf(error) +
           (proxy ? ": the proxy asks for a login the scan was not given"
                  : ": the page asks for a login the scan was not given");
}
