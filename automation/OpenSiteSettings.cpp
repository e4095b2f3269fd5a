/*
 * Builds the scan-parameter XML for checking one address, returning an empty string when the
 * address or the writing fails.
 */
#include "OpenSiteSettings.h"

#include "StartupParameters.h"
#include "UriFactory.h"

std::string OpenSiteSettings(const std::string& url)
{
    const std::unique_ptr<CUri> uri = createURIObject(url);
    if (!uri)
        return {};
    TStartupParameters parameters;
    parameters.SetDefaults();
    parameters.start_URI = url;
    parameters.level_limit = 2;
    // Any other recognised kind keeps the home page type that SetDefaults left.
    if (uri->kind == kUriKindHttp)
        parameters.home_page_type = TStartupParameters::kHttpSite;
    else if (uri->kind == kUriKindFile)
        parameters.home_page_type = TStartupParameters::kLocalSite;
    std::string text;
    if (!parameters.WriteXml(text))
        return {};
    return text;
}
