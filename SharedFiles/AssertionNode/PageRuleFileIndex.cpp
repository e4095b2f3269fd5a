/*
 * Reads a folder of numbered page-rule files into memory and answers page lookups from there.
 * Build groups the files by folder key; a lookup then goes to the files of its key and compares
 * full page keys, since several pages can share one folder key.
 */
#include "PageRuleFileIndex.h"

#include "SiteInfoFolders.h"
#include "VetticFiles.h"

#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;
using namespace vettic_files;

PageRuleFileIndex PageRuleFileIndex::Build(const std::string& vetticFolder)
{
    PageRuleFileIndex index;
    index.m_folder = vetticFolder;

    std::unordered_map<std::string, std::set<int>> numbersByKey;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(vetticFolder, error)) {
        std::string key;
        // A suffix not written as NumberSuffix writes it gives -1 and is skipped: "a.0007" fails
        // because 7 is written ".007".
        const int number = ParseNumberedName(entry.path().filename().string(), key);
        if (number >= 0)
            numbersByKey[key].insert(number);
    }
    for (const auto& [key, numbers] : numbersByKey) {
        std::vector<RuleFile>& files = index.m_filesByKey[key];
        // Counting stops at the first gap: with 0, 1 and 3 listed, files 0 and 1 are indexed and 3
        // is not.
        for (int number = 0; numbers.contains(number); ++number) {
            RuleFile file;
            if (!ReadRuleFile(vetticFolder + "/" + key + NumberSuffix(number), kLineLimit, true, file))
                break;
            files.push_back(std::move(file));
        }
    }
    return index;
}

PageRuleFileIndex PageRuleFileIndex::BuildForCurrentSite()
{
    return Build(GetVetticFolder());
}

int PageRuleFileIndex::LoadVetticsForPage(const std::string& pageKey, CAssertionNodeList& rules,
                                          std::string& fileName) const
{
    rules.DeleteAll();
    const std::string key = MakeSiteFolderKey(pageKey);
    const auto found = m_filesByKey.find(key);
    std::size_t number = 0;
    if (found != m_filesByKey.end()) {
        for (const RuleFile& file : found->second) {
            if (file.pageKey == pageKey) {
                AppendRules(file.rules, rules);
                break;
            }
            ++number;
        }
    }
    // The files were indexed from 0 without gaps, so a position in the vector is also the file
    // number. With no match after two files, number is 2 and the name ends in ".002"; an unknown
    // key gives ".000".
    fileName = m_folder + "/" + key + NumberSuffix(static_cast<int>(number));
    return 1;
}

void PageRuleFileIndex::AppendRulesForPage(std::string_view pageKey, CAssertionNodeList& rules) const
{
    // With an empty index this saves computing the folder key for each page.
    if (m_filesByKey.empty())
        return;
    const auto found = m_filesByKey.find(MakeSiteFolderKey(pageKey));
    if (found == m_filesByKey.end())
        return;
    for (const RuleFile& file : found->second) {
        if (file.pageKey == pageKey) {
            AppendRules(file.rules, rules);
            return;
        }
    }
}

std::size_t PageRuleFileIndex::FileCount() const
{
    std::size_t count = 0;
    for (const auto& [key, files] : m_filesByKey)
        count += files.size();
    return count;
}
