#pragma once

// Builds the whole graph of a site scanned from local files out of its folder tree before
// the crawl starts: every folder the exclusions let through goes into the virtual folder
// hierarchy, every file becomes a node of the link graph with its size, times and
// attributes. CSiteManager::build_link_graph_based_on_files forwards here.

#include "ScanPreparationHooks.h"

#include <filesystem>
#include <set>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class CDirectory;
class CError;
class CGraphNode;
class CLinkGraph;
class CStartupParms;
class ISiteManagerServices;

class CLocalSiteBuilder {
public:
    // The folders that could not be walked and the entries that could not be read: the path
    // and the code of its error.
    using FailedFolders = std::vector<std::pair<std::string, int>>;

    // The graph to fill, the scan parameters (URL case, image sizes), the site manager the
    // elements are made for, its cancel flag, progress and events, and the engine's list of
    // web-service files, which each such file found is appended to (none: not kept). All
    // must outlive the builder.
    CLocalSiteBuilder(CLinkGraph& graph, const CStartupParms& parms, ISiteManagerServices& services,
                      ScanPreparationHooks hooks, std::vector<std::string>* webServiceFiles);

    // Walks folder and everything below it (recursively). Sends the folder as a status text;
    // a folder that cannot be opened is skipped (added to failed unless access was denied);
    // excluded folders and files are left out. Folders reached through symbolic links are
    // walked after every real folder; a folder whose resolved path leaves the site's folder,
    // or one walked before (by device and inode), is not entered. The walk ends when the scan
    // is cancelled. Every 100 files in the process fire event 7. Returns
    // 1 when the walk finished, 0 when the scan was cancelled or memory ran short (error 28
    // "CSiteManager", "build_link_graph_based_on_files", "UNKNOWN").
    // The graph's hierarchy lock is taken around each change of the folder tree, never
    // across an insert into the graph, whose symbol-table lock must be taken first.
    int build_link_graph_based_on_files(const std::string& folder, FailedFolders& failed, CError& error);

    // Stores the entry's size, creation and write times and attributes on the node's element
    // and adds the file to the graph's totals (CSiteManager::record_local_file_stats).
    static void record_local_file_stats(CLinkGraph& graph, const CDirectory& entry, CGraphNode& node);
    // The file address of an absolute local path, as the walk files the path under it.
    static std::string file_url_of(const std::string& path);

    // Adds one file found after the walk as the walk adds it (node, folder tree, file
    // facts); the node's key, or empty when it was left out or could not be added.
    std::string add_local_file(const std::string& path, const CDirectory& entry, CError& error);

    // The files counted towards the next event 7; the count is shared by every walk of the
    // process. Tests start from 0.
    static void reset_file_count();

    // The rules of every walk of a site's folder. first_visit: false when the folder was
    // walked before (visited holds the device and inode of each folder walked).
    // stays_in_site: false when the folder reached through a symbolic link resolves outside
    // siteRoot (a resolved path; empty when it could not be resolved), or cannot be resolved
    // (a link into /proc).
    using VisitedFolders = std::set<std::pair<dev_t, ino_t>>;
    static bool first_visit(const std::string& folder, VisitedFolders& visited);
    static bool stays_in_site(const std::string& linked, const std::filesystem::path& siteRoot);

private:
    // asFolder: the folder goes into the folder tree (every folder but the walk's start).
    int walk(const std::string& folder, FailedFolders& failed, CError& error, bool asFolder);
    // False when the folder was walked before.
    bool enter_folder(const std::string& folder);
    // One file of the walk; false when memory ran short (error set).
    bool add_file(const std::string& path, const CDirectory& entry, CError& error);
    void add_to_hierarchy_as_folder(const std::string& path);
    void count_file();

    CLinkGraph& m_graph;
    const CStartupParms& m_parms;
    ISiteManagerServices& m_services;
    ScanPreparationHooks m_hooks;
    std::vector<std::string>* m_webServiceFiles;
    // The resolved path of the walk's start (empty when it could not be resolved), the
    // device and inode of each folder walked, and the links to folders still to walk.
    std::filesystem::path m_siteRoot;
    VisitedFolders m_visitedFolders;
    std::vector<std::string> m_linkedFolders;
};
