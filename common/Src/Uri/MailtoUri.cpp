/*
 * Builds the object for a mailto link; a text with a '/' or without an '@' causes a warning but is
 * parsed and given its key all the same.
 */
#include "MailtoUri.h"

#include "VarloRunTime.h"

CMailtoUri::CMailtoUri(std::string_view text, std::string_view fullText) : CUri(true, kUriKindMailto)
{
    if (text.find('/') != std::string_view::npos || text.find('@') == std::string_view::npos) {
        RuntimeWarning(crGeneral2, "Warning! Dubious mailto link: %s", std::string(text).c_str());
    }
    takeAndParse(text, fullText, false);
    rebuildKey();
}

CMailtoUri::~CMailtoUri() = default;

std::unique_ptr<CUri> CMailtoUri::clone() const
{
    return std::make_unique<CMailtoUri>(*this);
}
