/*
 * Both conversions run inside a SiteMapVersionScope that lives until the return, so
 * kCurrentSiteMapVersion is in force while UTL reads or writes the archive.
 */
#include "EngineObjectBytes.h"

#include "HelperSwitches.h"
#include "ObjectBytes.h"
#include "SiteMapFile.h"

bool EngineObjectFromBytes(CObject& object, std::span<const std::uint8_t> bytes)
{
    SiteMapVersionScope layout(kCurrentSiteMapVersion);
    return UTL::ObjectFromBytes(object, bytes);
}

std::vector<std::uint8_t> EngineObjectToBytes(CObject& object)
{
    SiteMapVersionScope layout(kCurrentSiteMapVersion);
    return UTL::ObjectToBytes(object);
}
