/*
 * Translates between the record's full start address and the page's scheme, bare address, agent
 * and level fields. Load strips the prefix and picks the scheme; Save checks the bare address,
 * remembers it in the recent list and only then puts the prefix back. The scheme also decides the
 * localScan flag in the shared state, which Load, Save and ChooseScheme keep up to date. Crossing
 * between web and local sets schemeSwitched, which relaxes the checks in Save until the next Load.
 */
#include "UrlPageLogic.h"

#include "ProfileSection.h"
#include "RecentAddresses.h"
#include "UrlText.h"

#include <filesystem>

namespace {

constexpr const char* kSection = "Settings";
constexpr const char* kLevelLimitValue = "Level Limit";

// String 116.
std::string UnableToOpen(const std::string& applicationName)
{
    return applicationName + " was unable to open the specified site.\n";
}
// String 117.
constexpr const char* kPositiveLevel = "Please enter a positive value for the level limit.\n";

int StoredLevelLimit()
{
    // Save writes the last positive limit under this name; 99 is the default passed along.
    return ProfileSection::ForReading(kSection).GetInt(kLevelLimitValue, 99);
}

bool ContainsNoCase(const std::string& text, const std::string& part)
{
    // Adding on the left avoids an unsigned subtraction that would wrap around when the part is
    // longer than the text.
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at)
        if (StartsWithNoCase(std::string_view(text).substr(at), part))
            return true;
    return false;
}

// The number of a digits-only field; 0 for anything else.
int NumberOf(const std::string& text)
{
    int number = 0;
    for (const char c : text) {
        // Testing before the multiplication keeps the result at or below 1000000009, which fits a
        // 32-bit int.
        if (c < '0' || c > '9' || number > 100000000)
            return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

bool IsExistingFile(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path file(path);
    // The error_code overload doesn't throw; a path that can't be examined counts as no file.
    // Relative paths are refused.
    return file.is_absolute() && std::filesystem::is_regular_file(file, error);
}

}  // namespace

CUrlPageLogic::CUrlPageLogic(CScanplanState& state) : CPageLogic(state, 107) {}

const char* CUrlPageLogic::PrefixOf(int scheme)
{
    switch (scheme) {
    case kHttps:
        return "https://";
    case kLocal:
        return "file://";
    default:
        return "http://";
    }
}

const std::vector<std::string>& CUrlPageLogic::AgentNames()
{
    static const std::vector<std::string> names = {
        "Generic",           "Internet Explorer 3.x",       "Netscape Navigator 3.x",
        "Internet Explorer 4.x", "Netscape Navigator 4.x & up", "Internet Explorer 5.x & up",
    };
    return names;
}

int CUrlPageLogic::AgentIndexOf(int agent)
{
    // Agent numbers skip 3, so agents 4, 5 and 6 map to indexes 3, 4 and 5. An index outside the
    // name list falls back to 0.
    const int index = agent > 2 ? agent - 1 : agent;
    return index < 0 || index >= static_cast<int>(AgentNames().size()) ? 0 : index;
}

int CUrlPageLogic::AgentOf(int index)
{
    return index > 2 ? index + 1 : index;
}

void CUrlPageLogic::Initialize()
{
    TStartupParameters& record = Record();
    if (record.start_URI.empty() && record.home_page_type == TStartupParameters::kHttpSite)
        record.start_URI = kDefaultAddress;
    Load();
    // Must follow Load, which determines the scheme whose list is read.
    recent = CRecentAddresses::Read(scheme);
    if (address.empty() && !recent.empty())
        address = recent.front();
}

void CUrlPageLogic::Load()
{
    TStartupParameters& record = Record();
    record.smart_rescan = 0;
    schemeSwitched = false;
    address = record.start_URI;
    if (record.home_page_type == TStartupParameters::kHttpSite) {
        if (StartsWithNoCase(address, "http://")) {
            scheme = kHttp;
            address.erase(0, 7);
        } else if (StartsWithNoCase(address, "https://")) {
            scheme = kHttps;
            address.erase(0, 8);
        }
    } else if (record.home_page_type == TStartupParameters::kLocalSite) {
        scheme = kLocal;
        if (StartsWithNoCase(address, PrefixOf(kLocal)))
            address.erase(0, 7);
    }
    agentIndex = AgentIndexOf(record.agent);
    // A level limit of -1 in the record means the entire site.
    levelChoice = record.level_limit != -1 ? 1 : 0;
    m_nLevel = record.level_limit;
    if (levelChoice) {
        // A limit of 0 or below can't be shown as a level, so the stored one takes its place.
        if (m_nLevel <= 0)
            m_nLevel = StoredLevelLimit();
        levelText = std::to_string(m_nLevel);
    } else {
        levelText = "All";
    }
    // The box shows a listed entry equal to the address as the list writes it.
    for (const std::string& entry : recent)
        if (entry.size() == address.size() && StartsWithNoCase(entry, address))
            address = entry;
    State().localScan = scheme == kLocal;
}

PageCheck CUrlPageLogic::Save()
{
    TStartupParameters& record = Record();
    record.smart_rescan = 0;
    record.start_URI = address;
    // Text that is not a number becomes 0 and is refused at the level check further down.
    m_nLevel = levelChoice ? NumberOf(levelText) : -1;
    State().localScan = scheme == kLocal;

    // Uses the home-page type from before this save and the address still without its prefix. An
    // empty address is no absolute path, so it fails here too.
    if (!schemeSwitched && (record.home_page_type == TStartupParameters::kLocalSite || record.start_URI.empty()) &&
        !IsExistingFile(record.start_URI))
        return PageCheck::Fail(kAddressBox, UnableToOpen(State().applicationName));

    // Runs before the prefix is added, so the list gets bare addresses, and after the file check,
    // so a refused one is not remembered.
    recent = CRecentAddresses::Remember(scheme, address);
    if (levelChoice && m_nLevel > 0)
        ProfileSection::ForWriting(kSection).WriteInt(kLevelLimitValue, m_nLevel);

    switch (scheme) {
    case kLocal:
        record.home_page_type = TStartupParameters::kLocalSite;
        record.start_URI = PrefixOf(kLocal) + record.start_URI;
        break;
    default:
        record.home_page_type = TStartupParameters::kHttpSite;
        // An address typed with its prefix is not given a second one.
        if (!ContainsNoCase(record.start_URI, PrefixOf(scheme)))
            record.start_URI = PrefixOf(scheme) + record.start_URI;
        break;
    }
    record.agent = AgentOf(agentIndex);
    if (levelChoice) {
        // By now the address and agent are already in the record; a failure here leaves only the
        // level limit unchanged.
        if (!schemeSwitched && m_nLevel <= 0)
            return PageCheck::Fail(kLevelField, kPositiveLevel);
        record.level_limit = m_nLevel;
    } else {
        record.level_limit = -1;
    }
    return PageCheck::Ok();
}

bool CUrlPageLogic::ChooseScheme(int newScheme)
{
    // Changing from HTTP to HTTPS is no switch; only entering or leaving the local scheme is.
    const bool switched = (scheme == kLocal) != (newScheme == kLocal);
    if (switched)
        schemeSwitched = true;
    scheme = newScheme;
    State().localScan = scheme == kLocal;
    recent = CRecentAddresses::Read(scheme);
    address = recent.empty() ? std::string() : recent.front();
    return switched;
}

void CUrlPageLogic::ChooseEntireSite()
{
    // The number in m_nLevel is kept, so ChooseLevelLimit can bring it back.
    levelChoice = 0;
    levelText = "All";
}

void CUrlPageLogic::ChooseLevelLimit()
{
    levelChoice = 1;
    if (m_nLevel <= 0)
        m_nLevel = StoredLevelLimit();
    levelText = std::to_string(m_nLevel);
}
