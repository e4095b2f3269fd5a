/*
 * Edits the recovery and site-map settings and proposes file names derived from the start address.
 * The interval and the recovery file are the page's own copies until Save, while the site-map
 * choice and file live in the sheet's state and change there at once. Initialize runs Load first
 * and then fills in only the names that are still empty.
 */
#include "SitemapPageLogic.h"

#include "PageCatalogue.h"
#include "ReportsRecoveryTexts.h"
#include "UriUtils.h"

#include <algorithm>
#include <cctype>

using namespace reports_recovery;

CSitemapPageLogic::CSitemapPageLogic(CScanplanState& state) : CPageLogic(state, IDD_RECOVERY_PAGE) {}

std::string CSitemapPageLogic::DefaultFileName(const std::string& startAddress)
{
    UriPartList parts;
    if (parseUri(startAddress, parts) < 1)
        return std::string();
    // A local start file is a bare path (one part), so the path is taken whenever there is
    // no host.
    std::string name = !parts[kUriAuthority].empty() ? parts[kUriAuthority] : parts[kUriPath];
    // A user name and password in the start address never become part of a file name.
    if (!parts[kUriAuthority].empty()) {
        // The last "@" is used, so a password that contains one is removed whole: "user:p@ss@host"
        // leaves "host".
        if (const auto at = name.rfind('@'); at != std::string::npos)
            name.erase(0, at + 1);
    }
    // A name that ends in a separator is kept as it is, since cutting there would leave nothing.
    const auto separator = name.find_last_of("/\\");
    if (separator != std::string::npos && separator + 1 != name.size())
        name.erase(0, separator + 1);
    if (name.empty())
        return name;
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '.' || c == '/' || c == '\\' || c == ':'; }, '_');
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name + kSiteMapExtension;
}

void CSitemapPageLogic::Initialize()
{
    Load();
    const std::string name = DefaultFileName(Record().start_URI);
    if (recoveryFile.empty()) {
        // This default goes into the record at once; the site-map default below reaches the record
        // only through Save.
        Record().crash_file = EditorDataFolder() + "recovery/" + name;
        recoveryFile = Record().crash_file;
    }
    if (SiteMapFile().empty())
        SetSiteMapFile(EditorDataFolder() + "sites/" + name);
}

void CSitemapPageLogic::Load()
{
    const TStartupParameters& record = Record();
    SetSaveSiteMap(record.save_site_map != 0);
    SetSiteMapFile(record.site_map);
    linksBetweenSaves = std::to_string(record.num_links_save_map);
    recoveryFile = record.crash_file;
}

bool CSitemapPageLogic::RecoveryFileEnabled() const
{
    // Reads the text as typed, so the answer follows the field before anything is saved.
    int links = 0;
    return ParseFieldNumber(linksBetweenSaves, links) && links > 0;
}

PageCheck CSitemapPageLogic::Save()
{
    TStartupParameters& record = Record();
    // The number is parsed straight into the record; on failure the other values are not copied.
    if (!ParseFieldNumber(linksBetweenSaves, record.num_links_save_map))
        return PageCheck::Fail(kLinksBetweenSaves, kNotAnInteger);
    record.crash_file = recoveryFile;
    record.save_site_map = SaveSiteMap() ? 1 : 0;
    record.site_map = SiteMapFile();

    // An interval of 0 turns recovery off, so its file name is then not checked.
    if (record.num_links_save_map != 0) {
        const PageCheck recovery = CheckSiteMapFile(recoveryFile, kRecoveryFileMissing, kRecoveryFile);
        if (!recovery.ok)
            return recovery;
    }
    if (SaveSiteMap())
        return CheckSiteMapFile(SiteMapFile(), kSiteMapFileMissing, kSiteMapFile);
    return PageCheck::Ok();
}
