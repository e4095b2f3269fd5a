// The small program the huge-page heap tests run: varlo_huge_page_probe LOG EXIT [ARG...].
// Appends a line to LOG each time main() starts, before the restart, with the heap
// allocator's variable (GLIBC_TUNABLES, or MALLOC_CONF when jemalloc serves the heap) as the
// allocator read it (a restart shows as a second line), then prints what it runs with and
// exits with EXIT.

#include "HugePageHeap.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <dlfcn.h>

namespace {

using MallctlFunction = int (*)(const char*, void*, std::size_t*, void*, std::size_t);

// Whether some mapping of the process carries the huge-page advice ("hg" in VmFlags).
bool HasHugePageAdvice()
{
    std::ifstream in("/proc/self/smaps");
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 8, "VmFlags:") == 0 && (line + " ").find(" hg ") != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 99;
    const auto mallctl = reinterpret_cast<MallctlFunction>(::dlsym(RTLD_DEFAULT, "mallctl"));
    const char* variable = mallctl ? "MALLOC_CONF" : "GLIBC_TUNABLES";
    const char* start = std::getenv(variable);
    std::ofstream(argv[1], std::ios::app) << "main " << (start ? start : "<unset>") << "\n";
    platform::process::UseHugePageHeap(argv);

    // An allocation of a few huge pages: with the setting, the allocator advises its mapping.
    void* block = std::malloc(8u << 20);
    const char* now = std::getenv(variable);
    std::printf("tunables now: %s\n", now ? now : "<unset>");
    std::printf("marker: %s\n", std::getenv("VARLO_TUNABLES_BEFORE_RESTART") ? "set" : "unset");
    std::printf("huge-page advice: %s\n", HasHugePageAdvice() ? "yes" : "no");
    if (mallctl) {
        const char* thp = nullptr;
        std::size_t size = sizeof thp;
        std::printf("heap thp: %s\n", mallctl("opt.thp", &thp, &size, nullptr, 0) == 0 && thp ? thp : "?");
        std::size_t bytes = 0;
        size = sizeof bytes;
        if (mallctl("opt.oversize_threshold", &bytes, &size, nullptr, 0) == 0)
            std::printf("heap oversize_threshold: %zu\n", bytes);
    }
    for (int i = 0; i < argc; ++i)
        std::printf("argv[%d]: [%s]\n", i, argv[i]);
    std::free(block);
    return std::atoi(argv[2]);
}
