#pragma once

// Tests of URL schemes, case and slash handling of URLs under the process-wide case switch
// (HelperSwitches.h), and the split of a URL into folder and file. Case is folded for ASCII
// letters only; texts are UTF-8, whose multibyte characters never contain ASCII bytes.

#include <string>
#include <string_view>

bool StartsWith(std::string_view text, std::string_view prefix);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
// "http:" or "https:", ignoring case.
bool IsHttpUrl(std::string_view text);
bool IsFtpUrl(std::string_view text);
// "http:", "https:", "mailto:", "ftp:", "news:", "telnet:" or "gopher:", ignoring case.
bool HasKnownScheme(std::string_view text);
// Texts are UTF-8: no code page needs multibyte stepping.
bool IsMultiByteCodePage();
// One of " * / : < > ? \ |
bool IsIllegalFileNameChar(char character);
bool HasIllegalFileNameChar(std::string_view text);
// True when the last segment names a file or carries a query: the last "/" stands before
// the last "." or "?" and is not doubled; also for a text with a "." or "?" and no "/" (or
// only a leading one). A text without "." and "?" is never a file.
bool LooksLikeFileUrl(std::string_view text);

// Byte comparison when URLs are case-sensitive, else without regard to case; the sign
// tells the order.
int CompareUrlTexts(std::string_view a, std::string_view b);
// Lower-cases the whole text unless URLs are case-sensitive.
void LowerIfCaseInsensitive(std::string& text);
// Unless URLs are case-sensitive, lower-cases the text before its first "?".
void LowerUrlPathPart(std::string& text);
// For a "scheme://" text: scheme and host in lower case ("/" added after a bare host, the
// whole text then lowered); the rest through LowerUrlPathPart when lowerPath is set.
void NormalizeUrlCase(std::string& text, bool lowerPath);
// Lower-cases the folder part (SplitUrlFolderAndFile) whatever the switch says.
void LowerUrlFolder(std::string& text);
void ToForwardSlashes(std::string& text);
void SlashesToBackslashes(std::string& text);
void SlashesToBackslashesInPlace(char* buffer);

// The standard-string forms; strings are standard strings throughout, so they are the same.
inline void LowerIfCaseInsensitiveStd(std::string& text) { LowerIfCaseInsensitive(text); }
inline void NormalizeUrlCaseStd(std::string& text, bool lowerPath) { NormalizeUrlCase(text, lowerPath); }
inline void ToForwardSlashesStd(std::string& text) { ToForwardSlashes(text); }
inline void SlashesToBackslashesStd(std::string& text) { SlashesToBackslashes(text); }

// Splits at the last "/" or "\" before the first "?": folder up to and including it, file
// the rest with the query. Both empty when there is no such separator.
void SplitUrlFolderAndFile(std::string_view url, std::string& folder, std::string& file);
// The folder followed by the URL's query (from its first "?").
std::string GetUrlFolderWithQuery(std::string_view url);
// For an "http" text, the server root ("http://server/" or "https://server/"; the text
// itself when it cannot be split); otherwise the text up to its last "/" (or "\"). Always
// with forward slashes.
std::string GetUrlFolder(std::string_view path);

// The user information of an absolute address ("scheme://user:password@host/..."), taken
// out: the address without it, and the user name and password it held (percent-decoded).
// False, with the address unchanged, when it holds none.
bool TakeUrlUserInfo(std::string& url, std::string& userName, std::string& password);
// The address as it may be shown or stored: without user information.
std::string UrlWithoutUserInfo(std::string_view url);
// A local address written without a scheme in a file (a scan plan) names a file: relative
// ("site/index.html"), beside that file; absolute ("/srv/site/index.html"), that path. Either
// comes back as its "file://" address; others (empty, with a scheme, "//" network paths) come
// back as they are.
std::string AddressBesideFile(const std::string& address, const std::string& file);
