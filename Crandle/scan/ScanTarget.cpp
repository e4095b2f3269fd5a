#include "ScanTarget.h"

#include "SiteFileChecks.h"
#include "SiteManager.h"
#include "TextMatch.h"
#include "UrlText.h"
#include "VFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int kDefaultWorkers = 4;

bool isWebAddress(const std::string& text)
{
    return UTL::StartsWithNoCase(text, "http://") || UTL::StartsWithNoCase(text, "https://");
}

bool isFtpAddress(const std::string& text)
{
    return UTL::StartsWithNoCase(text, "ftp://");
}

bool isParameterFile(const std::string& text)
{
    return text.size() > 5 && UTL::StartsWithNoCase(text.substr(text.size() - 5), ".spln");
}

// A local page or folder as start page and site root ("file://" addresses). The root is the
// start's folder unless a root folder that holds the start is given.
bool takeLocalTarget(std::string target, const std::string& root, TStartupParameters& params, std::string& message)
{
    if (UTL::StartsWithNoCase(target, "file://"))
        target.erase(0, 7);
    std::error_code ec;
    fs::path path = fs::weakly_canonical(fs::absolute(target, ec), ec);
    if (ec || !fs::exists(path, ec)) {
        message = "no such file or folder: " + target;
        return false;
    }
    fs::path folder = path;
    fs::path start = path;
    if (fs::is_directory(path, ec)) {
        const std::string index = FolderIndexPage(path);
        if (index.empty()) {
            message = "the folder " + path.string() + " has no index page (index.html, index.htm, default.html or default.htm)";
            return false;
        }
        start = path / index;
    } else {
        folder = path.parent_path();
    }
    if (!root.empty()) {
        const fs::path given = fs::weakly_canonical(fs::absolute(root, ec), ec);
        if (ec || !fs::is_directory(given, ec)) {
            message = "no such folder: " + root;
            return false;
        }
        const auto [end, unused] = std::mismatch(given.begin(), given.end(), folder.begin(), folder.end());
        if (end != given.end()) {
            message = "the start " + start.string() + " is not inside the root folder " + given.string();
            return false;
        }
        folder = given;
    }
    params.start_URI = "file://" + start.string();
    params.site_root = "file://" + folder.string();
    params.home_page_type = TStartupParameters::kLocalSite;
    return true;
}

}  // namespace

bool MakeScanParameters(const ScanArguments& arguments, TStartupParameters& params, int& siteKind,
                        std::string& message)
{
    params.SetDefaults();
    const std::string& target = arguments.target;
    const bool fromFile = isParameterFile(target);
    if (!arguments.siteRoot.empty() && (fromFile || isWebAddress(target) || isFtpAddress(target))) {
        message = "--root goes with a local page or folder";
        return false;
    }
    if (fromFile) {
        if (!params.ReadFile(target)) {
            message = "cannot read the parameter file " + target;
            return false;
        }
        if (params.start_URI.empty()) {
            message = "the parameter file " + target + " names no start page";
            return false;
        }
        // A local start written relative names a file beside the plan, as the desktop reads it.
        params.PlaceLocalAddressesBeside(target);
    } else if (isWebAddress(target)) {
        params.start_URI = target;
        params.DeriveHomePageType();  // the site root is the start's server
    } else if (isFtpAddress(target)) {
        // An FTP site is an internet site whose documents come through the FTP layer; its
        // root is the server, a folder address reads as the list of its entries.
        params.start_URI = target;
        const std::size_t path = target.find('/', 6);
        if (path == std::string::npos)
            params.start_URI += '/';
        params.site_root = params.start_URI.substr(0, params.start_URI.find('/', 6) + 1);
        params.home_page_type = TStartupParameters::kHttpSite;
    } else if (!takeLocalTarget(target, arguments.siteRoot, params, message)) {
        return false;
    }

    // Credentials in the start address become the site's realm entry; no address the scan
    // shows or keeps holds them.
    std::string userName;
    std::string password;
    if (TakeUrlUserInfo(params.start_URI, userName, password))
        params.realms.push_back({CVFile::kRootRealm, userName, password});
    TakeUrlUserInfo(params.site_root, userName, password);

    switch (params.home_page_type) {
    case TStartupParameters::kHttpSite: siteKind = CSiteManager::kInternetSite; break;
    case TStartupParameters::kLocalSite: siteKind = CSiteManager::kLocalSite; break;
    default:
        message = "a site-map file is not a scan target: " + params.start_URI;
        return false;
    }

    // Settings of a parameter file stay unless the command line names them.
    if (arguments.workers)
        params.num_scanning_threads = *arguments.workers;
    else if (!fromFile)
        params.num_scanning_threads = kDefaultWorkers;
    if (arguments.level)
        params.level_limit = *arguments.level;
    if (arguments.noRobots)
        params.honor_robots = 0;
    if (arguments.externals)
        params.check_external_links = 1;
    else if (!fromFile)
        params.check_external_links = 0;
    // The report lists orphans, which the orphan pass at the end of the crawl finds.
    params.parse_orphans = 1;
    return true;
}
