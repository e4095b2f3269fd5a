// The File View's work on a site map of 100,000 pages (or as many as the first argument
// says), without a display: filling the top, opening a folder of all the pages, Expand All
// over a site of folders of 1,000 pages, and finding the tree item of a list row (a page deep
// in the site). Each step runs on the UI thread in the program, so its time is how long the
// window cannot answer; the longest is printed as the worst stall. A plain program: run it
// by hand.

#include "FileTreeLogic.h"
#include "FileTreePaths.h"
#include "MemoryFileTree.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// A site document whose engine lists folders from a prepared table.
class BenchDocument : public IFileTreeDocument {
public:
    std::map<std::string, std::vector<FileTreeChild>> folders;

    int ScanStatus() const override { return 7; }
    int HomePageType() const override { return 2; }
    bool CaseSensitive() const override { return false; }
    bool UpdateFileView(IFileTreeControl& tree, const std::string& folderPath, TreeItem parent) override
    {
        const auto found = folders.find(folderPath.empty() ? "" : folderPath);
        if (found == folders.end())
            return true;
        FillTreeFolder(tree, parent, found->second, [](const FileTreeChild& child, const CFileViewItem&, int& image, int& selected) {
            FileItemIcons(child.folder, child.fileFlags, false, false, image, selected);
        });
        return true;
    }
    std::string ItemUrl(const std::string& itemPath) const override { return ItemPathToUrl(itemPath, 2, "file"); }
    std::string CanonicalUrl(const std::string& url) const override { return url; }
    void SetSelectedPage(const std::string& url) override { m_selected = url; }
    std::string SelectedPageUrl() const override { return m_selected; }
    std::vector<std::string> SelectedUrls() const override { return {}; }
    void SetContextUrl(const std::string&) override {}
    std::set<std::string>& DeploymentMarks() override { return m_marks; }
    void UpdateAllViews(int) override {}
    void ShowMessage(const std::string&) override {}

private:
    std::string m_selected;
    std::set<std::string> m_marks;
};

// A folder of count pages under parent.
void AddFolder(BenchDocument& doc, const std::string& parent, const std::string& name, int count)
{
    const std::string path = parent + "/" + name;
    doc.folders[parent == "" ? "" : parent].push_back({name, path, true, 0});
    auto& pages = doc.folders[path];
    pages.reserve(static_cast<std::size_t>(count));
    for (int i = count; i-- > 0;) {
        const std::string page = "page" + std::to_string(i) + ".html";
        pages.push_back({page, path + "/" + page, false, 0});
    }
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const int pages = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    const int folders = pages / 1000;
    const std::string count = std::to_string(pages);
    double worst = 0;
    const auto step = [&worst](const char* what, auto&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds = Seconds(start);
        worst = std::max(worst, seconds);
        std::printf("%-52s %9.3f ms\n", what, seconds * 1000);
    };

    // One folder of all the pages.
    {
        BenchDocument doc;
        doc.folders[""].push_back({"site", "/site", true, 0});
        AddFolder(doc, "/site", "big", pages);
        MemoryFileTree tree;
        CFileTreeLogic logic(tree, doc);
        step("fill the top", [&] { logic.RefreshTree(6); });
        step(("open a folder of " + count + " pages (fill, sort, index)").c_str(), [&] {
            logic.ExpandItem(logic.SelectItemForNode("file:///site/big"));
        });
        step("find the item of a list row in it", [&] {
            if (!logic.SelectItemForNode("file:///site/big/page" + std::to_string(pages * 7 / 9) + ".html"))
                std::printf("  the page was not found\n");
        });
        step(("mark the folder of " + count + " pages for deployment").c_str(),
             [&] { logic.SetDeploymentMark("file:///site/big", true); });
    }
    // Folders of 1,000 pages.
    {
        BenchDocument doc;
        doc.folders[""].push_back({"site", "/site", true, 0});
        for (int f = 0; f < folders; ++f)
            AddFolder(doc, "/site", "folder" + std::to_string(f), 1000);
        MemoryFileTree tree;
        CFileTreeLogic logic(tree, doc);
        step(("fill the top of " + std::to_string(folders) + " folders of 1,000 pages").c_str(),
             [&] { logic.RefreshTree(6); });
        step("Expand All (every folder fetched and opened)", [&] { logic.ExpandAll(); });
        step("find the item of a list row", [&] {
            if (!logic.SelectItemForNode("file:///site/folder" + std::to_string(folders * 63 / 100) + "/page512.html"))
                std::printf("  the page was not found\n");
        });
        step("rebuild (hint 6) with the folders reopened", [&] { logic.RefreshTree(6); });
    }
    std::printf("worst UI-thread stall: %.3f ms\n", worst * 1000);
    return 0;
}
