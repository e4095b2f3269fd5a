#pragma once

// The Recovery page: how often a crash-recovery site map is saved during the scan and
// where, and whether (and where) the finished site map is saved. The recovery interval and
// file are the record's; the save check and the site-map file are also the envelope's
// do_save_map and site_map, kept in the sheet's state.

#include "PageLogic.h"

#include <string>

class CSitemapPageLogic : public CPageLogic {
public:
    enum Control : int {
        kLinksBetweenSaves = 222,
        kRecoveryLabel = 279,
        kRecoveryFile = 223,
        kRecoveryBrowse = 277,
        kSaveSiteMap = 270,
        kSiteMapFile = 42,
        kSiteMapBrowse = 278,
    };

    explicit CSitemapPageLogic(CScanplanState& state);

    // Load, then default files named after the start address where none is set.
    void Initialize() override;
    void Load() override;
    PageCheck Save() override;

    // The name of the default files of a start address: its host, or for a local start
    // file its file name, with ".", "/", "\" and ":" turned into "_", and ".vts"; empty
    // when the address has neither.
    static std::string DefaultFileName(const std::string& startAddress);

    // What the controls show and the user changes.
    std::string linksBetweenSaves;
    std::string recoveryFile;
    bool SaveSiteMap() const { return State().doSaveMap != 0; }
    void SetSaveSiteMap(bool save) { State().doSaveMap = save ? 1 : 0; }
    const std::string& SiteMapFile() const { return State().siteMap; }
    void SetSiteMapFile(std::string file) { State().siteMap = std::move(file); }

    // Which controls can be used: the recovery file while the interval is above 0, the
    // site-map file while it is to be saved.
    bool RecoveryFileEnabled() const;
    bool SiteMapFileEnabled() const { return SaveSiteMap(); }
};
