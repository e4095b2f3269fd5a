#include "MailtoUri.h"

#include "VarloRunTime.h"

CMailtoUri::CMailtoUri(std::string_view text, std::string_view fullText) : CUri(true, kUriKindMailto)
{
    original.assign(text);
    if (original.find('/') != std::string::npos || original.find('@') == std::string::npos) {
        RuntimeWarning(crGeneral2, "Warning! Dubious mailto link: %s", original.c_str());
    }
    if (!fullText.empty()) {
        fullOriginal.assign(fullText);
        validity = 2;
    } else {
        fullOriginal = original;
        validity = 1;
    }
    parse(std::string(fullOriginal));
    const std::size_t hash = fullOriginal.rfind('#');
    if (hash != std::string::npos) {
        fullOriginal.resize(hash);
    }
    rebuildKey();
}

CMailtoUri::~CMailtoUri() = default;
