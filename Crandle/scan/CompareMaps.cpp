/*
 * Loads two stored site maps, compares them and prints what was added, deleted and modified,
 * followed by the names of the report files. The comparison hands back its results as groups of
 * nodes, and the helpers print each group under a caption. Modified files come as pairs and are
 * first reduced to single nodes, so the same printing serves all three sections. A failure ends
 * the run with 1 and a line on the error stream.
 */
#include "CompareMaps.h"

#include "Element.h"
#include "GraphNode.h"
#include "ScanArguments.h"
#include "ScanEngine.h"
#include "SiteComparison.h"
#include "SiteInfoFolders.h"
#include "SiteMapFile.h"
#include "UrlText.h"

#include <vector>

namespace {

// The full address of a node, as the scan report shows addresses.
std::string AddressOf(const CGraphNode& node) { return UrlWithoutUserInfo(node.element.path_text_of()); }

void PrintGroup(std::ostream& out, const char* caption, const std::vector<CGraphNode*>& nodes)
{
    // An empty group prints nothing; its section title still appears with the total.
    for (const CGraphNode* node : nodes)
        out << "  " << caption << "  " << AddressOf(*node) << "\n";
}

void PrintSection(std::ostream& out, const char* title, const CSiteComparison::Groups& groups)
{
    out << title << " (" << groups.total() << ")\n";
    // The captions are padded to eight characters so that the addresses line up.
    PrintGroup(out, "page    ", groups.html);
    PrintGroup(out, "image   ", groups.images);
    PrintGroup(out, "orphan  ", groups.orphans);
    PrintGroup(out, "external", groups.external);
    PrintGroup(out, "other   ", groups.other);
}

}  // namespace

int CompareStoredMaps(const ScanArguments& arguments, std::ostream& out, std::ostream& errors)
{
    // Declared before the maps so that the maps are destroyed first: each one is loaded with a
    // pointer to its engine.
    CScanEngine engines[2];
    SiteMapContents maps[2];
    for (int i = 0; i < 2; ++i) {
        std::string message;
        if (FAILED(LoadSiteMapFile(arguments.compare[i], &engines[i], maps[i], message))) {
            errors << "varlo-scan: " << arguments.compare[i] << " could not be loaded: " << message << "\n";
            return 1;
        }
    }
    CSiteComparison comparison(maps[0].manager.get(), maps[1].manager.get(), arguments.reportDir);
    const std::string templates = arguments.templateDir.empty() ? GetTemplateFolder() : arguments.templateDir;
    CError error;
    const std::string main = comparison.Compare(templates, error);
    // An empty name is the sign of failure; the reason printed comes from the comparison itself.
    if (main.empty()) {
        errors << "varlo-scan: the comparison could not run: " << comparison.failure_reason() << "\n";
        return 1;
    }

    out << "Comparison of " << arguments.compare[0] << " (baseline) with " << arguments.compare[1] << "\n";
    out << "added " << comparison.added().total() << ", deleted " << comparison.deleted().total() << ", modified "
        << comparison.modified().total() << "\n\n";
    PrintSection(out, "Added", comparison.added());
    PrintSection(out, "Deleted", comparison.deleted());
    const auto& pairs = comparison.modified();
    // This array and targets below are matched by index, so both must keep the same order and
    // length, and the loop count of 5 must follow them.
    const std::vector<CSiteComparison::NodePair>* lists[] = {&pairs.html, &pairs.images, &pairs.orphans,
                                                             &pairs.external, &pairs.other};
    CSiteComparison::Groups modifiedGroups;
    std::vector<CGraphNode*>* targets[] = {&modifiedGroups.html, &modifiedGroups.images, &modifiedGroups.orphans,
                                           &modifiedGroups.external, &modifiedGroups.other};
    for (int i = 0; i < 5; ++i)
        for (const auto& pair : *lists[i])
            targets[i]->push_back(pair.first);
    PrintSection(out, "Modified", modifiedGroups);
    std::vector<std::string> files;
    // The output below uses entries 0 to 3, so it relies on at least four names.
    comparison.GetReportFiles(files);
    out << "\nReports: " << comparison.report_folder() << files[0] << " (with " << files[1] << ", " << files[2]
        << ", " << files[3] << ")\n";
    return 0;
}
