#include "UrlText.h"

#include "CrackUrl.h"
#include "Error.h"
#include "HelperSwitches.h"
#include "UriUtils.h"

#include <algorithm>
#include <filesystem>
#include <cstring>

namespace {

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

void lowerAscii(std::string& text, std::size_t from = 0, std::size_t to = std::string::npos)
{
    to = std::min(to, text.size());
    for (std::size_t i = from; i < to; ++i) {
        text[i] = lowerAscii(text[i]);
    }
}

void replaceChar(std::string& text, char from, char to)
{
    std::replace(text.begin(), text.end(), from, to);
}

}  // namespace

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lowerAscii(text[i]) != lowerAscii(prefix[i])) {
            return false;
        }
    }
    return true;
}

bool IsHttpUrl(std::string_view text)
{
    return StartsWithNoCase(text, "http:") || StartsWithNoCase(text, "https:");
}

bool IsFtpUrl(std::string_view text)
{
    return StartsWithNoCase(text, "ftp:");
}

bool HasKnownScheme(std::string_view text)
{
    for (const char* scheme : {"http:", "https:", "mailto:", "ftp:", "news:", "telnet:", "gopher:"}) {
        if (StartsWithNoCase(text, scheme)) {
            return true;
        }
    }
    return false;
}

bool IsMultiByteCodePage()
{
    return false;
}

bool IsIllegalFileNameChar(char character)
{
    return character != '\0' && std::strchr("\"*/:<>?\\|", character) != nullptr;
}

bool HasIllegalFileNameChar(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), IsIllegalFileNameChar);
}

bool LooksLikeFileUrl(std::string_view text)
{
    const std::size_t lastDot = text.rfind('.');
    const std::size_t lastQuery = text.rfind('?');
    if (lastDot == std::string_view::npos && lastQuery == std::string_view::npos) {
        return false;
    }
    const std::size_t lastSlash = text.rfind('/');
    if (lastSlash == std::string_view::npos || (lastSlash == 0 && text.find('/', 1) == std::string_view::npos)) {
        return true;
    }
    const bool beforeMark = (lastDot != std::string_view::npos && lastSlash < lastDot) ||
                            (lastQuery != std::string_view::npos && lastSlash < lastQuery);
    return beforeMark && text[lastSlash - 1] != '/' && text[lastSlash - 1] != '\\';
}

int CompareUrlTexts(std::string_view a, std::string_view b)
{
    if (IsUrlCaseSensitive()) {
        return a.compare(b);
    }
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(lowerAscii(a[i]));
        const auto y = static_cast<unsigned char>(lowerAscii(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void LowerIfCaseInsensitive(std::string& text)
{
    if (!IsUrlCaseSensitive()) {
        lowerAscii(text);
    }
}

void LowerUrlPathPart(std::string& text)
{
    if (!IsUrlCaseSensitive()) {
        lowerAscii(text, 0, text.find('?'));
    }
}

void NormalizeUrlCase(std::string& text, bool lowerPath)
{
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos || slash + 1 >= text.size() || text[slash + 1] != '/') {
        return;
    }
    const std::size_t hostEnd = text.find('/', slash + 2);
    if (hostEnd == std::string::npos) {
        text += '/';
        lowerAscii(text);
        return;
    }
    std::string rest = text.substr(hostEnd + 1);
    text.resize(hostEnd + 1);
    lowerAscii(text);
    if (lowerPath) {
        LowerUrlPathPart(rest);
    }
    text += rest;
}

void LowerUrlFolder(std::string& text)
{
    std::string folder;
    std::string file;
    SplitUrlFolderAndFile(text, folder, file);
    // Without a folder part there is nothing to lower; the text stays whole.
    if (folder.empty()) {
        return;
    }
    lowerAscii(folder);
    text = folder + file;
}

void ToForwardSlashes(std::string& text)
{
    replaceChar(text, '\\', '/');
}

void SlashesToBackslashes(std::string& text)
{
    replaceChar(text, '/', '\\');
}

void SlashesToBackslashesInPlace(char* buffer)
{
    for (char* c = buffer; c && *c; ++c) {
        if (*c == '/') {
            *c = '\\';
        }
    }
}

void SplitUrlFolderAndFile(std::string_view url, std::string& folder, std::string& file)
{
    folder.clear();
    file.clear();
    const std::string_view beforeQuery = url.substr(0, url.find('?'));
    const std::size_t separator = beforeQuery.find_last_of("/\\");
    if (separator == std::string_view::npos) {
        return;
    }
    folder.assign(url.substr(0, separator + 1));
    file.assign(url.substr(separator + 1));
}

std::string GetUrlFolderWithQuery(std::string_view url)
{
    std::string folder;
    std::string file;
    SplitUrlFolderAndFile(url, folder, file);
    const std::size_t query = url.find('?');
    if (query != std::string_view::npos) {
        folder.append(url.substr(query));
    }
    return folder;
}

std::string GetUrlFolder(std::string_view path)
{
    std::string result;
    if (StartsWith(path, "http")) {
        std::string server;
        std::string object;
        std::string prefix;
        CError error;
        if (!crack_URL(path, server, object, prefix, error, kCrackLenient)) {
            result.assign(path);
        } else {
            result = StartsWithNoCase(path, "https") ? "https://" : "http://";
            result += server;
            result += '/';
        }
    } else {
        std::size_t end = path.rfind('/');
        if (end == std::string_view::npos) {
            end = path.rfind('\\');
        }
        if (end != std::string_view::npos) {
            result.assign(path.substr(0, end + 1));
        }
    }
    ToForwardSlashes(result);
    return result;
}

bool TakeUrlUserInfo(std::string& url, std::string& userName, std::string& password)
{
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos || url.find_first_of("/?#") < scheme)
        return false;
    const std::size_t authority = scheme + 3;
    const std::size_t end = std::min(url.find_first_of("/?#", authority), url.size());
    const std::size_t at = url.rfind('@', end - 1);
    if (at == std::string::npos || at < authority || at >= end)
        return false;
    const std::string info = url.substr(authority, at - authority);
    const std::size_t colon = info.find(':');
    userName = info.substr(0, colon);
    password = colon == std::string::npos ? std::string() : info.substr(colon + 1);
    percentDecode(userName);
    percentDecode(password);
    url.erase(authority, at + 1 - authority);
    return true;
}

std::string UrlWithoutUserInfo(std::string_view url)
{
    std::string text(url);
    std::string userName;
    std::string password;
    TakeUrlUserInfo(text, userName, password);
    return text;
}

std::string AddressBesideFile(const std::string& address, const std::string& file)
{
    if (address.empty() || address.find("://") != std::string::npos || address.starts_with("//"))
        return address;
    if (address.front() == '/')
        return "file://" + std::filesystem::path(address).lexically_normal().string();
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::absolute(std::filesystem::path(file), ignored).parent_path();
    return "file://" + (folder / address).lexically_normal().string();
}
