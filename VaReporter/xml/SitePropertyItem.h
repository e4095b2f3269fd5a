#pragma once

// One line of the site-properties section of the template reports: a section heading, a
// data line with icon, label and value, a caption line whose value holds its own caption, or
// a list line. Its kind (0 to 39) fixes label, style and icon; the value text is made when
// asked, from the engine, from the site statistics shared by every item, or from the item's
// own copy of the scan parameters.
//
// The engine is the reporter's engine object, reached through its bus client; the item keeps
// a reference to it and must not outlive it.

#include "SiteStatistics.h"
#include "StartupParms.h"

#include <memory>
#include <string>
#include <vector>

class CCrandleClient;

class CSitePropertyItem {
public:
    enum Style : int { kData = 0, kHeading = 1, kCaption = 2, kList = 3 };
    static constexpr int kKindCount = 40;

    // Reads the engine's scan parameters and site kind; the first item after the statistics
    // were marked stale fetches them (a failure leaves them stale for the next item). Kinds
    // outside 0 to 39 are refused with std::out_of_range.
    CSitePropertyItem(int kind, CCrandleClient& engine);

    // The value text of the kind; empty for headings and for kind 39.
    std::string GetValueText() const;

    int m_nIcon = 0;
    int m_nKind = 0;
    std::string m_sLabel;
    int m_nStyle = kData;
    CCrandleClient* m_pSiteManager = nullptr;
    CStartupParms m_Params;
    bool m_bLocalSite = false;

    // The site totals shared by every item of the process, and whether they were fetched
    // since the template writer last marked them stale (before each list build).
    static CSiteStatistics s_Statistics;
    static bool s_bStatisticsLoaded;

private:
    std::string engineText(int kind) const;
    std::string listText() const;
};

// An ordered list of site property items, owned.
class CSitePropertyList {
public:
    virtual ~CSitePropertyList() = default;
    std::size_t count() const { return m_items.size(); }
    const CSitePropertyItem& item(std::size_t index) const { return *m_items.at(index); }

protected:
    // The items of kinds, in that order; none without an engine.
    void fill(const std::vector<int>& kinds, CCrandleClient* engine);

private:
    std::vector<std::unique_ptr<CSitePropertyItem>> m_items;
};

// The 25 lines of the site summary.
class CSiteSummaryList : public CSitePropertyList {
public:
    explicit CSiteSummaryList(CCrandleClient* engine);
};

// The 18 lines of the scan settings.
class CSiteSettingsList : public CSitePropertyList {
public:
    explicit CSiteSettingsList(CCrandleClient* engine);
};
