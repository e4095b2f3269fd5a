// Global find and replace over a generated 100,000-page local site, as the document's global
// run does it page by page (one finder each, the search on its worker thread, the bounded
// search, the write-back through the site's confined file access for pages with matches),
// and the fill of the dialog's file list (rows added, each result reported, sorted by
// matches). Prints the time of each step and the peak memory. A plain program: run it by
// hand (build/bench/varlo_find_replace_bench [pages]).

#include "FindListRows.h"
#include "FindReplace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long PeakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Pages of about 1 KB in folders of 1,000; every tenth page has the word twice.
std::vector<std::string> MakeSite(const fs::path& root, int pages)
{
    std::vector<std::string> files;
    files.reserve(static_cast<std::size_t>(pages));
    std::string filler;
    while (filler.size() < 900)
        filler += "<p>The quick brown fox jumps over the lazy dog.</p>\n";
    for (int i = 0; i < pages; ++i) {
        const fs::path folder = root / ("f" + std::to_string(i / 1000));
        if (i % 1000 == 0)
            fs::create_directories(folder);
        const fs::path page = folder / ("page" + std::to_string(i) + ".html");
        std::ofstream out(page, std::ios::binary);
        out << "<html><head><title>Page " << i << "</title></head><body>\n" << filler;
        if (i % 10 == 0)
            out << "<p>A widget, and another widget.</p>\n";
        out << "</body></html>\n";
        files.push_back(page.string());
    }
    return files;
}

// One run over every page; the number of matches found.
long Run(const std::vector<std::string>& files, const std::string& root, bool findOnly, CFindListRows& rows)
{
    long found = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        findr::CFindReplace finder;
        finder.setSourceKind(findr::kSourceLocalFile);
        finder.setSiteRoot(root);
        finder.setIgnoreCase(true);
        finder.setFilePath(files[i]);
        std::string text = "widget";
        findr::EscapeRegex(text);
        finder.setFindText(text);
        finder.setReplaceText("gizmo");
        finder.operate();
        const int count = finder.getMatchCount();
        found += count;
        std::string status = "Find completed";
        if (!findOnly && count > 0) {
            findr::FindMatch unused;
            finder.iterateReplace(unused, true);
            status = finder.putbuffertolocalfile() ? "Find and Replace completed" : "Error: Unable to save";
        }
        rows.UpdateFileResult(static_cast<int>(i), status, count);
    }
    return found;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int pages = argc > 1 ? std::atoi(argv[1]) : 100'000;
    char folder[] = "/tmp/varlo-find-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = fs::path(folder) / "site";
    auto start = Clock::now();
    const std::vector<std::string> files = MakeSite(root, pages);
    std::printf("site of %d pages made in %.2f s\n", pages, SecondsSince(start));

    CFindListRows rows;
    start = Clock::now();
    for (std::size_t i = 0; i < files.size(); ++i)
        rows.AddFile(static_cast<int>(i), files[i]);
    std::printf("list filled with %zu lines in %.3f s\n", rows.Count(), SecondsSince(start));

    start = Clock::now();
    const long found = Run(files, root.string(), true, rows);
    std::printf("global find: %ld matches in %.2f s (%.1f pages/s)\n", found, SecondsSince(start),
                pages / SecondsSince(start));

    start = Clock::now();
    rows.SortByColumn(CFindListRows::kMatchesColumn);
    std::printf("list sorted by matches in %.3f s\n", SecondsSince(start));

    start = Clock::now();
    const long replaced = Run(files, root.string(), false, rows);
    std::printf("global replace: %ld matches, %d pages written in %.2f s\n", replaced, (pages + 9) / 10,
                SecondsSince(start));
    std::printf("peak memory %ld KB\n", PeakKilobytes());
    fs::remove_all(folder);
    return 0;
}
