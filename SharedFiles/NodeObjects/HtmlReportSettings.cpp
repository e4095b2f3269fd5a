/*
 * Copies, compares, loads and saves the report switches by walking one table that pairs each
 * profile name with its member. SetDefaults stands outside the table and sets the members by hand.
 * A new switch therefore needs an entry in the table, whose size is fixed at nine, and a line in
 * SetDefaults; without the entry it would be neither copied nor compared nor stored.
 */
#include "HtmlReportSettings.h"

#include "ProfileSection.h"

#include <array>

namespace {

struct Switch {
    const char* name;
    // A pointer to member, so one constant table serves any settings object through this->*member.
    int CHtmlReportSettings::*member;
    // Used only when the profile has no readable value; SetDefaults does not consult it.
    int defaultOnLoad;
};

// The switches in profile order, DoReport last.
constexpr std::array<Switch, 9> kSwitches{{
    {"BrokenLinks", &CHtmlReportSettings::BrokenLinks, 1},
    {"PagesWithBrokenLinks", &CHtmlReportSettings::PagesWithBrokenLinks, 1},
    {"SlowPages", &CHtmlReportSettings::SlowPages, 1},
    {"PermanentlyMovedPages", &CHtmlReportSettings::PermanentlyMovedPages, 1},
    {"Orphans", &CHtmlReportSettings::Orphans, 1},
    {"Viruses", &CHtmlReportSettings::Viruses, 1},
    {"Properties", &CHtmlReportSettings::Properties, 0},
    {"Vettics", &CHtmlReportSettings::Vettics, 1},
    {"DoReport", &CHtmlReportSettings::DoReport, 1},
}};

constexpr const char* kPathValue = "Path";

}  // namespace

CHtmlReportSettings::CHtmlReportSettings(const CHtmlReportSettings& other) : CObject(other)
{
    *this = other;
}

CHtmlReportSettings& CHtmlReportSettings::operator=(const CHtmlReportSettings& other)
{
    if (this != &other) {
        // The copy constructor relies on this loop reaching every switch, because the int members
        // have no initial value of their own.
        for (const Switch& s : kSwitches)
            this->*s.member = other.*s.member;
        Path = other.Path;
    }
    return *this;
}

bool CHtmlReportSettings::operator==(const CHtmlReportSettings& other) const
{
    // Compares the numbers themselves, not their truth: 1 and 2 count as different.
    for (const Switch& s : kSwitches)
        if (this->*s.member != other.*s.member)
            return false;
    return Path == other.Path;
}

void CHtmlReportSettings::SetDefaults()
{
    DoReport = 0;
    BrokenLinks = 1;
    PagesWithBrokenLinks = 1;
    SlowPages = 1;
    PermanentlyMovedPages = 1;
    Orphans = 1;
    Viruses = 1;
    Properties = 0;
    Vettics = 1;
    Path.clear();
}

void CHtmlReportSettings::LoadFromRegistry(const std::string& section, CHtmlReportSettings& settings)
{
    // A section that does not exist is no error: every read then yields its default and Path
    // becomes empty, so no earlier value in settings survives.
    const ProfileSection profile = ProfileSection::ForReading(section + kSubsection);
    settings.Path = profile.GetString(kPathValue);
    for (const Switch& s : kSwitches)
        settings.*s.member = profile.GetInt(s.name, s.defaultOnLoad);
}

bool CHtmlReportSettings::SaveToRegistry(const std::string& section, const CHtmlReportSettings& settings)
{
    ProfileSection profile = ProfileSection::ForWriting(section + kSubsection);
    bool written = profile.WriteString(kPathValue, settings.Path);
    // Each switch is still attempted after a failure, because the write comes before the &&
    // written.
    for (const Switch& s : kSwitches)
        written = profile.WriteInt(s.name, settings.*s.member) && written;
    return written;
}
