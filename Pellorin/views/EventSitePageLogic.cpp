/*
 * Handles the addresses of the site pages: it reads the remembered ones, classifies a stored site
 * by its text, picks the entry to show and checks what was typed. ReadHistory feeds
 * OfferedAddresses, whose result is meant for ShownAddress. The two save functions overwrite their
 * output before checking it, so it has changed even when they refuse.
 */
#include "EventSitePageLogic.h"

#include "ProfileSection.h"
#include "UrlText.h"

std::vector<std::string> EventSitePageLogic::ReadHistory(bool statistics)
{
    std::vector<std::string> history;
    const ProfileSection settings = ProfileSection::ForReading("Settings");
    if (!settings.IsOpen())
        return history;
    for (int i = 0; i < 20; ++i) {
        std::string entry;
        const std::string name = (statistics ? "StatsHistory-" : "History-") + std::to_string(i);
        // The names are numbered from 0 to 19 without gaps: the first one that cannot be read ends
        // the list, while an empty entry is just skipped.
        if (settings.key()->readString(name, entry) != platform::registry::Status::Ok)
            break;
        if (!entry.empty())
            history.push_back(entry);
    }
    return history;
}

std::vector<std::string> EventSitePageLogic::OfferedAddresses(const std::vector<std::string>& history)
{
    std::vector<std::string> offered;
    for (const std::string& entry : history) {
        if (IsHttpUrl(entry))
            offered.push_back(entry);
    }
    return offered;
}

EventSitePageLogic::Source EventSitePageLogic::SourceOf(const std::string& site)
{
    if (IsHttpUrl(site) || IsFtpUrl(site))
        return kWebAddress;
    // The length test keeps size() - 4 from wrapping around on short texts, which would make
    // substr throw. Web addresses were handled above, so one ending in ".vts" is still a web
    // address.
    if (site.size() >= 4 && StartsWithNoCase(std::string_view(site).substr(site.size() - 4), ".vts"))
        return kSavedSiteMap;
    if (site == "Don't retrieve log file")
        return kNoCopy;
    return site.empty() ? kNoSource : kLocalSite;
}

std::string EventSitePageLogic::ShownAddress(const std::string& site, const std::vector<std::string>& offered)
{
    for (const std::string& entry : offered) {
        if (StartsWith(entry, site))
            return entry;
    }
    return site;
}

WizardRefusal EventSitePageLogic::Save(const std::string& typed, std::string& site)
{
    site = typed;
    if (site.empty())
        return Refuse("Please enter a value for Site URL.");
    NormalizeUrlCase(site, false);
    ToForwardSlashes(site);
    if (!IsHttpUrl(site))
        site.insert(0, "http://");
    return std::nullopt;
}

WizardRefusal EventSitePageLogic::SaveLogLocation(const std::string& typed, std::string& location)
{
    // Trimming first makes an entry of blanks count as empty.
    location = TrimBlanks(typed);
    if (location.empty())
        return Refuse("Please enter the location of the log files.");
    return std::nullopt;
}
