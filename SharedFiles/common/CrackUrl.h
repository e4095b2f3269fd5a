#pragma once

// Splitting an HTTP or FTP URL into its server part, object path and scheme prefix.

#include <string>
#include <string_view>

class CError;

// Styles of crack_URL: the fetch layer passes its agent number, other callers kCrackLenient.
enum CrackUrlStyle : int {
    kCrackTolerateBackslashes = 1,
    kCrackLenient = 3,  // every other value is the strict style
};

// Empties the three outputs, then splits url. On failure sets error (class "Helper",
// operation "crack_URL", the URL as detail) to INVALID_URL_ERROR (36) or
// SERVER_BAD_REQUEST_ERROR (54) and returns false; the outputs keep what was assigned
// before the failure.
bool crack_URL(std::string_view url, std::string& server, std::string& object, std::string& schemePrefix, CError& error,
               int style);
