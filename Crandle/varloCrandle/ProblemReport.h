#pragma once

// The plain-text problem report of a finished scan, as the site monitor keeps it after each
// scan of a task: up to six lists read from the site map as the scan's display switches ask
// (broken internal links and anchors, broken external links and anchors, orphan files,
// permanently moved pages, failed page rules, slow pages), written under a three-line
// header with the report's result code.

#include <string>
#include <vector>

class CSiteManager;
class CStartupParms;

class CProblemReport {
public:
    // The result codes a report ends with.
    enum ResultCode : int { kUnreachable = 100, kNoProblems = 103, kProblems = 104 };

    struct Item {
        std::string url;     // the page
        std::string detail;  // the broken link or the rule's description; empty otherwise
        double seconds = 0;  // slow pages: seconds to download at 28.8 kbit/s
    };

    // The display switches and the slow-page threshold (seconds) of the scan's parameters.
    struct Settings {
        bool brokenInternal = true;
        bool brokenExternal = true;
        bool orphans = true;
        bool movedPages = true;
        bool slowPages = true;
        bool failedRules = true;
        int slowThreshold = 20;
        static Settings Of(const CStartupParms& params);
    };

    explicit CProblemReport(Settings settings) : m_settings(settings) {}

    // Fills the lists of the switched-on kinds from the manager's graph; the scan must not be
    // running. A pair of linking page and broken link is listed once. Slow pages go slowest
    // first, the other lists by address.
    void Collect(CSiteManager& manager);

    // The report: with connectFailed the header of code 100 alone; otherwise the sections
    // whose switch is on and whose list holds items (orphans only for a site root that is not
    // an http address), after the header of code 104, or the header of code 103 when no
    // section is written. now is the date and time the header shows.
    std::string Text(const std::string& siteRoot, bool connectFailed, const std::string& now, int& code) const;

    const std::vector<Item>& broken_internal() const { return m_brokenInternal; }
    const std::vector<Item>& broken_external() const { return m_brokenExternal; }
    const std::vector<Item>& orphans() const { return m_orphans; }
    const std::vector<Item>& moved_pages() const { return m_movedPages; }
    const std::vector<Item>& slow_pages() const { return m_slowPages; }
    const std::vector<Item>& failed_rules() const { return m_failedRules; }

private:
    void collectBrokenLinks(CSiteManager& manager);
    void collectSlowPages(CSiteManager& manager);
    void collectFailedRules(CSiteManager& manager);

    Settings m_settings;
    std::vector<Item> m_brokenInternal;
    std::vector<Item> m_brokenExternal;
    std::vector<Item> m_orphans;
    std::vector<Item> m_movedPages;
    std::vector<Item> m_slowPages;
    std::vector<Item> m_failedRules;
};
