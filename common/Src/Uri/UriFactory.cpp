/*
 * Turns the text of a link into the URI object for its scheme, and recognises schemes that are
 * near misses of the web ones. The main factory optionally cleans its inputs, picks a class by the
 * lower-cased text before the first ":" and gives null when none fits. A separate factory takes
 * other well-formed schemes. Normalizing builds a temporary object through the main factory, so it
 * accepts the same schemes.
 */
#include "UriFactory.h"

#include "FileUri.h"
#include "HttpUri.h"
#include "MailtoUri.h"
#include "UriText.h"
#include "UriUtils.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <cctype>

std::unique_ptr<CUri> createURIObject(const TextOrResource& textIn, std::string_view fullTextIn, bool lowerCase,
                                      bool cleanUp, std::uint32_t cookieState)
{
    try {
        std::string text = textIn.text();
        // The absolute text is copied only to be cleaned: the object copies what it keeps.
        std::string cleanedFullText;
        std::string_view fullText = fullTextIn;
        if (cleanUp) {
            // An empty string is skipped because cleanupUri() warns about one.
            if (!text.empty()) {
                cleanupUri(text);
            }
            if (!fullText.empty()) {
                cleanedFullText.assign(fullText);
                cleanupUri(cleanedFullText);
                // The view now points into cleanedFullText, which therefore has to stay declared
                // outside this block.
                fullText = cleanedFullText;
            }
        }
        // The absolute text decides the scheme when there is one, so a relative link such as
        // "page.html" still gets its class from it. This is tested after cleaning, which can leave
        // a text of only spaces empty.
        const std::string_view schemeSource = fullText.empty() ? std::string_view(text) : fullText;
        const std::size_t colon = schemeSource.find(':');
        if (colon == std::string_view::npos) {
            RuntimeError("createURIObject() - No scheme present, No URI created:\n%s", std::string(schemeSource).c_str());
            return nullptr;
        }
        // Schemes are told apart by their lower-case form, without a copy for the usual ones.
        std::string lowered;
        const std::string_view scheme = schemeSource.substr(0, colon);
        const bool plain = std::none_of(scheme.begin(), scheme.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
        if (!plain) {
            lowered = uri_text::lowerAsciiCopy(scheme);
        }
        // Views either the source or lowered, so both must outlive the comparisons below: "http"
        // is used in place, "HTTP" through its copy.
        const std::string_view lower = plain ? scheme : std::string_view(lowered);
        if (lower == "http" || lower == "https") {
            return std::make_unique<CHttpUri>(text, fullText, lowerCase, cookieState);
        }
        if (lower == "mailto") {
            return std::make_unique<CMailtoUri>(text, fullText);
        }
        // A one-letter scheme is a drive letter; no scheme begins with another character.
        if (lower == "file" || (lower.size() == 1 && std::isalpha(static_cast<unsigned char>(lower[0])))) {
            // "C:\dir" arrives here with the scheme "c".
            return std::make_unique<CFileUri>(text, fullText, lowerCase);
        }
        if (lower == "ftp") {
            return std::make_unique<CFtpUri>(text, fullText, lowerCase);
        }
        if (lower == "gopher") {
            return std::make_unique<CGopherUri>(text, fullText, lowerCase);
        }
        if (lower == "news") {
            return std::make_unique<CNewsUri>(text, fullText, lowerCase);
        }
        if (lower == "telnet") {
            return std::make_unique<CTelnetUri>(text, fullText, lowerCase);
        }
        RuntimeWarning(crGeneral2, "createURIObject() - Unknown scheme, No URI object created:\n%s",
                       std::string(schemeSource).c_str());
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
    // "a/b:c" gives no scheme, since the "/" shows that the colon belongs to a path.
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
    // From here a is the longer text, so an added and a left-out letter are one case.
    if (a.size() < b.size())
        std::swap(a, b);
    if (a.size() - b.size() > 1)
        return false;
    std::size_t i = 0;
    while (i < b.size() && a[i] == b[i])
        ++i;
    // b is a prefix of a, which has at most one letter more, as with "https" and "http".
    if (i == b.size())
        return true;
    // Skips the extra letter in a: "http" and "htp" differ at index 2, and "p" equals "p" after
    // it.
    if (a.size() > b.size())
        return a.substr(i + 1) == b.substr(i);
    // Equal lengths: either one letter differs, or two neighbours are swapped, as in "thtp" for
    // "http".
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
    // The correct schemes must be ruled out first, as "http" is itself one edit from "https".
    if (scheme.empty() || lower == "http" || lower == "https")
        return {};
    // The result is a view into address with its original case, valid only as long as that text.
    return withinOneEdit(lower, "http") || withinOneEdit(lower, "https") ? scheme : std::string_view();
}

std::string normalizeUriText(std::string_view text, bool lowerCase)
{
    // With no absolute text, a relative address is reported as an error by the factory and gives
    // an empty string.
    const std::unique_ptr<CUri> uri = createURIObject(std::string(text), {}, lowerCase, false, 0);
    return uri ? uri->normalized() : std::string();
}
