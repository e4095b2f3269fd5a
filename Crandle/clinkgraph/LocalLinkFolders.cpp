/*
 * Replaces the folder part of a link's file address with the folder the file system reaches
 * through symbolic links. The constructor settles the canonical root; while it is empty, addresses
 * pass unchanged. Otherwise an address is split into folder, name and tail, and rebuilt only when
 * the folder cache holds a replacement.
 */
#include "LocalLinkFolders.h"

#include "LocalSiteBuilder.h"
#include "SiteManagerServices.h"
#include "Uri.h"
#include "UriUtils.h"

#include <filesystem>

namespace {

constexpr std::string_view kFileScheme = "file://";

}  // namespace

CLocalLinkFolders::CLocalLinkFolders(const ISiteManagerServices* site)
{
    if (site == nullptr || site->site_kind() != 2)
        return;
    const CUri* root = site->site_root_uri();
    if (root == nullptr)
        return;
    std::string path(root->original());
    if (path.rfind(kFileScheme, 0) == 0) {
        path.erase(0, kFileScheme.size());
        percentDecode(path);
    }
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::canonical(path, ec);
    // The file system's own root already ends in a slash; adding another would give a prefix that
    // no canonical folder matches.
    if (!ec && canonical.is_absolute() && std::filesystem::is_directory(canonical, ec))
        m_root = canonical == canonical.root_path() ? canonical.string() : canonical.string() + "/";
}

const std::string& CLocalLinkFolders::resolved_folder(const std::string& folder)
{
    // A new entry starts empty, so a folder that fails or stays as written is remembered too.
    const auto [entry, fresh] = m_folders.try_emplace(folder);
    if (!fresh)
        return entry->second;
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
    if (ec)
        return entry->second;
    std::string text = canonical.string();
    if (text.back() != '/')
        text += '/';
    const std::string lexical = std::filesystem::path(folder).lexically_normal().string();
    // The root's final slash keeps "/site2/" from passing as a folder inside "/site/".
    if (text != lexical && text.rfind(m_root, 0) == 0)
        entry->second = std::move(text);
    return entry->second;
}

void CLocalLinkFolders::resolve(std::string& absolute)
{
    if (m_root.empty() || absolute.rfind(kFileScheme, 0) != 0)
        return;
    const std::size_t end = std::min(absolute.find_first_of("?#"), absolute.size());
    const std::size_t slash = absolute.rfind('/', end == 0 ? 0 : end - 1);
    if (slash == std::string::npos || slash < kFileScheme.size())
        return;
    std::string folder = absolute.substr(kFileScheme.size(), slash + 1 - kFileScheme.size());
    if (folder.empty() || folder.front() != '/')
        return;
    percentDecode(folder);
    const std::string& resolved = resolved_folder(folder);
    if (resolved.empty())
        return;
    std::string name = absolute.substr(slash + 1, end - slash - 1);
    percentDecode(name);
    absolute = CLocalSiteBuilder::file_url_of(resolved + name) + absolute.substr(end);
}
