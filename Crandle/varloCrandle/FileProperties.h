#pragma once

// The property record of one page or folder of a site map (the property panel's view), and
// the page's defect texts for a defect entry in a test-management tool.

#include "ViewRecords.h"

#include "com/HResult.h"

#include <string>

class CSiteManager;

class CFileProperties {
public:
    // defaultPage: the scan's default page name; slowThreshold: the seconds above which a
    // page counts as slow.
    CFileProperties(CSiteManager& manager, std::string defaultPage, int slowThreshold);

    // Fills the record for a URL of a page or a path of a folder of the folder tree. S_OK;
    // E_FAIL, the record holding only the home directory, when the path is neither.
    HRESULT Read(const std::string& path, tagFileProperties& properties);

    // The short and the long text of what is wrong with the page of url.
    void DefectTexts(const std::string& url, std::string& shortText, std::string& longText);

    // The node key a client's text names: the key of its URI, or the text itself when it is
    // no URI (keys of local pages are paths).
    static std::string KeyOfText(const std::string& text, bool caseSensitive);
    // Seconds to download that many bytes at 28.8 kbit/s.
    static double SecondsAt28k(double bytes) { return bytes * 10.0 / 23040.0; }

private:
    // The lines of redirection data: the page's other names, not the path asked for.
    std::string redirectionData(const std::string& key, const std::string& path, int fileType);

    CSiteManager& m_manager;
    std::string m_sDefaultPage;
    int m_nSlowThreshold;
};
