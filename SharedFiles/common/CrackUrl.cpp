/*
 * Splits an HTTP or FTP URL into the server part and the object, which keeps its leading separator
 * and stays empty when there is none. The lenient style has a branch of its own that leaves the
 * scheme prefix empty. The other styles first check the scheme and its separators, then share one
 * set of rules for "\" in the rest. Failures leave through fail, which records the code and the
 * URL.
 */
#include "CrackUrl.h"

#include "Error.h"
#include "UrlText.h"

namespace {

bool fail(CError& error, int code, std::string_view url)
{
    error.set(code, "Helper", "crack_URL", url);
    return false;
}

// Moves the text from position on into object and cuts server before it.
void splitAt(std::string& server, std::string& object, std::size_t position)
{
    object = server.substr(position);
    server.resize(position);
}

}  // namespace

bool crack_URL(std::string_view url, std::string& server, std::string& object, std::string& schemePrefix, CError& error,
               int style)
{
    server.clear();
    object.clear();
    schemePrefix.clear();

    if (style == kCrackLenient) {
        std::size_t mark = url.find("://");
        if (mark == std::string_view::npos) {
            mark = url.find(":\\\\");
        }
        // With the mark at 4 or 5 the scheme is "http" plus at most one more character, as in
        // "https". Both separator forms are three characters long, so the server starts at mark +
        // 3.
        if ((mark == 4 || mark == 5) && StartsWithNoCase(url, "http")) {
            server.assign(url.substr(mark + 3));
        } else if (mark == 3 && StartsWithNoCase(url, "ftp")) {
            server.assign(url.substr(6));
        } else {
            return fail(error, CError::INVALID_URL_ERROR, url);
        }
        const std::size_t slash = server.find('/');
        if (slash != std::string::npos) {
            splitAt(server, object, slash);
        }
        const std::size_t backslash = server.find('\\');
        if (backslash != std::string::npos) {
            splitAt(server, object, backslash);
        }
        return true;
    }

    bool doubleSlashFtp = false;
    if (StartsWithNoCase(url, "http")) {
        const std::size_t mark = url.find("://");
        if (mark != 4 && mark != 5) {
            return fail(error, CError::INVALID_URL_ERROR, url);
        }
        server.assign(url.substr(mark + 3));
        schemePrefix.assign(url.substr(0, mark));
        schemePrefix += "://";
    } else if (StartsWithNoCase(url, "ftp")) {
        // At least eight characters must be present, which keeps the reads at 4 and 5 and the cut
        // at 6 inside the text.
        if (url.size() <= 7) {
            return fail(error, CError::INVALID_URL_ERROR, url);
        }
        const char first = url[4];
        const char second = url[5];
        const bool firstIsSeparator = first == '/' || first == '\\';
        const bool secondIsSeparator = second == '/' || second == '\\';
        if (first == '/' && second == '/') {
            server.assign(url.substr(6));
            doubleSlashFtp = true;
        } else if (firstIsSeparator && secondIsSeparator && first != second) {
            // The two separators differ here, as in "ftp:/\host"; a pair of backslashes is refused
            // below whatever the style.
            if (style != kCrackTolerateBackslashes) {
                return fail(error, CError::INVALID_URL_ERROR, url);
            }
            server.assign(url.substr(6));
        } else if (first == '\\' && second == '\\') {
            return fail(error, CError::INVALID_URL_ERROR, url);
        } else if (!firstIsSeparator) {
            return fail(error, CError::INVALID_URL_ERROR, url);
        }
        // A single separator followed by anything else leaves the server empty.
        schemePrefix.assign(url.substr(0, 3));
        // The prefix ends in "://" whichever separators the URL had.
        schemePrefix += "://";
    } else {
        return fail(error, CError::INVALID_URL_ERROR, url);
    }

    const std::size_t slash = server.find('/');
    const std::size_t backslash = server.find('\\');
    // A "/" ahead of the first "\" decides the split: "host/a\b" gives "host" and "/a\b", with the
    // "\" left in the object.
    if (backslash == std::string::npos || (slash != std::string::npos && slash < backslash)) {
        if (slash != std::string::npos) {
            splitAt(server, object, slash);
        }
        return true;
    }
    if (slash != std::string::npos) {
        // A "\" before the first "/".
        if (style != kCrackTolerateBackslashes) {
            return fail(error, CError::SERVER_BAD_REQUEST_ERROR, url);
        }
        // For example, "host\a/b" gives "host" and "\a/b".
        splitAt(server, object, backslash);
        return true;
    }
    // Only "\" present.
    if (backslash + 1 == server.size()) {
        // A lone "\" at the very end passes without a look at the style: "host\" gives "host" and
        // "\".
        splitAt(server, object, backslash);
        return true;
    }
    if (style != kCrackTolerateBackslashes || doubleSlashFtp) {
        return fail(error, CError::SERVER_BAD_REQUEST_ERROR, url);
    }
    splitAt(server, object, backslash);
    return true;
}
