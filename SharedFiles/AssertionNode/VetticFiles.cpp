/*
 * Loads, saves, finds and removes the page-rule files in a site's "Vettic" folder. A file name is
 * the folder key of the page key plus a number, and the first line holds the page key itself, so
 * pages with the same folder key take successive numbers and are told apart by that line. The
 * searches count up from 0 and stop at the first number they cannot find or open, so the numbers
 * must stay without gaps; SaveVetticFile has RemoveVetticFile close the gap when a page has no
 * rules left.
 */
#include "VetticFiles.h"

#include "LinkTextCoding.h"
#include "SiteInfoFolders.h"
#include "VarloRunTime.h"
#include "VetticFileFormat.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;
using namespace vettic_files;

namespace {

constexpr const char* kVetticFolderName = "Vettic";

// True when fileName names a plain file inside the "Vettic" folder of a site folder
// directly below the base folder.
bool IsConfinedRuleFile(const std::string& fileName)
{
    // The check works on the text of the path alone, with "." and ".." folded first; links on the
    // disk are not resolved.
    const fs::path path = fs::path(fileName).lexically_normal();
    const fs::path vettic = path.parent_path();
    const fs::path site = vettic.parent_path();
    const fs::path base = fs::path(GetSiteInfoBaseFolder()).lexically_normal();
    // For base "/b/", the name "/b/site/Vettic/k.000" passes, while "/b/Vettic/k.000" fails
    // because its site folder would be "/b" itself. Appending "" gives the parent a trailing
    // slash, so the base folder must end in one to compare equal.
    const bool confined = IsPlainFileName(path.filename().string()) && vettic.filename() == kVetticFolderName &&
                          IsPlainFileName(site.filename().string()) &&
                          (site.parent_path() / "").lexically_normal() == base;
    if (!confined)
        RuntimeWarning(kGROUP_ALL, "Refusing the page-rule file name %s", fileName.c_str());
    return confined;
}

std::string WithNumber(const std::string& fileName, const std::string& stem, int number)
{
    return (fs::path(fileName).parent_path() / (stem + NumberSuffix(number))).string();
}

void WriteRuleLine(std::ofstream& out, const CAssertionNode& rule)
{
    // The reader ends a rule at the second quote, so a bare quote inside the target would cut it
    // short. Flags 5 and target abc are written as 5,"abc".
    std::string target = rule.m_sTarget;
    // Every quote, including those after a "?", so that the text reloads whole.
    PercentEncodeChar(target, '"', 1);
    out << rule.m_nFlags << ",\"" << target << "\"\r\n";
}

bool HasPageRules(const CAssertionNodeList& rules)
{
    for (const CExpressionElement* element : rules) {
        if (CAssertionNodeList::RuleOf(element))
            return true;
    }
    return false;
}

}  // namespace

std::string GetVetticFolder()
{
    return GetCurrentSiteFolder() + kVetticFolderName;
}

std::string VetticFileName(std::string_view pageKey, int number)
{
    return GetVetticFolder() + "/" + MakeSiteFolderKey(pageKey) + NumberSuffix(number);
}

int LoadVetticsForPage(const std::string& pageKey, CAssertionNodeList& rules, std::string& fileName)
{
    rules.DeleteAll();
    for (int number = 0;; ++number) {
        // On return fileName names the page's file or, without a match, the first number that
        // could not be opened.
        fileName = VetticFileName(pageKey, number);
        RuleFile file;
        if (!ReadRuleFile(fileName, kLineLimit, true, file))
            return 1;
        if (file.pageKey == pageKey) {
            AppendRules(file.rules, rules);
            return 1;
        }
    }
}

std::string LoadVetticFile(const std::string& fileName, CAssertionNodeList& rules)
{
    // The list is emptied even when the name is then refused or the file cannot be opened.
    rules.DeleteAll();
    RuleFile file;
    if (!IsConfinedRuleFile(fileName) || !ReadRuleFile(fileName, kLineLimit, true, file))
        return {};
    AppendRules(file.rules, rules);
    return file.pageKey;
}

int SaveVetticFile(const std::string& fileName, const std::string& pageKey, const CAssertionNodeList& rules)
{
    if (!IsConfinedRuleFile(fileName))
        return 0;
    std::error_code error;
    fs::create_directories(fs::path(fileName).parent_path(), error);
    // Removing a file that does not exist is no error, so a first save passes here.
    fs::remove(fileName, error);
    if (error) {
        RuntimeWarning(kGROUP_ALL, "Can't delete the page-rule file %s: %s", fileName.c_str(), error.message().c_str());
        return 0;
    }
    // The page's own file is already gone at this point, so only the files numbered after it have
    // to move down.
    if (!HasPageRules(rules)) {
        RemoveVetticFile(fileName);
        return 1;
    }

    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) {
        RuntimeWarning(kGROUP_ALL, "Can't create the page-rule file %s", fileName.c_str());
        return 0;
    }
    out << pageKey << "\r\n";
    for (const CExpressionElement* element : rules) {
        if (const CAssertionNode* rule = CAssertionNodeList::RuleOf(element))
            WriteRuleLine(out, *rule);
    }
    // Buffered text may reach the disk only on closing, so the stream is tested after close to
    // catch a failed write.
    out.close();
    if (!out) {
        RuntimeWarning(kGROUP_ALL, "Can't write the page-rule file %s", fileName.c_str());
        return 0;
    }
    return 1;
}

void FindVetticFileForPage(const std::string& pageKey, std::string& fileName)
{
    for (int number = 0;; ++number) {
        fileName = VetticFileName(pageKey, number);
        RuleFile file;
        // The first line is cut at 2047 characters, so a longer page key matches no file and the
        // search ends at the first number that cannot be opened.
        if (!ReadRuleFile(fileName, kShortLineLimit, false, file) || file.pageKey == pageKey)
            return;
    }
}

void FindFreeVetticFile(const std::string& pageKey, std::string& fileName)
{
    for (int number = 0;; ++number) {
        fileName = VetticFileName(pageKey, number);
        std::error_code error;
        // The status is that of the entry itself, so a link whose target is missing still counts
        // as taken.
        if (!fs::exists(fs::symlink_status(fileName, error)))
            return;
    }
}

int DeleteAllVetticFiles()
{
    std::error_code error;
    // The names are collected first, because deleting entries during the listing could affect what
    // it returns. Subfolders are kept; a link to a folder is removed as a link.
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(GetVetticFolder(), error)) {
        if (!entry.is_directory() || entry.is_symlink())
            files.push_back(entry.path());
    }
    for (const fs::path& file : files) {
        if (!fs::remove(file, error))
            RuntimeWarning(kGROUP_ALL, "Can't delete the page-rule file %s: %s", file.c_str(), error.message().c_str());
    }
    return 1;
}

// Moves each following file down by one number, up to the first missing one. For "k.001" with
// "k.002" and "k.003" present, 2 becomes 1, 3 becomes 2, and the loop ends at 4. It does not
// delete the named file itself, which SaveVetticFile has done before the call.
void RemoveVetticFile(const std::string& fileName)
{
    std::string stem;
    const int number = ParseNumberedName(fs::path(fileName).filename().string(), stem);
    if (number < 0 || !IsConfinedRuleFile(fileName))
        return;
    for (int next = number + 1;; ++next) {
        const std::string from = WithNumber(fileName, stem, next);
        std::error_code error;
        if (!fs::exists(fs::symlink_status(from, error)))
            return;
        const std::string to = WithNumber(fileName, stem, next - 1);
        fs::rename(from, to, error);
        if (error) {
            RuntimeWarning(kGROUP_ALL, "Can't move the page-rule file %s to %s: %s", from.c_str(), to.c_str(),
                           error.message().c_str());
            // Going on after a failed move would rename the next file onto the one that stayed
            // behind.
            return;
        }
    }
}
