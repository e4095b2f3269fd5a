/*
 * Copies the scan switches between the shared record and the page's fields. Load fills the fields
 * from the record, and Save writes them back, then reports the first check that failed. Both mask
 * the switches that don't apply to the current kind of scan, so a masked switch is shown as off
 * and stored as 0. Save writes as it goes, so a failed check leaves the values copied before it in
 * the record.
 */
#include "SettingsPageLogic.h"

#include "UriFactory.h"

namespace {

// Strings 118 and 123.
constexpr const char* kConnectionsRange = "Please enter a positive number less than 10 for the number of connections.";
constexpr const char* kSiteRootInvalid =
    "Please enter a valid URL for the Internet site root, or leave the field blank.";

// Gives 0 for an empty text and -1 for a text that is too long or holds anything but digits, so
// "12" gives 12 while "-5" and "1a" both give -1.
int NumberOf(const std::string& text)
{
    // Nine digits reach at most 999999999, which fits a 32-bit int, so the loop below can't
    // overflow.
    if (text.empty() || text.size() > 9)
        return text.empty() ? 0 : -1;
    int number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

bool IsValidUrl(const std::string& text)
{
    const std::unique_ptr<CUri> uri = createURIObject(text);
    return uri && uri->validity != 0;
}

}  // namespace

CSettingsPageLogic::CSettingsPageLogic(CScanplanState& state, bool wordProcessorInstalled)
    : CPageLogic(state, 203), m_bWordInstalled(wordProcessorInstalled)
{
}

bool CSettingsPageLogic::ManageCookiesEnabled() const
{
    return State().record.home_page_type != TStartupParameters::kLocalSite;
}

bool CSettingsPageLogic::ParseJspEnabled() const
{
    return State().record.home_page_type == TStartupParameters::kLocalSite;
}

void CSettingsPageLogic::Load()
{
    const TStartupParameters& record = Record();
    checkExternalLinks = record.check_external_links != 0;
    caseSensitive = record.case_sensitive != 0;
    honorRobots = !LocalScan() && record.honor_robots != 0;
    readImageData = record.read_image_data != 0;
    parseOrphans = LocalScan() && record.parse_orphans != 0;
    parseWordDocs = m_bWordInstalled && record.parse_word_docs != 0;
    parseJsp = record.parse_javaserverpages != 0;
    // The record stores the opposite meaning, so the value is inverted here and inverted back in
    // Save.
    checkFormAction = record.ignore_action_tag == 0;
    manageCookies = record.manage_cookies != 0;
    parseOptionValue = record.parse_option_value != 0;
    selectName = record.select_name;
    selectOnchange = record.select_onchange;
    connections = std::to_string(record.num_scanning_threads);
    siteRoot = record.internet_site_root;
}

PageCheck CSettingsPageLogic::Save()
{
    TStartupParameters& record = Record();
    const int number = NumberOf(connections);
    record.num_scanning_threads = number;
    record.select_name = selectName;
    record.select_onchange = selectOnchange;
    record.internet_site_root = siteRoot;

    // A blank root is accepted and skips the check.
    if (record.home_page_type == TStartupParameters::kLocalSite && !siteRoot.empty()) {
        std::string root = siteRoot;
        if (root.find("://") == std::string::npos)
            root = "http://" + root;
        if (root.back() != '/')
            root += '/';
        record.internet_site_root = root;
        if (!IsValidUrl(root))
            return PageCheck::Fail(kSiteRootField, kSiteRootInvalid);
        // The field takes the completed address only once it is valid; after a failure it still
        // shows what the user typed.
        siteRoot = root;
    }

    record.check_external_links = checkExternalLinks;
    record.case_sensitive = caseSensitive;
    record.read_image_data = readImageData;
    // The page has no field for these two, so each save resets them.
    record.slash_sensitive = 0;
    record.scan_for_viruses = 0;
    record.honor_robots = !LocalScan() && honorRobots;
    record.parse_orphans = LocalScan() && parseOrphans;
    record.parse_word_docs = m_bWordInstalled && parseWordDocs;
    record.ignore_action_tag = !checkFormAction;
    record.parse_javaserverpages = parseJsp;
    record.manage_cookies = manageCookies;
    record.parse_option_value = parseOptionValue;

    // Comes last so that the switches are stored even when the number is refused. An empty field
    // (0) and a malformed one (-1) both fail here.
    if (number <= 0 || number > 9)
        return PageCheck::Fail(kConnectionsField, kConnectionsRange);
    return PageCheck::Ok();
}
