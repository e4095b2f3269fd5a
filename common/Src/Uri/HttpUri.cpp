#include "HttpUri.h"

#include "UriText.h"

using uri_text::KeySet;

CHttpUri::CHttpUri(std::string_view text, std::string_view fullText, bool lowerCaseSite, std::uint32_t cookieStateNumber)
    : CUri(lowerCaseSite, kUriKindHttp)
{
    cookieState = cookieStateNumber;
    takeTexts(text, fullText);
    uri_text::replaceAll(original, '\\', '/');
    uri_text::replaceAll(fullOriginal, '\\', '/');
    if (!fullText.empty()) {
        validity = fullOriginal != original ? 2 : 1;
    }
    parseFullOriginal();

    if (!query.empty()) {
        queryParams.clear();
        std::size_t start = 0;
        for (;;) {
            const std::size_t semi = query.find(';', start);
            queryParams.emplace_back();
            parseParameters(std::string_view(query).substr(start, semi == std::string::npos ? std::string::npos : semi - start),
                            queryParams.back());
            if (semi == std::string::npos) {
                break;
            }
            start = semi + 1;
        }
    }
    // The scheme's own default port names the same server as no port at all.
    if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443")) {
        port.clear();
    }
    rebuildKey();
    if (!path.empty()) {
        const std::size_t separator = path.find_last_of("/\\");
        if (separator != std::string::npos && path.find('.', separator) != std::string::npos) {
            fileName = path.substr(separator + 1);
        } else {
            fileName = "<default>";
        }
    }
}

CHttpUri::~CHttpUri()
{
    queryParams.clear();
}

std::unique_ptr<CUri> CHttpUri::clone() const
{
    return std::make_unique<CHttpUri>(*this);
}

void CHttpUri::applyAgentRules(int agent)
{
    switch (agent) {
    case 0:
    case 2:
    case 5:
        if (fullOriginal.find(' ') != std::string::npos) {
            validity = 0;
        }
        break;
    case 1:
    case 4:
    case 6:
        for (std::string* field : {&original, &fullOriginal, &authority, &userInfo, &host, &path, &fileName, &query, &fragment}) {
            uri_text::replaceAll(*field, " ", "%20");
        }
        uri_text::lowerAsciiInPlace(fragment);
        break;
    default:
        break;
    }
}

std::string CHttpUri::buildText(unsigned flags) const
{
    std::string out;
    out.reserve(fullOriginal.size() + 8);
    appendSchemeAndAuthority(out, flags, true);
    if (!path.empty()) {
        out += buildPath(flags, kUriPathDecode);
    }
    if (!query.empty() && !(flags & kUriNoQuery)) {
        // Parameters in name order; maps left empty by dropped session identifiers leave no
        // trace, so the key equals that of the link without them.
        std::string rebuilt;
        for (const UriParamMap& map : queryParams) {
            if (map.empty()) {
                continue;
            }
            if (!rebuilt.empty()) {
                rebuilt += ';';
            }
            appendParams(rebuilt, map, kUriPathDecode);
        }
        if (!rebuilt.empty()) {
            out += '?';
            out += rebuilt;
        }
    }
    appendFragment(out, flags);
    return out;
}
