#pragma once

// The "Settings" page: the scan's switches, the number of connections, the selection lists
// to parse and, for a local scan, the Internet address of the site's root folder.

#include "PageLogic.h"

#include <string>

class CSettingsPageLogic : public CPageLogic {
public:
    // Controls that a failed check names.
    static constexpr int kConnectionsField = 212;
    static constexpr int kSiteRootField = 214;

    // Word documents are read by the scan itself, so their parsing is offered unless a
    // caller (a test) says otherwise.
    explicit CSettingsPageLogic(CScanplanState& state, bool wordProcessorInstalled = true);

    void Load() override;
    PageCheck Save() override;

    bool WordProcessorInstalled() const { return m_bWordInstalled; }
    // Which controls are enabled after an exchange.
    bool SiteRootEnabled() const { return LocalScan(); }
    bool HonorRobotsEnabled() const { return !LocalScan(); }
    bool ParseOrphansEnabled() const { return LocalScan(); }
    bool SelectionFieldsEnabled() const { return parseOptionValue; }
    // At the first showing, by the record's home-page type.
    bool ManageCookiesEnabled() const;
    bool ParseJspEnabled() const;

    // The page's values, bound to its controls.
    bool checkExternalLinks = false;
    bool caseSensitive = false;
    bool honorRobots = false;
    bool readImageData = false;
    bool parseOrphans = false;
    bool parseWordDocs = false;
    bool parseJsp = false;
    bool checkFormAction = false;
    bool manageCookies = false;
    bool parseOptionValue = false;
    std::string selectName;
    std::string selectOnchange;
    std::string connections;   // digits
    std::string siteRoot;

private:
    bool m_bWordInstalled;
};
