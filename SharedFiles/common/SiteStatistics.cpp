/*
 * Turns the totals of a site scan into a fixed little-endian byte block and back, and into an XML
 * element tree. One walk over the fields, forEachField, hands out the offsets for both encoding
 * and decoding, so the two directions cannot drift apart. Assignment, assignCounts and loading
 * each end in compute_texts, which keeps the date texts in step with the block. toXml relies on
 * that: it puts these texts out as they are instead of formatting the dates again.
 */
#include "SiteStatistics.h"

#include "DateText.h"
#include "XTag.h"
#include "framework/Archive.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>

FW_IMPLEMENT_SERIAL(CSiteStatistics, CObject, 1)

namespace {

// Visits every field of the block in storing order with its offset.
template <class Counts, class Visitor>
void forEachField(Counts& counts, Visitor&& visit)
{
    // The order of this table is the stored layout. Its 22 counters of 4 bytes take offsets 0 to
    // 87, and the start time follows at 88, as the asserts in the header fix it for the struct.
    // Swapping two entries would still compile but would exchange their values in stored site
    // maps.
    std::uint32_t* counters[] = {
        &counts.m_all_files, &counts.m_assertions, &counts.m_failed_assertions, &counts.m_global_assertions,
        &counts.m_failed_global_assertions, &counts.m_pages_with_failed_global_Vettics, &counts.m_internal,
        &counts.m_external, &counts.m_broken_internal, &counts.m_broken_external, &counts.m_broken_links,
        &counts.m_broken_anchors, &counts.m_pages_with_broken_links, &counts.m_pages_with_broken_anchors,
        &counts.m_not_verified, &counts.m_pages_with_forms, &counts.m_pages_with_frames, &counts.m_pages_with_java,
        &counts.m_pages_with_java_script, &counts.m_pages_with_vbscript, &counts.m_pages_with_activex,
        &counts.m_pages_with_activecontent};
    std::size_t offset = 0;
    for (std::uint32_t* counter : counters) {
        visit(offset, *counter);
        offset += 4;
    }
    for (double* value : {&counts.m_scan_start_time, &counts.m_scan_end_time, &counts.m_size_of_site}) {
        visit(offset, *value);
        offset += 8;
    }
    visit(offset, counts.m_num_levels);
    visit(offset + 4, counts.m_scan_status);
    offset += 8;
    // Visited once as a whole array, not per character. It starts at 120 and takes 260 bytes, so
    // the kinds start at 380 and their 47 counters end at 568, the block size.
    visit(offset, counts.m_server_type);
    offset += sizeof(counts.m_server_type);
    for (std::uint32_t& kind : counts.m_kinds) {
        visit(offset, kind);
        offset += 4;
    }
}

template <class T>
void putLittle(std::uint8_t* out, T value)
{
    // memcpy takes the bit pattern, so a double is stored exactly and not converted to an integer.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

template <class T>
T getLittle(const std::uint8_t* in)
{
    std::uint64_t bits = 0;
    // Each byte is widened before the shift, because shifting an int by 32 or more, as the upper
    // half of a double needs, is undefined.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    T value;
    std::memcpy(&value, &bits, sizeof(T));
    return value;
}

std::string dateText(double days)
{
    return FormatTimeValue(DateTimeValue {days, true}, 3, 2, false);
}

}  // namespace

std::array<std::uint8_t, kSiteCountsSize> EncodeSiteCounts(const TSiteCounts& counts)
{
    std::array<std::uint8_t, kSiteCountsSize> bytes {};
    // forEachField takes non-const pointers to the fields, so the walk runs over a copy of the
    // const block.
    TSiteCounts copy = counts;
    forEachField(copy, [&](std::size_t offset, auto& field) {
        using Field = std::remove_reference_t<decltype(field)>;
        // The server type is the one array among the fields. Its characters have no byte order and
        // are copied as they stand; putLittle could not take it, since it holds at most 8 bytes.
        if constexpr (std::is_array_v<Field>)
            std::memcpy(bytes.data() + offset, field, sizeof(Field));
        else
            putLittle(bytes.data() + offset, field);
    });
    return bytes;
}

std::size_t DecodeSiteCounts(const std::uint8_t* data, std::size_t size, TSiteCounts& counts)
{
    forEachField(counts, [&](std::size_t offset, auto& field) {
        using Field = std::remove_reference_t<decltype(field)>;
        // This leaves the visitor for one field, not the walk. Field ends only grow, so after the
        // first field that does not fit no later one fits either. With size 100, the start time
        // (88 to 95) is read, while the end time (96 to 103) and all that follows keep their
        // values.
        if (offset + sizeof(Field) > size)
            return;
        if constexpr (std::is_array_v<Field>)
            std::memcpy(field, data + offset, sizeof(Field));
        else
            field = getLittle<Field>(data + offset);
    });
    // Data longer than the block is allowed; the surplus is not read and not counted.
    return std::min(size, kSiteCountsSize);
}

CSiteStatistics::CSiteStatistics() = default;

// The CObject base is built afresh instead of copied, and the assignment then fills the members,
// which start from their defaults.
CSiteStatistics::CSiteStatistics(const CSiteStatistics& other) : CObject()
{
    *this = other;
}

CSiteStatistics& CSiteStatistics::operator=(const CSiteStatistics& other)
{
    if (this != &other)
        assignCounts(other.m_counts);
    return *this;
}

void CSiteStatistics::assignCounts(const TSiteCounts& counts)
{
    // A caller can hand back the reference that counts() gave out; block and texts then already
    // match.
    if (&counts == &m_counts)
        return;
    m_counts = counts;
    compute_texts();
}

void CSiteStatistics::compute_texts()
{
    m_sStartText = dateText(m_counts.m_scan_start_time);
    m_sEndText = dateText(m_counts.m_scan_end_time);
}

void CSiteStatistics::Serialize(CArchive& ar)
{
    // The block goes straight to the file, past the archive's buffer. Without the flush, data
    // stored earlier could land behind it.
    ar.Flush();
    CFile& file = *ar.GetFile();
    if (ar.IsStoring()) {
        const auto bytes = EncodeSiteCounts(m_counts);
        file.Write(bytes.data(), bytes.size());
        return;
    }
    std::array<std::uint8_t, kSiteCountsSize> bytes {};
    std::size_t got = 0;
    // One Read may deliver less than asked, so reading goes on until the block is full or a read
    // gives 0.
    while (got < bytes.size()) {
        const std::size_t read = file.Read(bytes.data() + got, bytes.size() - got);
        if (read == 0)
            break;
        got += read;
    }
    // got tells the decoder where the real data ends, so the zeros that fill the rest of the
    // buffer never reach m_counts.
    DecodeSiteCounts(bytes.data(), got, m_counts);
    compute_texts();
}

void CSiteStatistics::toXml(CXTag& tree, const std::string& parent) const
{
    // The values below are attached by the name "site_statistics", so this element has to exist
    // first.
    tree.insertElementAt("site_statistics", "", parent, true);
    const TSiteCounts& c = m_counts;
    // The 64-bit parameter holds both the unsigned counters and the signed level count and status
    // unchanged.
    const auto number = [](std::int64_t value) { return std::to_string(value); };
    // Kind 10 is part of this sum and also appears below as num_cgi_scripts, so the written values
    // overlap and cannot be added up.
    const std::uint32_t htmlFiles = c.m_kinds[1] + c.m_kinds[10] + c.m_kinds[39] + c.m_kinds[43];
    char size[64];
    // Bytes divided by 1024 with two decimals: 1536 becomes "1.50".
    std::snprintf(size, sizeof(size), "%.2f", c.m_size_of_site / 1024.0);
    // Names and counters do not match one to one: num_broken_links and num_site_errors both carry
    // m_broken_links. strnlen bounds the server type, because a decoded block may fill all 260
    // bytes without a NUL.
    const std::pair<const char*, std::string> values[] = {
        {"num_mailto_links", number(c.m_kinds[9])},
        {"num_external_links", number(c.m_external)},
        {"num_files", number(c.m_all_files)},
        {"num_html_files", number(htmlFiles)},
        {"num_broken_links", number(c.m_broken_links)},
        {"num_gif_files", number(c.m_kinds[3])},
        {"num_jpg_files", number(c.m_kinds[4])},
        {"num_forms", number(c.m_pages_with_forms)},
        {"num_frames", number(c.m_pages_with_frames)},
        {"num_java_applets", number(c.m_pages_with_java)},
        {"num_javascript_files", number(c.m_pages_with_java_script)},
        {"num_files_with_activex", number(c.m_pages_with_activex)},
        {"num_vbscript_files", number(c.m_pages_with_vbscript)},
        {"num_active_content_files", number(c.m_pages_with_activecontent)},
        {"num_failed_assertions", number(c.m_failed_assertions)},
        {"num_assertions", number(c.m_assertions)},
        {"num_global_assertions", number(c.m_global_assertions)},
        {"num_failed_global_assertions", number(c.m_failed_global_assertions)},
        {"num_pages_with_failed_global", number(c.m_pages_with_failed_global_Vettics)},
        {"num_broken_internal_links", number(c.m_broken_internal)},
        {"num_cgi_scripts", number(c.m_kinds[10])},
        {"scan_start_time", m_sStartText},
        {"scan_end_time", m_sEndText},
        {"num_site_errors", number(c.m_broken_links)},
        {"num_pages_with_quality_issues", number(c.m_pages_with_broken_links)},
        {"server_type", std::string(c.m_server_type, strnlen(c.m_server_type, sizeof(c.m_server_type)))},
        {"scan_status", number(c.m_scan_status)},
        {"num_of_levels", number(c.m_num_levels)},
        {"total_site_size", size},
    };
    for (const auto& [name, text] : values)
        tree.insertElementAt(name, text, "site_statistics", true);
}

bool CSiteStatistics::saveXml(const std::string& path, const std::string& header) const
{
    // Opening empties an existing file, so its old content is gone even when a later step fails.
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (!out)
        return false;
    CXTag tree;
    toXml(tree, "");
    if (!header.empty())
        tree.setHeader(header.ends_with('\n') ? header : header + "\n");
    std::string text;
    tree.toText(text, false);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Flushing here lets a write error show in the result; the destructor would swallow it.
    return static_cast<bool>(out.flush());
}
