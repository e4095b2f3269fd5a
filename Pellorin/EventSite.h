#pragma once

// The scan settings of one site of an event, kept as an opaque byte block: "VTSF", the
// 32-bit file version 8 (little-endian) and the archive of the settings object. The block
// is made and read over a memory file, so no temporary file is involved.

#include <cstdint>
#include <vector>

class CObject;
class CStartupParms;
class CSiteInfoVersion4;

enum class BlockLoad {
    Empty,    // the block holds no bytes; the settings were left as they were
    Loaded,   // the settings were read from the block
    Refused,  // another header, a short or corrupt archive: traced, settings unchanged
};

class CEventSite {
public:
    static constexpr std::uint32_t kBlockVersion = 8;

    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_data.size()); }
    bool IsEmpty() const { return m_data.empty(); }

    // Replaces the block by the header and the archive of settings, written in the current
    // site-map layout. False, with the block unchanged and the failure traced, when the
    // object cannot be archived.
    bool StoreSettings(CObject& settings);
    // Fills settings from the block, read in the current site-map layout; the process-wide
    // version is the same afterwards.
    BlockLoad LoadSettings(CStartupParms& settings) const;

    std::vector<std::uint8_t> m_data;
};

// The block of a site of the older product's events: an eight-byte header whose second
// number is the file version that selects the layout of the old settings that follow.
class COldEventSite {
public:
    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_data.size()); }

    // Resets settings to its defaults and reads the layout that the header's version selects.
    // The process-wide site-map version is in force during the read only. A block shorter
    // than its header or than the layout is refused and leaves settings as they were.
    BlockLoad LoadSettings(CSiteInfoVersion4& settings) const;

    std::vector<std::uint8_t> m_data;
};
