#pragma once

// A scan as the elements see it: fixed answers to the site-manager services, set by each
// test.

#include "ExtensionTable.h"
#include "SiteManagerServices.h"
#include "Uri.h"

#include <memory>
#include <set>
#include <string>

class SiteManagerDouble : public ISiteManagerServices {
public:
    // A site whose root and start folder are siteRoot.
    explicit SiteManagerDouble(const std::string& siteRoot);

    void setSiteRoot(const std::string& siteRoot);
    void setStartFolder(const std::string& startFolder);

    const CUri* site_root_uri() const override { return m_siteRoot.get(); }
    const CUri* start_folder_uri() const override { return m_startFolder.get(); }
    std::string local_root_of() const override { return localRoot; }
    std::string site_string_of() const override { return siteString; }
    bool is_known_server(std::string_view url) const override;
    int ExtensionTable_Lookup(std::string_view extension, int& kind) const override
    {
        return extensions.lookup(extension, kind);
    }
    bool case_sensitive() const override { return caseSensitive; }
    int lotus_flags() const override { return lotusFlags; }
    bool has_xml_parameters() const override { return hasXmlParameters; }
    int agent() const override { return agentNumber; }
    int home_page_type() const override { return homePageType; }

    std::string localRoot;
    std::string siteString;
    std::set<std::string> serverNames;  // host names
    CExtensionTable extensions;
    bool caseSensitive = false;
    int lotusFlags = 0;
    bool hasXmlParameters = true;
    int agentNumber = 3;  // no browser identity
    int homePageType = 1;

private:
    std::unique_ptr<CUri> m_siteRoot;
    std::unique_ptr<CUri> m_startFolder;
};
