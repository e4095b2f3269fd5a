/*
 * Walks a local folder tree depth first and enters its files in the link graph and the virtual
 * hierarchy. Real folders are walked at once, while symbolic links to folders are collected and
 * walked afterwards if they stay inside the resolved root. walk() recurses into folders and passes
 * files to add_file(), which makes the address, applies the exclusions, inserts the node and
 * records its data. The set of visited folders is shared by all walks of one build, the file
 * counter by the whole process. A 0 from walk() means cancelled or failed and is passed up through
 * every level.
 */
#include "LocalSiteBuilder.h"

#include "Directory.h"
#include "Element.h"
#include "EventCodes.h"
#include "Error.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "NodeHierarchyUri.h"
#include "SiteFileChecks.h"
#include "SiteManagerServices.h"
#include "StartupParms.h"
#include "Uri.h"
#include "UriFactory.h"
#include "VFile.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <filesystem>

#include <sys/stat.h>

namespace {

constexpr const char* kClassName = "CSiteManager";
constexpr const char* kOperation = "build_link_graph_based_on_files";
constexpr int kFilesPerEvent = 100;
constexpr int kFilesCountedEvent = EVENT_LOCAL_FILES_ADDED;

// Files found by the walks of this process since the last event 7.
std::atomic<int> g_filesSinceEvent {0};

bool endsWithSeparator(const std::string& path)
{
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    return endsWithSeparator(folder) ? folder + name : folder + "/" + name;
}

// The file address of an absolute local path. The characters that would end the path of
// an address ("?" and "#") and "%" itself are escaped, so that every file name keys its own
// node; the key of a file address is its decoded path.
std::string fileUrlOf(const std::string& path)
{
    std::string url = "file://";
    for (const char c : path) {
        switch (c) {
        case '%': url += "%25"; break;
        case '#': url += "%23"; break;
        case '?': url += "%3F"; break;
        default: url += c;
        }
    }
    return url;
}

std::string lowerCopy(std::string text)
{
    // Taking the character as unsigned matters: std::tolower is undefined for the negative values
    // that bytes above 127 can have as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// True when path is folder or lies below it (both resolved).
bool isWithin(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    // Compares whole path components, so "/site2/a" is not within "/site". A path shorter than the
    // folder stops the comparison early and gives false.
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

}  // namespace

CLocalSiteBuilder::CLocalSiteBuilder(CLinkGraph& graph, const CStartupParms& parms, ISiteManagerServices& services,
                                     ScanPreparationHooks hooks, std::vector<std::string>* webServiceFiles)
    : m_graph(graph)
    , m_parms(parms)
    , m_services(services)
    , m_hooks(std::move(hooks))
    , m_webServiceFiles(webServiceFiles)
{
}

int CLocalSiteBuilder::build_link_graph_based_on_files(const std::string& folder, FailedFolders& failed, CError& error)
{
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, ignored);
    const std::string start = absolute.empty() ? folder : absolute.string();
    std::error_code unresolved;
    m_siteRoot = std::filesystem::canonical(start, unresolved);
    // With an empty root stays_in_site() refuses every linked folder, so only the real tree is
    // walked.
    if (unresolved)
        m_siteRoot.clear();
    m_visitedFolders.clear();
    m_linkedFolders.clear();
    // Folders reached through symbolic links come after the whole tree of real folders, so
    // that a folder is listed under its own path when it is inside the site.
    if (walk(start, failed, error, false) == 0)
        return 0;
    // An index, not an iterator: walk() may append further links to this list, which can move its
    // storage, and those links are then handled by this same loop.
    for (std::size_t i = 0; i < m_linkedFolders.size(); ++i) {
        if (m_hooks.is_cancelled())
            return 0;
        // A copy, because a reference into the list could dangle once walk() appends to it.
        const std::string linked = m_linkedFolders[i];
        if (!stays_in_site(linked, m_siteRoot)) {
            RuntimeWarning(crGeneral2, "build_link_graph_based_on_files: %s leads out of the site's folder",
                           linked.c_str());
            continue;
        }
        if (walk(linked, failed, error, true) == 0)
            return 0;
    }
    return 1;
}

bool CLocalSiteBuilder::first_visit(const std::string& folder, VisitedFolders& visited)
{
    // stat() follows links, so device and inode name the folder itself, whatever path led there. A
    // folder that stat() cannot read counts as new, which leaves the failure to the listing.
    struct stat status {};
    return ::stat(folder.c_str(), &status) != 0 || visited.insert({status.st_dev, status.st_ino}).second;
}

bool CLocalSiteBuilder::stays_in_site(const std::string& linked, const std::filesystem::path& siteRoot)
{
    // A link whose resolved path leaves the site's folder (a link to "/" or "/etc") leads
    // out of the site; so does one that cannot be resolved (a link into /proc).
    std::error_code unresolved;
    const std::filesystem::path real = std::filesystem::canonical(linked, unresolved);
    return !siteRoot.empty() && !unresolved && isWithin(real, siteRoot);
}

bool CLocalSiteBuilder::enter_folder(const std::string& folder)
{
    // Each folder is walked once, whatever the links that lead to it again.
    if (!first_visit(folder, m_visitedFolders)) {
        RuntimeWarning(crGeneral2, "build_link_graph_based_on_files: %s leads to a folder already walked",
                       folder.c_str());
        return false;
    }
    return true;
}

int CLocalSiteBuilder::walk(const std::string& folder, FailedFolders& failed, CError& error, bool asFolder)
{
    // A folder already walked counts as success, so that the parent goes on with its next entry.
    if (!enter_folder(folder))
        return 1;
    if (asFolder)
        add_to_hierarchy_as_folder(folder);
    m_hooks.send_status_text(folder);

    const std::string withSeparator = endsWithSeparator(folder) ? folder : folder + "/";
    CDirectory directory;
    directory.initialize(withSeparator + "*.*", error);
    if (error.is_error()) {
        // A folder that cannot be listed does not end the build. It is noted in failed unless the
        // error is a file access error, and the parent continues.
        if (!IsFileAccessError(error))
            failed.push_back({withSeparator, error.code_of()});
        error.clear();
        return 1;
    }

    const bool caseSensitive = m_parms.m_bCaseSensitive != 0;
    // Stays 0 when the loop ends through cancellation; only reaching the end of the listing makes
    // it 1.
    int result = 0;
    bool entryReadable = true;
    while (!m_hooks.is_cancelled()) {
        if (entryReadable) {
            const std::string name = directory.name_of();
            if (name != "." && name != "..") {
                const std::string path = joinPath(folder, name);
                if (directory.is_directory()) {
                    // Folders are tested as plain paths with a closing slash, in lower case on a
                    // site that ignores case: "/Site/Old" is tested as "/site/old/". Files are
                    // tested by their URL in add_file().
                    const std::string tested = (caseSensitive ? path : lowerCopy(path)) + "/";
                    std::error_code ignored;
                    if (m_graph.exclude_this_link(tested) == 0) {
                        if (std::filesystem::is_symlink(path, ignored)) {
                            m_linkedFolders.push_back(path);
                        } else if (walk(path, failed, error, true) == 0) {
                            result = 0;
                            break;
                        }
                    }
                } else if (directory.is_dangling_link()) {
                    // A link to nothing is no file of the site: links to it are broken, as a
                    // server answers 404 for it.
                    RuntimeTrace(crLightLoop, "build_link_graph_based_on_files: %s links to nothing", path.c_str());
                } else if (!add_file(path, directory, error)) {
                    result = 0;
                    break;
                }
            }
        }
        // add_file() can return true with an error left from a refused insert; it must not be
        // taken for a failure of next_file().
        error.clear();

        directory.next_file(error);
        // An unreadable entry is passed over on the next turn, which then only advances the
        // listing.
        entryReadable = error.is_ok();
        // The end of the listing arrives as an error code, so it has to be told apart before the
        // failure check below.
        if (error.code_of() == CError::ITERATOR_OUT_OF_BOUNDS) {
            error.clear();
            result = 1;
            break;
        }
        if (error.is_error() && !IsFileAccessError(error))
            failed.push_back({joinPath(folder, directory.name_of()), error.code_of()});
        error.clear();
    }

    // On 0 the error is left alone, so that running out of memory reaches the caller.
    if (result == 1)
        error.clear();
    directory.close();
    return result;
}

// False only when memory runs short, which ends the walk. A file without an address, an excluded
// one or one the graph refuses gives true and is skipped.
bool CLocalSiteBuilder::add_file(const std::string& path, const CDirectory& entry, CError& error)
{
    if (!CheckAvailableMemory()) {
        error.set(CError::OUT_OF_MEMORY, kClassName, kOperation, "UNKNOWN");
        return false;
    }
    const std::unique_ptr<CUri> uri = createURIObject(path, fileUrlOf(path), m_parms.m_bCaseSensitive == 0);
    if (!uri) {
        RuntimeWarning(crGeneral2, "build_link_graph_based_on_files: no address for %s", path.c_str());
        return true;
    }
    CElement element(*uri, &m_services);
    element.set_link_state(kLinkValid);
    std::string url;
    element.URL_of(url);
    // Noted before the exclusion test, so an excluded web service file is listed as well.
    if (element.m_nKind == kElementWebService && m_webServiceFiles)
        m_webServiceFiles->push_back(url);
    if (m_graph.exclude_this_link(url) != 0)
        return true;

    const char* key = element.key();
    RuntimeTrace(crLightLoop, "build_link_graph_based_on_files  %s", key ? key : "");
    CGraphNode* node = m_graph.insert(element, error, false);
    if (!node) {
        RuntimeWarning(crGeneral2, "build_link_graph_based_on_files: %s not added: %s", path.c_str(),
                       error.name_of().c_str());
        return true;
    }
    if (const CUri* nodeUri = node->element.uri()) {
        const HierarchyUri parts = hierarchy_uri_of(*nodeUri);
        // The lock ends with this block, before the statistics and the slower reading of image
        // data.
        CDoorLock lock(m_graph.m_vhdoor, __FILE_NAME__, __LINE__);
        m_graph.m_VirtualHierarchy.addItem({}, &parts);
    }
    record_local_file_stats(m_graph, entry, *node);

    // Image errors go to a separate object and are only traced: the file stays in the graph and is
    // counted even when its image cannot be read.
    if (m_parms.m_bReadImageData != 0 && node->element.is_image_kind() && error.is_ok()) {
        CVFile file;
        CError imageError;
        file.open(path, CVFile::kOpenRead, imageError);
        if (imageError.is_ok())
            file.get_image_data(node->image_data_to_edit(), node->element.m_nKind, imageError);
        file.close(imageError);
        if (imageError.is_error())
            RuntimeTrace(crGeneral2, "No image size for %s: %s", path.c_str(), imageError.name_of().c_str());
    }
    count_file();
    return true;
}

std::string CLocalSiteBuilder::add_local_file(const std::string& path, const CDirectory& entry, CError& error)
{
    if (!add_file(path, entry, error))
        return {};
    const std::unique_ptr<CUri> uri = createURIObject(path, fileUrlOf(path), m_parms.m_bCaseSensitive == 0);
    int found = 0;
    // A true from add_file() does not prove that the file was added, so the graph is asked for the
    // key; without a node the result is empty.
    return uri && m_graph.node_of(uri->normalized(), found) ? uri->normalized() : std::string();
}

std::string CLocalSiteBuilder::file_url_of(const std::string& path) { return fileUrlOf(path); }

void CLocalSiteBuilder::add_to_hierarchy_as_folder(const std::string& path)
{
    // Keyed like the files below it, which are keyed by their address's path.
    CDoorLock lock(m_graph.m_vhdoor, __FILE_NAME__, __LINE__);
    m_graph.m_VirtualHierarchy.addItem(fileUrlOf(path), nullptr);
}

void CLocalSiteBuilder::count_file()
{
    // fetch_add() returns the value before the addition, so the hundredth file sees 99 + 1 and
    // fires the event.
    if (g_filesSinceEvent.fetch_add(1) + 1 >= kFilesPerEvent) {
        g_filesSinceEvent = 0;
        m_hooks.fire(kFilesCountedEvent, 0, 0);
    }
}

void CLocalSiteBuilder::record_local_file_stats(CLinkGraph& graph, const CDirectory& entry, CGraphNode& node)
{
    const auto size = static_cast<std::int32_t>(entry.size_of());
    node.element.set_document_attributes2(entry.attributes_of(), static_cast<std::int32_t>(entry.time_created()),
                                          static_cast<std::int32_t>(entry.time_written()), size);
    // The totals take the entry's own size as a double, not the 32-bit value given to the node.
    graph.add_totals(static_cast<double>(entry.size_of()), 1, 0, 0, 0);
}

void CLocalSiteBuilder::reset_file_count()
{
    // Drops the files counted towards the next event, for every builder in the process.
    g_filesSinceEvent = 0;
}
