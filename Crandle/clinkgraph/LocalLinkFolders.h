#pragma once

// The folders of a local site's links as the file system resolves them: a link that passes
// through a symbolic link to a folder of the site ("a -> .") names the file at its real
// place, so that a file is filed as one page however many link paths lead to it, and links
// through such folders cannot make ever longer addresses (a/b/a/b/...). A folder that
// resolves outside the site's root, or does not resolve, keeps the path as written.
// Resolved folders are kept for the links that follow (the links of one page).

#include <string>
#include <unordered_map>

class ISiteManagerServices;

class CLocalLinkFolders {
public:
    // Resolves nothing unless site is a site of local files with a root folder.
    explicit CLocalLinkFolders(const ISiteManagerServices* site);

    // Rewrites a link's absolute "file://" address when its folder resolves elsewhere.
    void resolve(std::string& absolute);

private:
    // The resolved folder (with its final "/") of a folder path text; empty when it is the
    // same or stays as written.
    const std::string& resolved_folder(const std::string& folder);

    std::string m_root;  // canonical, with its final "/"; empty: nothing is resolved
    std::unordered_map<std::string, std::string> m_folders;
};
