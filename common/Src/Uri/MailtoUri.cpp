#include "MailtoUri.h"

#include "VarloRunTime.h"

CMailtoUri::CMailtoUri(std::string_view text, std::string_view fullText) : CUri(true, kUriKindMailto)
{
    takeTexts(text, fullText);
    if (original.find('/') != std::string::npos || original.find('@') == std::string::npos) {
        RuntimeWarning(crGeneral2, "Warning! Dubious mailto link: %s", original.c_str());
    }
    parseFullOriginal();
    rebuildKey();
}

CMailtoUri::~CMailtoUri() = default;

std::unique_ptr<CUri> CMailtoUri::clone() const
{
    return std::make_unique<CMailtoUri>(*this);
}
