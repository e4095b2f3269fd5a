#pragma once

// What the site model's elements, nodes and link graph use of the scan that owns them.
// The site manager implements it; the model holds it without owning it, and it outlives
// the model. The values are fixed before the crawl threads start; the services that read
// files or fire events say so, and every service may be called from any crawl thread.

#include "QuintorEntry.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class CAssertionNodeList;
class CUri;

class ISiteManagerServices {
public:
    virtual ~ISiteManagerServices() = default;

    // The URI made from the site root text; null when the scan has none.
    virtual const CUri* site_root_uri() const = 0;
    // The folder of the start page (the start page itself when it is the site root); null
    // when the scan has none.
    virtual const CUri* start_folder_uri() const = 0;
    // The local root folder; empty for a site that is not scanned from local files.
    virtual std::string local_root_of() const = 0;
    // The site root text: the address the scan treats as the site.
    virtual std::string site_string_of() const = 0;
    // From the scan parameters: the site's root address on the Internet (the address a site
    // of local files is published at); empty when none is given.
    virtual std::string internet_site_root_of() const { return {}; }
    // True when the host of an HTTP URL text is one of the scan's server names; false for
    // mail and news texts.
    virtual bool is_known_server(std::string_view url) const = 0;
    // Looks a lower-case extension up in the scan's extension table: 1 and the kind when
    // found, 0 otherwise.
    virtual int ExtensionTable_Lookup(std::string_view extension, int& kind) const = 0;

    // From the scan parameters: URLs compared with regard to case.
    virtual bool case_sensitive() const = 0;
    // From the scan parameters: the Notes switch (LotusFlag bits).
    virtual int lotus_flags() const = 0;

    // True once the scan has its parameters from XML; agent and home_page_type are only
    // read then.
    virtual bool has_xml_parameters() const = 0;
    // The browser identity the scan presents (0 the system's own, 1, 4 and 6 the Internet
    // Explorer ones, 2 and 5 two others, 3 none).
    virtual int agent() const = 0;
    // 1 when the start page is an HTTP address.
    virtual int home_page_type() const = 0;

    // The site kind: 1 a site on the internet (HTTP), 2 a site of local files.
    virtual int site_kind() const = 0;
    // From the scan parameters: Word documents are parsed for links.
    virtual bool parse_word_docs() const = 0;
    // Appends the page rules stored for a page key in the site's page-rule files; reads
    // files, so callers do not hold the link graph's locks.
    virtual void load_page_rules(std::string_view key, CAssertionNodeList& rules) const = 0;
    // Passes an event with its two parameters to the scan's subscribers (event 8 carries
    // the link graph's statistics codes).
    virtual void fire_event(int event, std::uint32_t first, std::uint32_t second) = 0;
    // Passes the progress of storing, loading or rebuilding the site map (a message of
    // kind 3: its text, the start mark 1 or 0, and the per cent) to the subscribers.
    virtual void send_archive_progress(const std::string& /*text*/, int /*startMark*/, int /*percent*/) {}

    // The text of the site's home page, the root of the orphan pass; empty when none.
    virtual std::string home_page_of() const { return {}; }
    // From the scan parameters: image sizes are read, so verified images keep their length.
    virtual bool reads_image_data() const { return false; }
    // From the scan parameters: pages deeper than this level are not followed (their links
    // are filed, not queued); -1 for no limit.
    virtual std::int32_t level_limit() const { return -1; }
    // From the scan parameters: form actions are filed as links but never fetched.
    virtual bool ignore_action_tag() const { return false; }
    // A copy of the scan parameters' Quintor entries by page key, taken under the lock that
    // guards them (crawl threads remove paths while the scan runs).
    virtual std::map<std::string, TQuintorEntry> quintor_entries() const { return {}; }
    // Removes, under that lock, the first path of the Quintor entry of pageKey for which
    // matches is true; true when one was removed. matches must not take other locks.
    virtual bool remove_quintor_path(std::string_view pageKey, const std::function<bool(const std::string& path)>& matches)
    {
        (void)pageKey;
        (void)matches;
        return false;
    }
    // The virus name recorded for the page of a URL text goes into name; true when one is.
    virtual bool PageHasVirus(std::string_view url, std::string& name) const = 0;
    // Fills urls with the scan parameters' URL texts of orphans to ignore; false when the
    // scan holds no parameter record.
    virtual bool orphans_to_ignore(std::vector<std::string>& urls) const = 0;

    // Keeps why the fetch of url failed, and a warning about url, for the scan's report.
    virtual void record_fetch_failure(const std::string& url, const std::string& reason)
    {
        (void)url;
        (void)reason;
    }
    virtual void warn_about_link(const std::string& url, const std::string& text)
    {
        (void)url;
        (void)text;
    }

    // Link extraction. The scan's stop flag: set while the scan is being stopped.
    virtual bool stop_requested() const { return false; }
    // The link-finder switches copied from the scan parameters when the scan starts: URL
    // mining (JavaScript link finder) and server-page parsing.
    virtual bool url_mining() const { return false; }
    virtual bool parse_javaserverpages() const { return false; }
};
