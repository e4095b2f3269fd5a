/*
 * Packs site settings into a byte block and unpacks them again: eight header bytes, then an
 * archive built in memory. Both LoadSettings methods check the header, put a site-map version in
 * force for the read and pass the block to loadBody, which fills a separate object and assigns it
 * to the caller's on success. StoreSettings goes the other way and replaces m_data as its last
 * step. A standard exception on either path is traced and turned into a return value.
 */
#include "EventSite.h"

#include "HelperSwitches.h"
#include "SiteInfoVersion4.h"
#include "StartupParms.h"
#include "VarloRunTime.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"

#include <cstring>
#include <exception>

namespace {

constexpr char kSignature[4] = {'V', 'T', 'S', 'F'};
constexpr std::size_t kHeaderBytes = 8;

// Reads block[4] to block[7], so callers check for eight bytes first. The low byte comes first: 08
// 00 00 00 gives 8.
std::uint32_t headerVersion(const std::vector<std::uint8_t>& block)
{
    return static_cast<std::uint32_t>(block[4]) | static_cast<std::uint32_t>(block[5]) << 8 |
           static_cast<std::uint32_t>(block[6]) << 16 | static_cast<std::uint32_t>(block[7]) << 24;
}

// Reads target from the archive that follows the header; the caller's object changes only
// when the whole archive was read.
template <class Settings>
BlockLoad loadBody(const std::vector<std::uint8_t>& block, Settings& target, Settings loaded, const char* what)
{
    try {
        CMemFile file(std::vector<std::uint8_t>(block.begin() + kHeaderBytes, block.end()));
        CArchive ar(&file, CArchive::load);
        loaded.Serialize(ar);
        ar.Close();
    } catch (const std::exception& error) {
        RuntimeWarning(crSerialization, "%s: the settings block of %u bytes does not read (%s); settings unchanged\n",
                       what, static_cast<unsigned>(block.size()), error.what());
        return BlockLoad::Refused;
    }
    target = loaded;
    return BlockLoad::Loaded;
}

}  // namespace

bool CEventSite::StoreSettings(CObject& settings)
{
    try {
        SiteMapVersionScope current(kCurrentSiteMapVersion);
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        ar.Write(kSignature, sizeof kSignature);
        ar << kBlockVersion;
        settings.Serialize(ar);
        ar.Close();
        // Taken after Close, from a finished archive; an exception in an earlier step leaves the
        // old block in place.
        m_data = file.Detach();
        return true;
    } catch (const std::exception& error) {
        RuntimeWarning(crSerialization, "CEventSite::StoreSettings: the settings do not archive (%s); block unchanged\n",
                       error.what());
        return false;
    }
}

BlockLoad CEventSite::LoadSettings(CStartupParms& settings) const
{
    if (m_data.empty())
        return BlockLoad::Empty;
    // The size test comes first so that memcmp does not read past the end of a shorter block.
    if (m_data.size() < kHeaderBytes || std::memcmp(m_data.data(), kSignature, sizeof kSignature) != 0) {
        RuntimeWarning(crSerialization, "CEventSite::LoadSettings: a block of %u bytes without the settings header; "
                       "settings unchanged\n", static_cast<unsigned>(m_data.size()));
        return BlockLoad::Refused;
    }
    SiteMapVersionScope current(kCurrentSiteMapVersion);
    // The read starts from a copy of the caller's settings, so a member that Serialize does not
    // set keeps its value.
    return loadBody(m_data, settings, CStartupParms(settings), "CEventSite::LoadSettings");
}

BlockLoad COldEventSite::LoadSettings(CSiteInfoVersion4& settings) const
{
    if (m_data.empty())
        return BlockLoad::Empty;
    if (m_data.size() < kHeaderBytes) {
        RuntimeWarning(crSerialization, "COldEventSite::LoadSettings: a block of %u bytes is shorter than its header; "
                       "settings unchanged\n", static_cast<unsigned>(m_data.size()));
        return BlockLoad::Refused;
    }
    // The version selects the old layout for this read only.
    SiteMapVersionScope old(static_cast<int>(headerVersion(m_data)));
    // The read starts from a default object, so the caller's previous values do not mix with the
    // block's.
    CSiteInfoVersion4 fresh;
    return loadBody(m_data, settings, fresh, "COldEventSite::LoadSettings");
}
