#include "SiteManagerDouble.h"

#include "UriFactory.h"

SiteManagerDouble::SiteManagerDouble(const std::string& siteRoot) : siteString(siteRoot)
{
    setSiteRoot(siteRoot);
    setStartFolder(siteRoot);
}

void SiteManagerDouble::setSiteRoot(const std::string& siteRoot)
{
    m_siteRoot = createURIObject(siteRoot);
}

void SiteManagerDouble::setStartFolder(const std::string& startFolder)
{
    m_startFolder = createURIObject(startFolder);
}

bool SiteManagerDouble::is_known_server(std::string_view url) const
{
    const std::unique_ptr<CUri> uri = createURIObject(std::string(url));
    return uri && uri->kind == kUriKindHttp && serverNames.count(uri->host) != 0;
}
