// The page-rule folder of a site: written whole from the rules the graph holds (one file per
// page with rules, one for the site-wide rules), and read into a graph that has no scan yet
// so that the rules can be edited and reported before the first scan.
//
// A page's file is found again by its node key (the crawl's page-rule reader looks pages up
// by key), so the key is what the file's first line holds.

#include "LinkGraph.h"

#include "RuntimeScope.h"
#include "SiteInfoFolders.h"
#include "VarloRunTime.h"
#include "VetticFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string GlobalRulesCaption()
{
    if (GetGlobalVetticsCaption().empty())
        LoadGlobalVetticsCaption();
    return GetGlobalVetticsCaption();
}

bool HoldsRules(const CAssertionNodeList& rules)
{
    return std::any_of(rules.begin(), rules.end(),
                       [](const CExpressionElement* element) { return CAssertionNodeList::RuleOf(element); });
}

// Writes the rules to the first free file of the page text; false when it failed.
bool SaveToFreeFile(const std::string& pageText, const CAssertionNodeList& rules)
{
    std::string fileName;
    FindFreeVetticFile(pageText, fileName);
    return SaveVetticFile(fileName, pageText, rules) != 0;
}

}  // namespace

bool CLinkGraph::save_page_rules()
{
    CRuntimeScope scope(crScoping, "CLinkGraph::save_page_rules()");
    const std::string caption = GlobalRulesCaption();
    bool saved = true;
    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    // The rules of path patterns come from the scan parameters, which give every matching
    // page a copy of them in each scan: a page's copies are not its own rules, and a stored
    // copy would come back beside the next scan's copy.
    std::vector<const CAssertionNode*> patternRules;
    {
        CDoorLock patterns(UnassignedAssertionsDoor, __FILE_NAME__, __LINE__);
        for (const auto& [pattern, rules] : m_UnassignedRules) {
            if (!rules)
                continue;
            for (const CExpressionElement* element : *rules)
                if (const CAssertionNode* rule = CAssertionNodeList::RuleOf(element))
                    patternRules.push_back(rule);
        }
    }
    const auto isPatternCopy = [&patternRules](const CAssertionNode& rule) {
        return std::any_of(patternRules.begin(), patternRules.end(),
                           [&rule](const CAssertionNode* pattern) { return pattern->IsEqual(rule); });
    };
    DeleteAllVetticFiles();
    for (auto& [key, node] : m_SymbolTable) {
        // Failure records of site-wide rules are results, not rules: they are withdrawn, and
        // the page's own rules go back to not evaluated.
        reset_page_rules(node.get(), true);
        CAssertionNodeList own(false);
        for (CExpressionElement* element : node->page_rules_to_edit()) {
            const CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
            if (!rule || !isPatternCopy(*rule))
                own.AddTail(element);
        }
        if (HoldsRules(own))
            saved = SaveToFreeFile(std::string(key), own) && saved;
    }
    CAssertionNodeList globals(true);
    global_assertions_of(globals);
    if (HoldsRules(globals))
        saved = SaveToFreeFile(caption, globals) && saved;
    if (!saved)
        RuntimeError("CLinkGraph::save_page_rules(): not every page-rule file could be written to %s",
                     GetVetticFolder().c_str());
    return saved;
}

std::size_t CLinkGraph::load_assertions_into_empty_site(std::string_view siteText)
{
    CRuntimeScope scope(crScoping, "CLinkGraph::load_assertions_into_empty_site()");
    const std::string caption = GlobalRulesCaption();
    // The site's folder as a scan of the site chooses it; it becomes the open site.
    SelectSiteFolderKey(siteText);
    const std::string folder = GetVetticFolder();

    std::vector<std::string> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with('.') && entry.is_regular_file(error))
            files.push_back(entry.path().string());
    }
    // Numbered files of one key in number order, so that equal page texts keep the first.
    std::sort(files.begin(), files.end());

    std::size_t pages = 0;
    for (const std::string& file : files) {
        std::unique_ptr<CGraphNode> node = new_node();
        if (!node)
            break;
        const std::string first = LoadVetticFile(file, node->page_rules_to_edit());
        if (!caption.empty() && first == caption) {
            set_global_assertions(node->page_rules_to_edit());
            continue;
        }
        if (first.empty()) {
            RuntimeWarning(kGROUP_ALL, "The page-rule file %s names no page", file.c_str());
            continue;
        }
        node->element.set_URL(first.c_str());
        const char* key = node->element.key();
        CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
        if (key && InsertIntoSymbolTable(key, node))
            ++pages;
        else
            RuntimeWarning(kGROUP_ALL, "The rules of %s (%s) were not taken: the page is known already or has no address",
                           first.c_str(), file.c_str());
    }
    return pages;
}

bool CLinkGraph::move_page_rule_file(const std::string& fileName, const std::string& pageText)
{
    CAssertionNodeList rules(true);
    if (pageText.empty() || LoadVetticFile(fileName, rules).empty())
        return false;
    std::error_code error;
    if (!fs::remove(fileName, error)) {
        RuntimeError("Can't move the page-rule file %s: %s", fileName.c_str(), error.message().c_str());
        return false;
    }
    RemoveVetticFile(fileName);
    return SaveToFreeFile(pageText, rules);
}
