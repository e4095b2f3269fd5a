// A page-rule file of any bytes, read as the page-rule folder's reader reads it: the first
// line holds no line end, and what was read, written again by the writer and read back, is
// the same page text and the same rules. The folder index and the per-page lookup find the
// rewritten file's rules as the reader gave them.

#include "FuzzSupport.h"
#include "PageRuleFileIndex.h"
#include "SiteInfoFolders.h"
#include "VetticFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// A site folder of this process's own, made the open site once.
void openPrivateSite()
{
    static const bool done = [] {
        fuzz::isolateSettings();
        std::string folder = (fs::temp_directory_path() / "varlo-fuzz-rules-XXXXXX").string();
        if (!::mkdtemp(folder.data()))
            throw std::runtime_error("cannot make a site folder under " + folder);
        static const std::string made = folder;
        std::atexit([] {
            std::error_code error;
            fs::remove_all(made, error);
        });
        SetSiteInfoBaseFolder(folder);
        SelectSiteFolderKey("http://fuzz.example/");
        fs::create_directories(GetVetticFolder());
        return true;
    }();
    (void)done;
}

std::string describe(const CAssertionNodeList& rules)
{
    std::string text;
    for (const CExpressionElement* element : rules) {
        const CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
        text += std::to_string(rule->m_nFlags) + ",[" + rule->m_sTarget + "]\n";
    }
    return text;
}

// Whether every rule, written again, fits a line: flags are written in their plain decimal
// form (which may be longer than the text they were read from) and each quote as "%22".
bool linesFit(const CAssertionNodeList& rules)
{
    for (const CExpressionElement* element : rules) {
        const CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
        if (std::to_string(rule->m_nFlags).size() + 3 * rule->m_sTarget.size() + 3 > 4095)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    openPrivateSite();
    DeleteAllVetticFiles();
    const std::string input(fuzz::textOf(data, size));
    const std::string file = GetVetticFolder() + "/input.000";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
    }

    CAssertionNodeList rules(true);
    const std::string page = LoadVetticFile(file, rules);
    fuzz::check(page.find_first_of(std::string("\r\n\0", 3)) == std::string::npos, "the page text is one line",
                input, page);
    fuzz::check(page.size() <= 4095, "the page text fits a line", input, page);
    for (const CExpressionElement* element : rules) {
        const CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
        fuzz::check(rule && rule->m_sTarget.find('\0') == std::string::npos, "a target holds no NUL", input);
    }
    fs::remove(file);
    if (rules.IsEmpty() || page.empty() || !linesFit(rules))
        return 0;

    // Written again and read back: the same page text and rules.
    std::string rewritten;
    FindFreeVetticFile(page, rewritten);
    fuzz::check(SaveVetticFile(rewritten, page, rules) == 1, "the writer writes what the reader read", input);
    CAssertionNodeList again(true);
    fuzz::check(LoadVetticFile(rewritten, again) == page, "the page text reads back", input, page);
    fuzz::check(describe(again) == describe(rules), "the rules read back", describe(rules), describe(again));

    // The lookups by page find them too (the index compares page texts of up to 2047
    // characters, as the per-page reader does).
    if (page.size() <= 2047) {
        CAssertionNodeList found(true);
        std::string name;
        LoadVetticsForPage(page, found, name);
        fuzz::check(name == rewritten && describe(found) == describe(rules), "the page's lookup finds its file",
                    describe(rules), describe(found));
        const PageRuleFileIndex index = PageRuleFileIndex::BuildForCurrentSite();
        CAssertionNodeList indexed(true);
        index.LoadVetticsForPage(page, indexed, name);
        fuzz::check(describe(indexed) == describe(rules), "the folder index finds the file's rules",
                    describe(rules), describe(indexed));
    }
    return 0;
}
