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

std::string normalizeUriText(std::string_view text, bool lowerCase)
{
    const std::unique_ptr<CUri> uri = createURIObject(std::string(text), {}, lowerCase, false, 0);
    return uri ? uri->normalized() : std::string();
}
