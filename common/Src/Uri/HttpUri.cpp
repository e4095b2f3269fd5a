#include "HttpUri.h"

#include "UriText.h"

using uri_text::KeySet;

CHttpUri::CHttpUri(std::string_view text, std::string_view fullText, bool lowerCaseSite, std::uint32_t cookieStateNumber)
    : CUri(lowerCaseSite, kUriKindHttp)
{
    cookieState = cookieStateNumber;
    const bool originalIsText = takeAndParse(text, fullText, true);
    if (!fullText.empty() && validity != 0) {
        validity = originalIsText ? 1 : 2;
    }

    const std::string_view queryText = query();
    if (!queryText.empty()) {
        std::vector<UriParamMap>& params = editQueryParams();
        std::size_t start = 0;
        for (;;) {
            const std::size_t semi = queryText.find(';', start);
            params.emplace_back();
            parseParameters(queryText.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start),
                            params.back());
            if (semi == std::string_view::npos) {
                break;
            }
            start = semi + 1;
        }
    }
    // The scheme's own default port names the same server as no port at all.
    const std::string_view portText = port();
    m_defaultPortDropped = (scheme() == "http" && portText == "80") || (scheme() == "https" && portText == "443");
    m_fileNameRule = kFileNameWeb;
    rebuildKey();
}

CHttpUri::~CHttpUri() = default;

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
        // Spaces are sent as "%20", as a browser sends them; the key stays.
        encodeBlanks(false);
        break;
    case 1:
    case 4:
    case 6:
        // Spaces are sent as "%20" and the fragment in lower case; the key stays.
        encodeBlanks(true);
        break;
    default:
        break;
    }
}

void CHttpUri::encodeBlanks(bool lowerFragment)
{
    bool change = fullOriginal().find(' ') != std::string::npos;
    if (lowerFragment) {
        for (const char c : fragment()) {
            change = change || (c >= 'A' && c <= 'Z');
        }
    }
    // A part is a slice of the text, a fixed word or a text kept outside: only the last can
    // hold a blank the text does not.
    for (std::size_t i = 0; i < kPartCount && !change && partsOutsideTextMayHold(' '); ++i) {
        change = part(static_cast<Part>(i)).find(' ') != std::string_view::npos;
    }
    // Nearly every address is left as it is: its parts are copied only for a change.
    if (!change) {
        return;
    }
    std::string parts[kPartCount];
    for (std::size_t i = 0; i < kPartCount; ++i) {
        parts[i].assign(part(static_cast<Part>(i)));
        uri_text::replaceAll(parts[i], " ", "%20");
    }
    if (lowerFragment) {
        uri_text::lowerAsciiInPlace(parts[kPartFragment]);
    }
    std::string text = fullOriginal();
    uri_text::replaceAll(text, " ", "%20");
    replaceText(std::move(text), parts);
}

std::string CHttpUri::buildText(unsigned flags) const
{
    std::string out;
    out.reserve(fullOriginal().size() + 8);
    appendSchemeAndAuthority(out, flags, true);
    if (!path().empty()) {
        out += buildPath(flags, kUriPathDecode);
    }
    const std::vector<UriParamMap>* params = queryParamsIfAny();
    if (!query().empty() && !(flags & kUriNoQuery) && params != nullptr) {
        // Parameters in name order; maps left empty by dropped session identifiers leave no
        // trace, so the key equals that of the link without them.
        std::string rebuilt;
        for (const UriParamMap& map : *params) {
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
