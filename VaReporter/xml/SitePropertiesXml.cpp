/*
 * Turns one record of site totals into an XML document, entirely within the constructor. The base
 * class makes the root and the scan parameters, then each total is added as one element below the
 * root, in the order of the calls. Sizes and scan times pass through the two text functions first;
 * counters are written as plain digits. A caller checks status() and then takes the text or the
 * file form from the base class.
 */
#include "SitePropertiesXml.h"

#include "DateText.h"
#include "SiteStatistics.h"
#include "StartupParms.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// The position is the index into m_kinds, so entry 3 must stay "gif" and entry 9 "mail_to".
// Dropping a name would still compile: the later names would move to the wrong counts and the last
// entry would be a null pointer.
const std::array<const char*, 45> kFileKindElementNames = {
    "unknown_file_type", "html", "text", "gif", "jpeg", "xbm", "pdf", "video", "sound", "mail_to",
    "cgi", "executable", "zip", "gzip", "java_applet", "activex", "ftp", "gopher", "map",
    "redirection_point", "directory", "news", "telnet", "password", "postscript", "compressed",
    "framekind", "netdata", "vts_sitemap", "javascript", "png", "css", "notes_database",
    "notes_document", "notes_view", "notes_form", "notes_navigator", "notes_search", "notes_agent",
    "word_document", "excel_document", "powerpoint_document", "wordperfect_document",
    "flash_document", "unhandled_files"};

std::string SiteSizeText(double bytes)
{
    char text[64];
    // Each limit is the first value of the next unit: 1023 gives "1023.00 Bytes", 1024 gives "1.00
    // KB" and 1536 gives "1.50 KB".
    if (bytes < 1024.0)
        std::snprintf(text, sizeof(text), "%.2f Bytes", bytes);
    else if (bytes < 1048576.0)
        std::snprintf(text, sizeof(text), "%.2f KB", bytes / 1024.0);
    else if (bytes < 1073741824.0)
        std::snprintf(text, sizeof(text), "%.2f MB", bytes / 1048576.0);
    else
        std::snprintf(text, sizeof(text), "%.2f GB", bytes / 1073741824.0);
    return text;
}

std::string ScanTimeText(double days)
{
    const DateTimeValue value {days, true};
    // Truncation leaves zero for a value without a whole day, such as 0.25, which is printed as
    // six in the morning with no date.
    if (std::trunc(days) == 0)
        return FormatTimeValue(value, 0, 2, false);
    SystemTime time;
    DateToSystemTime(value, time);
    // 36526.0 is midnight on 1 January 2000 and prints as the date alone, while 36526.5 prints
    // with its noon time. The converted clock parts are compared, not the fraction, so a tiny
    // rounding remainder does not bring the time back.
    const bool midnight = time.wHour == 0 && time.wMinute == 0 && time.wSecond == 0;
    return FormatTimeValue(value, 1, midnight ? 0 : 2, false);
}

CSitePropertiesXml::CSitePropertiesXml(const CStartupParms& parameters, const TSiteCounts& counts)
    : CXmlDumpDocument("VARLO_site_statistics", parameters)
{
    if (status() != S_OK)
        return;
    const TSiteCounts& c = counts;
    // The server type is printed up to its first NUL, and never past the array.
    addElement("server_type", std::string(c.m_server_type, strnlen(c.m_server_type, sizeof(c.m_server_type))));
    // These values stay unsigned, unlike the file kinds further down. The order here is the order
    // of the elements in the document.
    const std::pair<const char*, std::uint32_t> counters[] = {
        {"all_files", c.m_all_files},
        {"assertions", c.m_assertions},
        {"failed_assertions", c.m_failed_assertions},
        {"global_assertions", c.m_global_assertions},
        {"failed_global_assertions", c.m_failed_global_assertions},
        {"pages_with_failed_global_Vettics", c.m_pages_with_failed_global_Vettics},
        {"internal", c.m_internal},
        {"external", c.m_external},
        {"broken_internal", c.m_broken_internal},
        {"broken_external", c.m_broken_external},
        {"broken_links", c.m_broken_links},
        {"broken_anchors", c.m_broken_anchors},
        {"pages_with_broken_links", c.m_pages_with_broken_links},
        {"not_verified", c.m_not_verified},
        {"pages_with_forms", c.m_pages_with_forms},
        {"pages_with_frames", c.m_pages_with_frames},
        {"pages_with_java", c.m_pages_with_java},
        {"pages_with_java_script", c.m_pages_with_java_script},
        {"pages_with_vbscript", c.m_pages_with_vbscript},
        {"pages_with_activex", c.m_pages_with_activex},
        {"pages_with_activecontent", c.m_pages_with_activecontent},
    };
    for (const auto& [name, value] : counters)
        addElement(name, std::to_string(value));
    addElement("scan_start_time", ScanTimeText(c.m_scan_start_time));
    addElement("scan_end_time", ScanTimeText(c.m_scan_end_time));
    addElement("size_of_site", SiteSizeText(c.m_size_of_site));
    addElement("num_levels", std::to_string(c.m_num_levels));
    addElement("scan_status", std::to_string(c.m_scan_status));
    // The kinds are written signed, as counts of the record's int entries.
    for (std::size_t kind = 0; kind < kFileKindElementNames.size(); ++kind)
        addElement(kFileKindElementNames[kind], std::to_string(static_cast<std::int32_t>(c.m_kinds[kind])));
}
