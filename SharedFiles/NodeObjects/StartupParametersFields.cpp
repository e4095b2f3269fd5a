/*
 * Builds the table that ties XML element names to members of TStartupParameters through pointers
 * to members. Small helpers make the rows for plain members, setting the one pointer that fits the
 * kind and leaving the others null. Rows such as realms or page rules hold just a name and a kind,
 * so whoever walks the table must choose by kind before using a pointer.
 */
#include "StartupParametersFields.h"

namespace {

using P = TStartupParameters;
using F = StartupParameterField;
using K = StartupParameterField::Kind;

// The helpers fill StartupParameterField by position, so reordering its members means changing the
// initialisers here.
F text(const char* name, std::string P::* member) { return {name, K::Text, member}; }
F password(const char* name, std::string P::* member) { return {name, K::Password, member}; }
// The nullptr takes the text slot so that the member pointer lands in number.
F number(const char* name, int P::* member) { return {name, K::Int, nullptr, member}; }
F flag(const char* name, std::uint8_t P::* member) { return {name, K::Switch, nullptr, nullptr, member}; }
// Here child names the element of a single entry: exclude_paths holds one "path" per string,
// HTML_extensions one "ext".
F list(const char* name, std::vector<std::string> P::* member, const char* child)
{
    return {name, K::List, nullptr, nullptr, nullptr, member, child};
}

// Row order is document order, so moving a row changes the XML. A member without a row is not
// carried by the table: site_root has none, and DeriveHomePageType can work it out from start_URI.
// The task_id row is spelled out because number() would give it the kind Int instead of Long.
// Names are plain strings that the compiler does not check against the member beside them.
const F kFields[] = {
    {"startup_parameters_version", K::Version},
    number("home_page_type", &P::home_page_type),
    text("start_URI", &P::start_URI),
    text("internet_site_root", &P::internet_site_root),
    number("agent", &P::agent),
    flag("case_sensitive", &P::case_sensitive),
    flag("slash_sensitive", &P::slash_sensitive),
    flag("smart_rescan", &P::smart_rescan),
    number("level_limit", &P::level_limit),
    number("display_broken_internal", &P::display_broken_internal),
    number("display_broken_external", &P::display_broken_external),
    number("display_pages_with_broken", &P::display_pages_with_broken),
    number("display_orphans", &P::display_orphans),
    number("display_viruses", &P::display_viruses),
    number("display_moved_pages", &P::display_moved_pages),
    number("display_slow_pages", &P::display_slow_pages),
    number("display_assertions", &P::display_assertions),
    text("proxy_address", &P::proxy_address),
    text("proxy_exceptions", &P::proxy_exceptions),
    text("proxy_username", &P::proxy_username),
    password("proxy_password", &P::proxy_password),
    number("view_html_via_ftp", &P::view_html_via_ftp),
    text("ftp_server", &P::ftp_server),
    text("ftp_username", &P::ftp_username),
    password("ftp_password", &P::ftp_password),
    text("ftp_strting_path", &P::ftp_strting_path),
    {"task_id", K::Long, nullptr, &P::task_id},
    number("treat_lotus_same", &P::treat_lotus_same),
    number("num_scanning_threads", &P::num_scanning_threads),
    list("exclude_paths", &P::exclude_paths, "path"),
    list("orphans_to_ignore", &P::orphans_to_ignore, "path"),
    list("server_names", &P::server_names, "path"),
    list("HTML_extensions", &P::HTML_extensions, "ext"),
    {"realms", K::Realms},
    {"aliases", K::Aliases},
    flag("check_external_links", &P::check_external_links),
    flag("read_image_data", &P::read_image_data),
    flag("scan_for_viruses", &P::scan_for_viruses),
    flag("parse_orphans", &P::parse_orphans),
    flag("parse_word_docs", &P::parse_word_docs),
    flag("ignore_action_tag", &P::ignore_action_tag),
    number("slow_threshold", &P::slow_threshold),
    number("problems_per_page", &P::problems_per_page),
    number("honor_robots", &P::honor_robots),
    number("num_links_save_map", &P::num_links_save_map),
    {"session_id", K::SessionIds},
    {"page_rules", K::PageRules},
    {"compound_page_rules", K::CompoundRules},
    {"DotNetWebServices", K::WebServices},
    text("crash_file", &P::crash_file),
    number("generate_html_report", &P::generate_html_report),
    text("html_report_location", &P::html_report_location),
    number("save_site_map", &P::save_site_map),
    text("site_map", &P::site_map),
    flag("parse_javaserverpages", &P::parse_javaserverpages),
    flag("manage_cookies", &P::manage_cookies),
    flag("parse_option_value", &P::parse_option_value),
    text("select_name", &P::select_name),
    text("select_onchange", &P::select_onchange),
    {"quintor", K::Quintor},
};

}  // namespace

// The span refers to the static table without copying it, so it stays usable after the call, and
// its length follows the number of rows.
std::span<const StartupParameterField> startupParameterFields() { return kFields; }
