#pragma once

// The page rules of a site's page-rule folder, read once (one folder listing and one read
// per file) so that the link graph can hand a page its rules while it holds its locks,
// without touching the disk for every page. The index is a snapshot: rules saved after it
// was built are seen once it is built again. Once built it only reads, so any number of
// threads may use it at the same time.

#include "AssertionNodeList.h"
#include "VetticFileFormat.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class PageRuleFileIndex {
public:
    // An index of no files: every page has no rules.
    PageRuleFileIndex() = default;

    // Reads the numbered page-rule files of folder: for each folder key, the files from
    // ".000" on as long as they follow without gap and can be opened, as
    // LoadVetticsForPage would find them.
    static PageRuleFileIndex Build(const std::string& vetticFolder);
    // The same for the current site's page-rule folder.
    static PageRuleFileIndex BuildForCurrentSite();

    // What LoadVetticsForPage gives for the page key, from the index: the list's page rules
    // are deleted, the page's rules appended and the name of its file (or of the first
    // free number) returned in fileName. Returns 1.
    int LoadVetticsForPage(const std::string& pageKey, CAssertionNodeList& rules, std::string& fileName) const;
    // The page's rules appended to rules, as LoadVetticsForPage finds them, for a caller that
    // needs no file name (the crawl asks for every page; most sites have no rules).
    void AppendRulesForPage(std::string_view pageKey, CAssertionNodeList& rules) const;

    // Number of files indexed.
    std::size_t FileCount() const;

private:
    std::string m_folder;
    // Folder key of the page key to the files of that key, in number order.
    std::unordered_map<std::string, std::vector<vettic_files::RuleFile>> m_filesByKey;
};
