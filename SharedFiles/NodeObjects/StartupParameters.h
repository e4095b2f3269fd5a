#pragma once

// The scan parameters in the shape in which they travel as XML text: a plain record of
// texts, numbers, switches, lists and the Quintor map. Member names are the XML element
// names. The engine converts it to and from its binary-archived record.

#include "QuintorEntry.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CXTag;

struct TRealmEntry {
    std::string realm_name;
    std::string user_name;
    std::string password;  // clear text in memory, encrypted in the XML

    bool operator==(const TRealmEntry&) const = default;
};

struct TAliasEntry {
    std::string reference;
    std::string alias;

    bool operator==(const TAliasEntry&) const = default;
};

class TStartupParameters {
public:
    // Kinds of start address held in home_page_type.
    enum HomePageType : int { kHttpSite = 1, kLocalSite = 2, kSiteMapFile = 3 };

    static constexpr const char* kVersionText = "Varlo Software Inc. Startup Parameters Version 1";
    // Marks an encrypted password inside the XML; the hexadecimal cipher text follows it.
    static constexpr const char* kPasswordMarker = "VARLO_EP";
    // Separators of the joined texts.
    static constexpr char kFF = '\x0C';

    TStartupParameters();

    // Every member back to its default; every list and the map emptied.
    void SetDefaults();

    // home_page_type and site_root from start_URI: 1 for an empty start or an "http:" or
    // "https:" address (any letter case), 3 for a site-map file (".vts"), else 2 (a local
    // path). An HTTP address that ends with its host gets "/" appended.
    void DeriveHomePageType();
    // A local site's start and root written relative name files beside file (the scan plan
    // that holds them); other sites and absolute addresses stay as they are.
    void PlaceLocalAddressesBeside(const std::string& file);

    // XML text and file forms. Writers return false when a password could not be encrypted:
    // its element is then left empty and the failure reported, never the password. Readers
    // lay the document over the current values and return false for a text that does not
    // parse or holds no element (the record then unchanged) and when a password could not
    // be decrypted (that password left empty, the rest read).
    bool WriteToXTag(CXTag& tree, const std::string& parentName);
    bool WriteXml(std::string& text);
    // Copies the text with its terminating zero when its length is below size and sets size
    // to the length; otherwise empties the buffer (when size allows) and sets size to the
    // length plus one.
    bool WriteXmlToBuffer(char* buffer, std::uint32_t& size);
    // Replaces the file; false, with the file untouched, when it cannot be opened or the
    // text could not be made completely.
    bool WriteFile(const std::string& path);
    bool ReadFromXTag(CXTag& tree);
    bool ParseXml(const std::string& text);
    bool ReadFile(const std::string& path);

    bool operator==(const TStartupParameters&) const = default;

    std::string start_URI;
    std::string site_root;
    std::string internet_site_root;
    std::uint8_t smart_rescan;
    int home_page_type;
    int agent;
    std::uint8_t case_sensitive;
    std::uint8_t slash_sensitive;
    int level_limit;
    int num_scanning_threads;
    int slow_threshold;
    int problems_per_page;
    int honor_robots;
    std::uint8_t check_external_links;
    std::uint8_t read_image_data;
    std::uint8_t scan_for_viruses;
    std::uint8_t parse_orphans;
    std::uint8_t parse_word_docs;
    std::uint8_t ignore_action_tag;
    std::uint8_t parse_javaserverpages;
    std::uint8_t manage_cookies;
    std::uint8_t parse_option_value;
    std::string select_name;
    std::string select_onchange;
    std::vector<std::string> orphans_to_ignore;
    std::vector<std::string> exclude_paths;
    std::vector<std::string> server_names;
    std::vector<std::string> HTML_extensions;
    std::vector<TRealmEntry> realms;
    std::vector<TAliasEntry> aliases;
    // Joined texts: per entry name "|" delimiter "|" scope "||".
    std::string session_id;
    // Joined texts: per rule CR FF, then name, type, value, apply-to, each followed by FF.
    std::string page_rules;
    // Per expression CR FF, its name and FF, then its items each followed by FF: a rule is
    // four fields, an operator one.
    std::string compound_page_rules;
    // Per service CR FF, then name, service, method, query, target, each followed by FF.
    std::string DotNetWebServices;
    std::string proxy_address;
    std::string proxy_exceptions;
    std::string proxy_username;
    std::string proxy_password;
    int view_html_via_ftp;
    std::string ftp_server;
    std::string ftp_username;
    std::string ftp_password;
    std::string ftp_strting_path;
    int task_id;
    std::map<std::string, TQuintorEntry> quintor;
    int treat_lotus_same;
    int display_broken_internal;
    int display_broken_external;
    int display_pages_with_broken;
    int display_orphans;
    int display_viruses;
    int display_moved_pages;
    int display_slow_pages;
    int display_assertions;
    int num_links_save_map;
    std::string crash_file;
    int generate_html_report;
    std::string html_report_location;
    int save_site_map;
    std::string site_map;
};
