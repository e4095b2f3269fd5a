// Site-map file benchmark: builds a site graph of N nodes (default 100,000: pages with six
// links each, two images, anchored links, titles and request records), stores it as a
// site-map file, loads it back and stores the loaded map again. Prints seconds per store
// and per load, file bytes per node, and the resident memory the graph takes after it was
// built and after it was loaded.
//
//   varlo_sitemap_bench [nodes] [folder] [rounds of load and store of the loaded map]

#include "BenchSiteGraph.h"
#include "LinkGraph.h"
#include "SiteManager.h"
#include "SiteMapFile.h"
#include "StartupParameters.h"
#include "StartupParms.h"
#include "UriFactory.h"
#include "process/HugePageHeap.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <utility>
#include <sys/resource.h>
#include <unistd.h>
#ifdef VARLO_WITH_JEMALLOC
#include <jemalloc/jemalloc.h>
#endif

namespace {

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double peakMegabytes()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// CPU seconds of the calling thread, which does all the work, split into user and system
// time, and its page faults: on a shared machine steadier than the wall time, and the system
// share shows what the kernel spends on fresh pages (zeroing, huge-page compaction).
struct ThreadUsage {
    double user = 0;
    double system = 0;
    long faults = 0;
};

ThreadUsage threadUsage()
{
    rusage usage {};
    ::getrusage(RUSAGE_THREAD, &usage);
    const auto secondsOf = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return {secondsOf(usage.ru_utime), secondsOf(usage.ru_stime), usage.ru_minflt + usage.ru_majflt};
}

struct Timing {
    double wall = 0;
    double user = 0;
    double system = 0;
    long faults = 0;
    double cpu() const { return user + system; }
};

template <class Work>
Timing timed(Work&& work)
{
    const ThreadUsage start = threadUsage();
    const auto wallStart = std::chrono::steady_clock::now();
    work();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const ThreadUsage end = threadUsage();
    return {wall,
            end.user - start.user,
            end.system - start.system,
            end.faults - start.faults};
}

template <class Work>
double seconds(Work&& work)
{
    return timed(std::forward<Work>(work)).wall;
}

// Hands the memory freed so far back to the system, so that the next load touches fresh
// pages as a program's first load does.
void purgeFreedMemory()
{
    ::malloc_trim(0);
#ifdef VARLO_WITH_JEMALLOC
    // jemalloc keeps freed pages for reuse for a while; hand them back now as well.
    const std::string purge = "arena." + std::to_string(MALLCTL_ARENAS_ALL) + ".purge";
    ::mallctl(purge.c_str(), nullptr, nullptr, nullptr, 0);
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    // As in varlo-scan and the engine server, whose loads this stands for.
    platform::process::UseHugePageHeap(argv);
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    const std::filesystem::path folder = argc > 2 && *argv[2] ? argv[2] : std::filesystem::temp_directory_path();
    const std::size_t rounds = argc > 3 ? std::max<std::size_t>(1, std::strtoul(argv[3], nullptr, 10)) : 1;
    const std::string first = (folder / "varlo_sitemap_bench.vts").string();
    const std::string second = (folder / "varlo_sitemap_bench2.vts").string();

    CStartupParms legacy;
    TStartupParameters params;
    const double baseline = residentMegabytes();
    double built = 0;
    Timing store;
    std::string error;
    {
        CSiteManager manager(nullptr, &legacy, &params);
        const double buildSeconds = seconds([&] { BuildBenchSiteGraph(manager, count); });
        built = residentMegabytes() - baseline;
        std::printf("built %zu nodes in %.2f s, graph %.1f MB resident\n", count, buildSeconds, built);
        store = timed([&] {
            if (FAILED(StoreSiteMapFile(first, manager, error)))
                std::fprintf(stderr, "store failed: %s\n", error.c_str());
        });
    }
    purgeFreedMemory();
    const double before = residentMegabytes();
    SiteMapContents contents;
    const Timing load = timed([&] {
        if (FAILED(LoadSiteMapFile(first, nullptr, contents, error)))
            std::fprintf(stderr, "load failed: %s\n", error.c_str());
    });
    const double loaded = residentMegabytes() - before;
    const Timing restore = timed([&] {
        if (FAILED(StoreSiteMapFile(second, *contents.manager, error)))
            std::fprintf(stderr, "store failed: %s\n", error.c_str());
    });
    const auto bytes = std::filesystem::file_size(first);
    std::printf("store %.3f s, load %.3f s, store of the loaded map %.3f s\n", store.wall, load.wall, restore.wall);
    std::printf("CPU: store %.3f s, load %.3f s, store of the loaded map %.3f s\n", store.cpu(), load.cpu(),
                restore.cpu());
    for (const auto& [name, timing] : {std::pair {"store", store}, {"load", load}, {"store of the loaded map", restore}})
        std::printf("  %s: user %.3f s, system %.3f s, %ld page faults\n", name, timing.user, timing.system,
                    timing.faults);
    std::printf("file %.1f MB, %.1f bytes per node; loaded nodes %zu\n", static_cast<double>(bytes) / 1048576.0,
                static_cast<double>(bytes) / static_cast<double>(count),
                contents.manager ? contents.manager->link_graph().m_SymbolTable.size() : 0);
    std::printf("resident memory: graph built %.1f MB, graph loaded %.1f MB; peak of the process %.1f MB\n", built,
                loaded, peakMegabytes());
    // Further rounds load the same file again (the former load freed first) and store it: on
    // a shared machine the least of several rounds tells builds apart better than one.
    for (std::size_t round = 2; round <= rounds; ++round) {
        contents = SiteMapContents {};
        purgeFreedMemory();
        const Timing again = timed([&] {
            if (FAILED(LoadSiteMapFile(first, nullptr, contents, error)))
                std::fprintf(stderr, "load failed: %s\n", error.c_str());
        });
        const Timing restoreAgain = timed([&] {
            if (FAILED(StoreSiteMapFile(second, *contents.manager, error)))
                std::fprintf(stderr, "store failed: %s\n", error.c_str());
        });
        std::printf("round %zu: load %.3f s (user %.3f s, system %.3f s), store of the loaded map %.3f s (user %.3f s, "
                    "system %.3f s)\n",
                    round, again.wall, again.user, again.system, restoreAgain.wall, restoreAgain.user,
                    restoreAgain.system);
    }
    std::filesystem::remove(first);
    std::filesystem::remove(second);
    return 0;
}
