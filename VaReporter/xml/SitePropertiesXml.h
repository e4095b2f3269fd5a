#pragma once

// The site-properties document: root "VARLO_site_statistics" with the scan parameters, then
// the site's totals of one TSiteCounts record (server type, 21 counters, scan times, site
// size, levels, scan status and one count per file kind), each as one element.

#include "XmlDumpDocument.h"

#include <array>
#include <string>

struct TSiteCounts;

class CSitePropertiesXml : public CXmlDumpDocument {
public:
    CSitePropertiesXml(const CStartupParms& parameters, const TSiteCounts& counts);
};

// The element names of the file kinds, by entry of TSiteCounts::m_kinds (entries 0 to 44;
// the record's later entries are not part of the document).
extern const std::array<const char*, 45> kFileKindElementNames;

// A site size in bytes: "%.2f" with "Bytes" below 1024, else KB, MB, GB (no larger unit).
std::string SiteSizeText(double bytes);

// A scan time (days since 30 December 1899) in the user's regional settings: date and time;
// the date alone when the time is midnight; the time alone when the date part is zero.
std::string ScanTimeText(double days);
