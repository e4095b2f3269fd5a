// Resolving and keying the links of a crawl: a million links, as pages write them, are
// cleaned, resolved against their page and made into URI objects for their keys.

#include <benchmark/benchmark.h>

#include "SessionIdRules.h"
#include "UriFactory.h"
#include "UriUtils.h"

#include <string>
#include <vector>

namespace {

struct Link {
    std::string base;
    std::string text;
};

constexpr std::size_t kLinkCount = 1000000;

const std::vector<Link>& links()
{
    static const std::vector<Link> all = [] {
        const char* const bases[] = {
            "http://www.example.com/docs/guide/index.html",
            "https://shop.example.com:443/catalog/items/list.php?page=3&sort=price",
            "http://www.example.com/blog/2004/03/a-long-post-title",
            "http://news.example.org/",
        };
        const char* const texts[] = {
            "intro.html",
            "../api/ref.html#members",
            "/contact.html",
            "../../images/logo%20small.gif",
            "detail.php?id={n}&amp;lang=en&amp;PHPSESSID=0123456789abcdef",
            "https://cdn.example.net/lib/jquery.js?v={n}",
            "./sub/./dir/../page{n}.html",
            "  item.jsp;jsessionid=ABC{n}?b=2&a=1  ",
            "#top",
            "caf%C3%A9/men%C3%BC.html",
            "mailto:Info@Example.COM",
            "..\\legacy\\Page{n}.HTM",
        };
        // "{n}" in a link becomes the link's number, so that no two links are alike.
        std::vector<Link> made;
        made.reserve(kLinkCount);
        for (std::size_t i = 0; i < kLinkCount; ++i) {
            std::string text = texts[i % std::size(texts)];
            const std::size_t mark = text.find("{n}");
            if (mark != std::string::npos) {
                text.replace(mark, 3, std::to_string(i));
            }
            made.push_back({bases[(i / std::size(texts)) % std::size(bases)], std::move(text)});
        }
        return made;
    }();
    return all;
}

void BM_ResolveAndKeyMillionLinks(benchmark::State& state)
{
    setSessionIdRules("jsessionid|;|path||PHPSESSID|&|query||");
    const std::vector<Link>& all = links();
    std::string cleaned;
    std::string resolved;
    for (auto _ : state) {
        std::size_t keyBytes = 0;
        for (const Link& link : all) {
            cleaned = link.text;
            cleanupUri(cleaned);
            uriUtils::resolveRelativePath(link.base, cleaned, resolved, {});
            if (const auto uri = createURIObject(cleaned, resolved, true, false, 0)) {
                keyBytes += uri->normalized().size();
            }
        }
        benchmark::DoNotOptimize(keyBytes);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * all.size()));
    setSessionIdRules("");
}
BENCHMARK(BM_ResolveAndKeyMillionLinks)->Unit(benchmark::kMillisecond);

void BM_CleanupMillionLinks(benchmark::State& state)
{
    const std::vector<Link>& all = links();
    std::string cleaned;
    for (auto _ : state) {
        for (const Link& link : all) {
            cleaned = link.text;
            benchmark::DoNotOptimize(cleanupUri(cleaned));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * all.size()));
}
BENCHMARK(BM_CleanupMillionLinks)->Unit(benchmark::kMillisecond);

void BM_ResolveMillionLinks(benchmark::State& state)
{
    const std::vector<Link>& all = links();
    std::string resolved;
    for (auto _ : state) {
        for (const Link& link : all) {
            benchmark::DoNotOptimize(uriUtils::resolveRelativePath(link.base, link.text, resolved, {}));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * all.size()));
}
BENCHMARK(BM_ResolveMillionLinks)->Unit(benchmark::kMillisecond);

// Dot segments and clean-up on long paths: one pass each, whatever the number of segments.
void BM_LongPathWithManyDotSegments(benchmark::State& state)
{
    std::string link;
    for (int i = 0; i < state.range(0); ++i) {
        link += "a/./b/../";
    }
    link += "x&amp;y.html";
    std::string cleaned;
    std::string resolved;
    for (auto _ : state) {
        cleaned = link;
        cleanupUri(cleaned);
        uriUtils::resolveRelativePath("http://h/dir/page.html", cleaned, resolved, {});
        benchmark::DoNotOptimize(resolved);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LongPathWithManyDotSegments)->RangeMultiplier(8)->Range(8, 8 << 12)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
