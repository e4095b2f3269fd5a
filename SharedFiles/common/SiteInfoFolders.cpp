#include "SiteInfoFolders.h"

#include "DataFolderNames.h"
#include "FileDescriptor.h"
#include "PathHelpers.h"
#include "TextOrResource.h"
#include "UrlText.h"
#include "VarloRunTime.h"
#include "WorkFiles.h"
#include "framework/StringTable.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <unordered_set>

namespace {

constexpr unsigned kGlobalVetticsCaptionId = 9268;
constexpr std::size_t kNameLineLimit = 1023;
constexpr std::size_t kReportsCfgLineLimit = 511;

const platform::framework::StringRow kStrings[] = {
    {kGlobalVetticsCaptionId, "Global Vettics"},
};
[[maybe_unused]] const bool g_stringsRegistered = platform::framework::RegisterStrings(kStrings);

// The process-wide texts; each is written before a scan's threads start and read while
// they run, so one lock guards the copies.
struct SiteInfoState {
    std::mutex lock;
    std::string baseFolder;
    std::string siteFolderKey;
    std::string globalCaption;
};

SiteInfoState& State()
{
    static SiteInfoState state;
    return state;
}

std::string Get(std::string SiteInfoState::*member)
{
    SiteInfoState& state = State();
    std::lock_guard guard(state.lock);
    return state.*member;
}

void Set(std::string SiteInfoState::*member, std::string value)
{
    SiteInfoState& state = State();
    std::lock_guard guard(state.lock);
    state.*member = std::move(value);
}


std::string WithForwardSlashes(std::string_view text)
{
    std::string out(text);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string WithFinalSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// The first line of a file, up to the first CR, LF or NUL and at most limit characters;
// false when the file cannot be opened.
bool ReadFirstLine(const std::string& file, std::size_t limit, std::string& line)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    line.clear();
    char c = 0;
    while (line.size() < limit && in.get(c) && c != '\r' && c != '\n' && c != '\0')
        line += c;
    return true;
}

}  // namespace

std::string UserDataHome()
{
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG rules say.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return data;
    std::string home;
    if (const char* value = std::getenv("HOME"); value && *value) {
        home = value;
    } else {
        const passwd* entry = getpwuid(getuid());
        home = entry && entry->pw_dir ? entry->pw_dir : "";
    }
    return home + "/.local/share";
}

void InitSiteInfoBaseFolder()
{
    const std::string folder =
        UserDataHome() + "/" + varlo_data::kProductFolder + "/" + varlo_data::kSiteInfoFolder + "/";
    if (!CreatePathFolders(folder))
        RuntimeWarning(kGROUP_ALL, "Can't create the site information folder %s", folder.c_str());
    SetSiteInfoBaseFolder(folder);
}

void SetSiteInfoBaseFolder(std::string_view folder)
{
    Set(&SiteInfoState::baseFolder, WithFinalSlash(std::string(folder)));
}

std::string GetSiteInfoBaseFolder()
{
    return Get(&SiteInfoState::baseFolder);
}

void SetSiteInfoBaseToTemp()
{
    SetSiteInfoBaseFolder(GetTempWorkFolder() + "SiteInfo/");
}

std::string MakeSiteFolderKey(std::string_view text)
{
    const std::size_t length = text.size() % 100;
    std::int64_t sum = 0;
    for (const char c : text)
        sum += static_cast<signed char>(c);
    std::string key = length < 10 ? "0" : "";
    return key + std::to_string(length) + std::to_string(sum);
}

std::string SelectSiteFolderKey(std::string_view siteRoot)
{
    const std::string root = WithForwardSlashes(UrlWithoutUserInfo(siteRoot));
    const std::string base = GetSiteInfoBaseFolder();
    std::string key = MakeSiteFolderKey(root);
    // Many attempts give the same key (attempts "12" and "21" add the same codes): a key
    // already found to belong to another root is passed over without reading it again, so
    // a user with many sites of equal-length roots does not read thousands of files here.
    std::unordered_set<std::string> othersKeys;
    for (unsigned attempt = 0;; ++attempt) {
        if (!othersKeys.contains(key)) {
            std::string owner;
            if (!ReadFirstLine(base + key + "/name.txt", kNameLineLimit, owner) || WithForwardSlashes(owner) == root)
                break;
            othersKeys.insert(key);
        }
        key = MakeSiteFolderKey(std::to_string(attempt) + root);
    }
    Set(&SiteInfoState::siteFolderKey, key);

    const std::string folder = base + key + "/";
    if (!CreatePathFolders(folder)) {
        RuntimeWarning(kGROUP_ALL, "Can't create the site information folder %s", folder.c_str());
        return key;
    }
    // The file is the user's own (0600); an address never stores the credentials it held.
    const std::string text = UrlWithoutUserInfo(siteRoot);
    const CFileDescriptor name(::open((folder + "name.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (name.get() < 0 || ::write(name.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        RuntimeWarning(kGROUP_ALL, "Can't write %sname.txt", folder.c_str());
    return key;
}

std::string GetSiteFolderKey()
{
    return Get(&SiteInfoState::siteFolderKey);
}

void ClearSiteFolderKey()
{
    Set(&SiteInfoState::siteFolderKey, {});
}

std::string GetCurrentSiteFolder()
{
    return GetSiteInfoBaseFolder() + GetSiteFolderKey() + "/";
}

std::string GetQuintorFolder(std::string_view siteRoot)
{
    return GetSiteInfoBaseFolder() + MakeSiteFolderKey(siteRoot) + "/Quintr/";
}

void LoadGlobalVetticsCaption()
{
    Set(&SiteInfoState::globalCaption, TextOrResource(kGlobalVetticsCaptionId).text());
}

std::string GetGlobalVetticsCaption()
{
    return Get(&SiteInfoState::globalCaption);
}

std::string GetTemplateFolder()
{
    return GetProgramDataPath("template");
}

std::string ReadReportsCfgLine(int lineNumber)
{
    std::ifstream in(GetAppFolder() + "data/reports/reports.cfg", std::ios::binary);
    std::string line;
    for (int number = 1; number <= lineNumber && std::getline(in, line); ++number) {
        if (number == lineNumber) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            line.resize(std::min(line.size(), kReportsCfgLineLimit));
            return line;
        }
    }
    return {};
}
