// The settings blocks of monitor events on any bytes: a block that does not load leaves the
// scan settings exactly as they were; a current block that loads stores again and loads to
// the same settings; an old block of any version reads or refuses and converts; the
// process-wide site-map version is the same after every load.

#include "FuzzSupport.h"
#include "HelperSwitches.h"
#include "OldScheduleInfo.h"
#include "SiteInfoVersion4.h"
#include "StartupParms.h"

#include <vector>

namespace {

std::vector<std::uint8_t> blockOf(CStartupParms& parms)
{
    CEventSite site;
    fuzz::check(site.StoreSettings(parms), "loaded settings store again");
    return site.m_data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::isolateSettings();
    const std::vector<std::uint8_t> bytes(data, data + size);
    const int version = GetSiteMapFileVersion();

    CEventSite site;
    site.m_data = bytes;
    CStartupParms parms;
    parms.m_sStartURI = "http://127.0.0.1/marker/";
    const std::vector<std::uint8_t> before = blockOf(parms);
    const BlockLoad load = site.LoadSettings(parms);
    fuzz::check(GetSiteMapFileVersion() == version, "a block load keeps the process-wide version");
    if (load != BlockLoad::Loaded) {
        fuzz::check(blockOf(parms) == before, "a block that does not load changes nothing");
    } else {
        CEventSite stored;
        stored.m_data = blockOf(parms);
        CStartupParms reloaded;
        fuzz::check(stored.LoadSettings(reloaded) == BlockLoad::Loaded, "a stored block loads");
        fuzz::check(blockOf(reloaded) == stored.m_data, "a stored block loads to the same settings");
    }

    COldEventSite old;
    old.m_data = bytes;
    CSiteInfoVersion4 oldSettings;
    oldSettings.m_nLevelLimit = -7;
    const BlockLoad oldLoad = old.LoadSettings(oldSettings);
    fuzz::check(GetSiteMapFileVersion() == version, "an old block load keeps the process-wide version");
    if (oldLoad == BlockLoad::Loaded) {
        CStartupParms converted;
        oldSettings.ConvertToStartupParms(converted);
    } else {
        fuzz::check(oldSettings.m_nLevelLimit == -7, "an old block that does not load changes nothing");
    }
    return 0;
}
