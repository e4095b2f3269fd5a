/*
 * Gives the scan parameters their defaults and works out the kind and root of a site from its
 * start address. DeriveHomePageType reads start_URI, so it has to run after that is set.
 * PlaceLocalAddressesBeside depends on the kind already derived, and derives again when it has
 * changed the start address.
 */
#include "StartupParameters.h"

#include "UrlText.h"

#include <algorithm>
#include <cctype>

TStartupParameters::TStartupParameters() { SetDefaults(); }

// The numbers and switches have no initialisers in the class, and the constructor relies on this
// method alone. A new member of that sort needs a line here, or it starts with an indeterminate
// value.
void TStartupParameters::SetDefaults()
{
    start_URI.clear();
    site_root.clear();
    internet_site_root.clear();
    smart_rescan = 0;
    // Zero is none of the HomePageType values; the kind stays undetermined until
    // DeriveHomePageType runs.
    home_page_type = 0;
    agent = 0;
    case_sensitive = 1;
    slash_sensitive = 0;
    level_limit = -1;
    num_scanning_threads = 8;
    slow_threshold = 30;
    problems_per_page = 50;
    honor_robots = 1;
    check_external_links = 1;
    read_image_data = 0;
    scan_for_viruses = 0;
    parse_orphans = 0;
    parse_word_docs = 0;
    ignore_action_tag = 0;
    parse_javaserverpages = 0;
    manage_cookies = 0;
    parse_option_value = 0;
    select_name.clear();
    select_onchange.clear();
    orphans_to_ignore.clear();
    exclude_paths.clear();
    server_names.clear();
    HTML_extensions.clear();
    realms.clear();
    aliases.clear();
    session_id.clear();
    page_rules.clear();
    compound_page_rules.clear();
    DotNetWebServices.clear();
    proxy_address.clear();
    proxy_exceptions.clear();
    proxy_username.clear();
    proxy_password.clear();
    view_html_via_ftp = 0;
    ftp_server.clear();
    ftp_username.clear();
    ftp_password.clear();
    ftp_strting_path.clear();
    task_id = 0;
    quintor.clear();
    treat_lotus_same = 0;
    display_broken_internal = 1;
    display_broken_external = 1;
    display_pages_with_broken = 1;
    display_orphans = 1;
    display_viruses = 1;
    display_moved_pages = 1;
    display_slow_pages = 1;
    display_assertions = 1;
    num_links_save_map = 0;
    crash_file.clear();
    generate_html_report = 0;
    html_report_location.clear();
    save_site_map = 0;
    site_map.clear();
}

namespace {

bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    // The size test must come first, because std::equal reads as many characters from text as
    // prefix has.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // The casts are needed because std::tolower is undefined for negative char values
               // other than EOF.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

void TStartupParameters::PlaceLocalAddressesBeside(const std::string& file)
{
    if (home_page_type != kLocalSite)
        return;
    const std::string written = start_URI;
    start_URI = AddressBesideFile(start_URI, file);
    site_root = AddressBesideFile(site_root, file);
    // Deriving again replaces the site_root set just above with the folder of the new start
    // address. When the start address did not change, the root placed beside the file remains.
    if (start_URI != written)
        DeriveHomePageType();
}

void TStartupParameters::DeriveHomePageType()
{
    // Only the scheme makes an HTTP site: a local folder may well be named "httpdocs".
    if (start_URI.empty() || startsWithNoCase(start_URI, "http:") || startsWithNoCase(start_URI, "https:"))
        home_page_type = kHttpSite;
    else if (start_URI.find(".vts") != std::string::npos)
        home_page_type = kSiteMapFile;
    else
        home_page_type = kLocalSite;

    switch (home_page_type) {
    case kHttpSite: {
        site_root = start_URI;
        const auto slashes = site_root.find("//");
        if (slashes == std::string::npos)
            break;
        const auto pathStart = site_root.find('/', slashes + 2);
        if (pathStart == std::string::npos) {
            site_root += '/';
            start_URI += '/';
        } else {
            site_root.erase(pathStart + 1);
        }
        break;
    }
    case kLocalSite: {
        site_root = start_URI;
        // Cuts behind the last separator of either kind, so "C:\web\index.htm" gives "C:\web\".
        // Without a separator the root equals the start address.
        const auto last = site_root.find_last_of("\\/");
        if (last != std::string::npos)
            site_root.erase(last + 1);
        break;
    }
    // A site-map file leaves site_root as it was.
    default:
        break;
    }
}
