#include "UriFactory.h"

#include "FileUri.h"
#include "HttpUri.h"
#include "MailtoUri.h"
#include "UriText.h"
#include "UriUtils.h"
#include "VarloRunTime.h"

#include <cctype>

std::unique_ptr<CUri> createURIObject(const TextOrResource& textIn, std::string_view fullTextIn, bool lowerCase,
                                      bool cleanUp, std::uint32_t cookieState)
{
    try {
        std::string text = textIn.text();
        std::string fullText(fullTextIn);
        if (cleanUp) {
            if (!text.empty()) {
                cleanupUri(text);
            }
            if (!fullText.empty()) {
                cleanupUri(fullText);
            }
        }
        const std::string& schemeSource = fullText.empty() ? text : fullText;
        const std::size_t colon = schemeSource.find(':');
        if (colon == std::string::npos) {
            RuntimeError("createURIObject() - No scheme present, No URI created:\n%s", schemeSource.c_str());
            return nullptr;
        }
        const std::string scheme = uri_text::lowerAsciiCopy(std::string_view(schemeSource).substr(0, colon));
        if (scheme == "http" || scheme == "https") {
            return std::make_unique<CHttpUri>(text, fullText, lowerCase, cookieState);
        }
        if (scheme == "mailto") {
            return std::make_unique<CMailtoUri>(text, fullText);
        }
        // A one-letter scheme is a drive letter; no scheme begins with another character.
        if (scheme == "file" || (scheme.size() == 1 && std::isalpha(static_cast<unsigned char>(scheme[0])))) {
            return std::make_unique<CFileUri>(text, fullText, lowerCase);
        }
        if (scheme == "ftp") {
            return std::make_unique<CFtpUri>(text, fullText, lowerCase);
        }
        if (scheme == "gopher") {
            return std::make_unique<CGopherUri>(text, fullText, lowerCase);
        }
        if (scheme == "news") {
            return std::make_unique<CNewsUri>(text, fullText, lowerCase);
        }
        if (scheme == "telnet") {
            return std::make_unique<CTelnetUri>(text, fullText, lowerCase);
        }
        RuntimeWarning(crGeneral2, "createURIObject() - Unknown scheme, No URI object created:\n%s", schemeSource.c_str());
        return nullptr;
    } catch (...) {
        RuntimeError("createURIObject() - Exception thrown.\n\nFailed to create URI object in createURIObject()");
        return nullptr;
    }
}

namespace {

// The scheme a text begins with: a letter, then letters, digits, "+", "-" or ".", up to ":".
std::string_view schemeOf(std::string_view text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return {};
    for (const char c : text.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
    }
    return text.substr(0, colon);
}

// True when a becomes b by at most one letter added, left out, changed or swapped with its
// neighbour.
bool withinOneEdit(std::string_view a, std::string_view b)
{
    if (a.size() < b.size())
        std::swap(a, b);
    if (a.size() - b.size() > 1)
        return false;
    std::size_t i = 0;
    while (i < b.size() && a[i] == b[i])
        ++i;
    if (i == b.size())
        return true;
    if (a.size() > b.size())
        return a.substr(i + 1) == b.substr(i);
    return a.substr(i + 1) == b.substr(i + 1) ||
           (i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] && a.substr(i + 2) == b.substr(i + 2));
}

}  // namespace

std::unique_ptr<CUri> createOtherSchemeURIObject(std::string_view text, std::string_view fullText)
{
    if (schemeOf(fullText.empty() ? text : fullText).empty())
        return nullptr;
    try {
        return std::make_unique<COtherSchemeUri>(text, fullText);
    } catch (...) {
        RuntimeError("createOtherSchemeURIObject() - Failed to create a URI object for:\n%s",
                     std::string(fullText.empty() ? text : fullText).c_str());
        return nullptr;
    }
}

std::string_view misspeltWebScheme(std::string_view address)
{
    const std::string_view scheme = schemeOf(address);
    const std::string lower = uri_text::lowerAsciiCopy(scheme);
    if (scheme.empty() || lower == "http" || lower == "https")
        return {};
    return withinOneEdit(lower, "http") || withinOneEdit(lower, "https") ? scheme : std::string_view();
}

std::string normalizeUriText(std::string_view text, bool lowerCase)
{
    const std::unique_ptr<CUri> uri = createURIObject(std::string(text), {}, lowerCase, false, 0);
    return uri ? uri->normalized() : std::string();
}
