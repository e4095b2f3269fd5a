#pragma once

// A scan as the site model sees it: fixed answers to the site-manager services, set by
// each test, stored page rules by page key, and a record of the events fired (safe to fire
// from several threads).

#include "ExtensionTable.h"
#include "SiteManagerServices.h"
#include "StartupParms.h"
#include "Uri.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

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
    int site_kind() const override { return siteKind; }
    bool parse_word_docs() const override { return parseWordDocs; }
    // Appends copies of the rules stored under key; calls onLoadPageRules first.
    void load_page_rules(std::string_view key, CAssertionNodeList& rules) const override;
    void fire_event(int event, std::uint32_t first, std::uint32_t second) override;
    std::string home_page_of() const override { return homePage; }
    bool reads_image_data() const override { return readImageData; }
    bool PageHasVirus(std::string_view url, std::string& name) const override
    {
        const auto found = virusNames.find(std::string(url));
        name = found == virusNames.end() ? std::string() : found->second;
        return !name.empty();
    }
    bool orphans_to_ignore(std::vector<std::string>& urls) const override
    {
        if (hasParameterRecord)
            urls = orphansToIgnore;
        return hasParameterRecord;
    }

    bool stop_requested() const override { return stopRequested; }
    bool url_mining() const override { return urlMining; }
    bool parse_javaserverpages() const override { return parseJavaServerPages; }
    std::int32_t level_limit() const override { return levelLimit; }
    bool ignore_action_tag() const override { return ignoreActionTag; }
    std::map<std::string, TQuintorEntry> quintor_entries() const override;
    bool remove_quintor_path(std::string_view pageKey,
                             const std::function<bool(const std::string& path)>& matches) override;
    // Sets the Quintor entry under its key in the double's scan-parameter record.
    void setQuintorEntry(const TQuintorEntry& entry);

    struct Event {
        int event;
        std::uint32_t first;
        std::uint32_t second;
        bool operator==(const Event&) const = default;
    };
    std::vector<Event> events() const;
    void clearEvents();
    // The first parameters of the statistics events (event 8), in order.
    std::vector<std::uint32_t> statisticsCodes() const;

    std::string localRoot;
    std::string siteString;
    std::set<std::string> serverNames;  // host names
    CExtensionTable extensions;
    bool caseSensitive = false;
    int lotusFlags = 0;
    bool hasXmlParameters = true;
    int agentNumber = 3;  // no browser identity
    int homePageType = 1;
    int siteKind = 1;
    bool parseWordDocs = false;
    std::string homePage;  // the address of the home page, as the site manager holds it
    bool readImageData = false;
    // Rules by page key: flags and target of each.
    std::map<std::string, std::vector<std::pair<std::uint32_t, std::string>>> storedPageRules;
    std::function<void(std::string_view key)> onLoadPageRules;
    std::map<std::string, std::string> virusNames;  // URL text -> virus name
    bool hasParameterRecord = true;
    std::vector<std::string> orphansToIgnore;
    bool stopRequested = false;
    bool urlMining = false;
    bool parseJavaServerPages = false;
    std::int32_t levelLimit = -1;
    bool ignoreActionTag = false;

private:
    std::unique_ptr<CUri> m_siteRoot;
    std::unique_ptr<CUri> m_startFolder;
    struct EventLog {
        std::mutex mutex;
        std::vector<Event> events;
    };
    std::shared_ptr<EventLog> m_eventLog = std::make_shared<EventLog>();  // keeps the double movable
    // The Quintor entries live in a scan-parameter record, as in a scan.
    std::shared_ptr<CStartupParms> m_parameters = std::make_shared<CStartupParms>();
};
