#pragma once

// Paths of the file tree's items and the URLs they stand for. A web page's item path is
// "/" + host + path (+ "?" + query), a local file's is its absolute path; the URL of an item
// is the start page's scheme + ":/" + the path for a web site and "file://" + the path for a
// folder on disk, cut at "<default>".

#include <string>
#include <string_view>

// The item path of a URL (its fragment dropped).
std::string UrlToItemPath(std::string_view url);
// The URL of an item path; empty for a site of another kind (homePageType not 1 or 2) or an
// empty path.
std::string ItemPathToUrl(std::string_view itemPath, int homePageType, std::string_view startScheme);
// The text up to "<default>" (all of it when the word is not there).
std::string CutAtDefault(std::string_view text);
// The path of an existing file or folder whose letters may differ in case from the path
// (a key of a case-insensitive site): each component that does not exist as written is
// looked up among its folder's entries without regard to case. The path as given when no
// entry matches.
std::string RealCasePath(const std::string& path);
