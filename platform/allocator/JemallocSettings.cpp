// jemalloc's settings for the programs that crawl and hold site graphs, read by jemalloc
// from this symbol of the program at its first allocation (MALLOC_CONF in the environment
// still overrides them).
// - thp:always: the heap asks the kernel for transparent huge pages (where its mode is
//   "madvise" or "always"). A growing site graph then takes one page fault per 2 MiB instead
//   of one per 4 KiB: a 100,000-page crawl takes ~4,000 faults instead of ~65,000, and a
//   site-map load fills its graph as fast as with glibc's huge-page heap.
//   A program built with VARLO_HEAP_WITHOUT_HUGE_PAGES (varlo-scan) has thp:never instead:
//   its crawl grows the graph page by page and spends no measurable time on the extra
//   faults, while the huge pages' unused parts cost it 5 to 7 MiB of its peak memory on
//   every site; it asks for them where it loads a whole map (UseHugePageHeap).
// - narenas:1: every thread allocates from one arena (jemalloc's default is four per core);
//   each arena holds its own partly used huge pages, so more arenas cost megabytes of base
//   memory, and the per-thread caches keep the sharing cheap for the crawl's workers.
// - background_thread:false: no extra thread; unused pages are returned during frees.
// - slab_sizes:1-4096:4: the blocks of up to 4 KiB come from slabs of at least four pages
//   (of 512 blocks, the most a slab holds, for 8 and 16 bytes); jemalloc's default is the
//   fewest pages a class fills exactly, one for 16, 32, 64 or 256 bytes. Every slab costs a
//   128-byte record of jemalloc's own, which stays resident: a 100,000-page crawl holds
//   19,000 slabs (2.3 MiB of records) with the default and 6,100 (0.7 MiB) with these.
// - varlo-scan's crawl also has oversize_threshold:1048576: a block of 1 MiB or more (8 MiB
//   by default), such as the text of a page that large, comes from jemalloc's arena for
//   large blocks, which gives its pages back to the system when the block is freed. The few
//   very large pages of a manual, read by several workers at once early in the crawl, no
//   longer leave megabytes behind for the rest of the crawl, at the cost of a few thousand
//   page faults a crawl. (tcache_max:4096, which keeps the workers from caching freed blocks
//   above 4 KiB, saves another 1.5 to 2.5 MiB on the manuals but costs the generated site
//   about 1 % more instructions: those blocks then come from the shared arena.)
#if defined(VARLO_HEAP_WITHOUT_HUGE_PAGES)
#define VARLO_HEAP_THP "thp:never"
#define VARLO_HEAP_CRAWL ",oversize_threshold:1048576"
#else
#define VARLO_HEAP_THP "thp:always"
#define VARLO_HEAP_CRAWL ""
#endif

extern "C" {
extern const char* malloc_conf;
const char* malloc_conf =
    VARLO_HEAP_THP ",narenas:1,background_thread:false,slab_sizes:1-4096:4" VARLO_HEAP_CRAWL;
}
