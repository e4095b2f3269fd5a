/*
 * Keeps a most-recent-first address list per scheme in the profile. Remember reads the stored text
 * through Parse, moves or adds the address at the front and writes the list back through Join.
 */
#include "RecentAddresses.h"

#include "ProfileSection.h"
#include "UrlText.h"

#include <algorithm>

namespace {

constexpr const char* kSection = "Settings";

bool SameNoCase(const std::string& a, const std::string& b)
{
    // With equal lengths, a matching prefix means the whole texts match.
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

}  // namespace

const char* CRecentAddresses::ValueName(int scheme)
{
    switch (scheme) {
    case 1:
        return "URI https";
    case 2:
        return "URI file";
    default:
        return "URI http";
    }
}

std::vector<std::string> CRecentAddresses::Parse(const std::string& text)
{
    std::vector<std::string> addresses;
    std::size_t start = 0;
    // For "|a|b" the passes give an empty entry, which is dropped, then "a" and "b". A text ending
    // in "|" leaves start equal to the size, where substr still gives an empty string.
    while (start <= text.size()) {
        const std::size_t bar = text.find('|', start);
        const std::string entry = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (!entry.empty())
            addresses.push_back(entry);
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return addresses;
}

std::string CRecentAddresses::Join(const std::vector<std::string>& addresses)
{
    std::string text;
    std::size_t kept = 0;
    for (const std::string& address : addresses) {
        if (address.empty())
            continue;
        // The count is compared before it grows, so eleven addresses pass and the twelfth ends the
        // loop; empty ones are skipped uncounted.
        if (kept++ == kMost)
            break;
        text += '|' + address;
    }
    return text;
}

std::vector<std::string> CRecentAddresses::Read(int scheme)
{
    return Parse(ProfileSection::ForReading(kSection).GetString(ValueName(scheme)));
}

std::vector<std::string> CRecentAddresses::Remember(int scheme, const std::string& address)
{
    std::vector<std::string> addresses = Read(scheme);
    const auto same = std::find_if(addresses.begin(), addresses.end(),
                                   [&](const std::string& entry) { return SameNoCase(entry, address); });
    if (same != addresses.end())
        addresses.erase(same);
    addresses.insert(addresses.begin(), address);
    ProfileSection::ForWriting(kSection).WriteString(ValueName(scheme), Join(addresses));
    // This list is not cut: a new address added to eleven stored ones returns twelve.
    return addresses;
}
