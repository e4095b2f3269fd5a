#pragma once

// The totals of one scanned site: counters of files, links, errors, page rules and page
// features, the scan's times, size, depth, status and server type, and a count per element
// kind. Their archive form is the fixed 568-byte TSiteCounts block, little-endian without
// padding, written and read field by field; the two date texts are derived, never stored.

#include "framework/Object.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class CXTag;

struct TSiteCounts {
    std::uint32_t m_all_files;
    std::uint32_t m_assertions;
    std::uint32_t m_failed_assertions;
    std::uint32_t m_global_assertions;
    std::uint32_t m_failed_global_assertions;
    std::uint32_t m_pages_with_failed_global_Vettics;
    std::uint32_t m_internal;
    std::uint32_t m_external;
    std::uint32_t m_broken_internal;
    std::uint32_t m_broken_external;
    std::uint32_t m_broken_links;
    std::uint32_t m_broken_anchors;
    std::uint32_t m_pages_with_broken_links;
    std::uint32_t m_pages_with_broken_anchors;
    std::uint32_t m_not_verified;
    std::uint32_t m_pages_with_forms;
    std::uint32_t m_pages_with_frames;
    std::uint32_t m_pages_with_java;
    std::uint32_t m_pages_with_java_script;
    std::uint32_t m_pages_with_vbscript;
    std::uint32_t m_pages_with_activex;
    std::uint32_t m_pages_with_activecontent;
    double m_scan_start_time;  // OLE date: days since 30 December 1899
    double m_scan_end_time;
    double m_size_of_site;  // bytes
    std::int32_t m_num_levels;
    std::int32_t m_scan_status;
    char m_server_type[260];  // NUL-terminated
    std::uint32_t m_kinds[47];  // internal, valid nodes per element kind
};

// The block is the record other programs exchange: its size and field offsets are fixed.
static_assert(sizeof(TSiteCounts) == 568);
static_assert(offsetof(TSiteCounts, m_pages_with_activecontent) == 84);
static_assert(offsetof(TSiteCounts, m_scan_start_time) == 88);
static_assert(offsetof(TSiteCounts, m_scan_end_time) == 96);
static_assert(offsetof(TSiteCounts, m_size_of_site) == 104);
static_assert(offsetof(TSiteCounts, m_num_levels) == 112);
static_assert(offsetof(TSiteCounts, m_scan_status) == 116);
static_assert(offsetof(TSiteCounts, m_server_type) == 120);
static_assert(offsetof(TSiteCounts, m_kinds) == 380);

inline constexpr std::size_t kSiteCountsSize = sizeof(TSiteCounts);

// The block's bytes as stored and read, field by field in little-endian order.
std::array<std::uint8_t, kSiteCountsSize> EncodeSiteCounts(const TSiteCounts& counts);
// Fills counts from the first bytes of data; a field the data does not reach keeps its
// value. Returns the number of bytes taken.
std::size_t DecodeSiteCounts(const std::uint8_t* data, std::size_t size, TSiteCounts& counts);

class CSiteStatistics : public CObject {
    FW_DECLARE_SERIAL(CSiteStatistics)

public:
    // Counters zero, texts empty.
    CSiteStatistics();
    ~CSiteStatistics() override = default;
    // Copies the block and recomputes the texts; nothing for the object itself.
    CSiteStatistics& operator=(const CSiteStatistics& other);
    CSiteStatistics(const CSiteStatistics& other);
    // The same from a block; nothing when it is the object's own.
    void assignCounts(const TSiteCounts& counts);

    // Flushes the archive, then writes or reads the 568-byte block straight on its file;
    // nothing else. A short read leaves the rest of the block as it was. Loading
    // recomputes the texts.
    void Serialize(CArchive& ar) override;

    // Adds "site_statistics" and its values under the element named parent (the top when
    // empty).
    void toXml(CXTag& tree, const std::string& parent) const;
    // Writes the statistics as an XML file with header (a line break added when missing);
    // false when the file cannot be written.
    bool saveXml(const std::string& path, const std::string& header) const;

    const TSiteCounts& counts() const { return m_counts; }
    const std::string& start_text() const { return m_sStartText; }
    const std::string& end_text() const { return m_sEndText; }

private:
    void compute_texts();

    TSiteCounts m_counts {};
    std::string m_sStartText;
    std::string m_sEndText;
};
