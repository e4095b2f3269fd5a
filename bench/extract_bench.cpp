// Link extraction speed: a generated corpus of pages is tokenized and its links filed in a
// link graph, page by page as the crawl workers do it (parse_outbound_links over a parser
// opened on the page). Reports bytes per second and links per second. A second benchmark
// files one page of many links that each make a node.

#include "LinkGraph.h"
#include "Parse.h"
#include "SiteManagerServices.h"
#include "Uri.h"
#include "UriFactory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// An HTTP scan of http://www.example.com/ with URL mining on and no page rules.
class BenchSite : public ISiteManagerServices {
public:
    // The site owns the root URI and both getters lend the same raw pointer, so the scan starts at
    // the site root. The pointers stay valid only as long as this object lives.
    BenchSite() : m_root(createURIObject(std::string("http://www.example.com/"))) {}
    const CUri* site_root_uri() const override { return m_root.get(); }
    const CUri* start_folder_uri() const override { return m_root.get(); }
    std::string local_root_of() const override { return {}; }
    std::string site_string_of() const override { return "http://www.example.com/"; }
    bool is_known_server(std::string_view) const override { return false; }
    int ExtensionTable_Lookup(std::string_view, int&) const override { return 0; }
    bool case_sensitive() const override { return false; }
    int lotus_flags() const override { return 0; }
    bool has_xml_parameters() const override { return true; }
    int agent() const override { return 3; }
    int home_page_type() const override { return 1; }
    int site_kind() const override { return 1; }
    bool parse_word_docs() const override { return false; }
    void load_page_rules(std::string_view, CAssertionNodeList&) const override {}
    void fire_event(int, std::uint32_t, std::uint32_t) override {}
    bool PageHasVirus(std::string_view, std::string&) const override { return false; }
    bool orphans_to_ignore(std::vector<std::string>&) const override { return false; }
    bool url_mining() const override { return true; }

private:
    std::unique_ptr<CUri> m_root;
};

// Everything random comes from the caller's engine, which moves on with each draw. A page
// therefore depends on the pages made before it, and adding or dropping one draw changes the rest
// of the corpus.
std::string makePage(std::mt19937& random, int number)
{
    // Yields 0 to n - 1 by remainder, so n must be above zero: pick(20) on a draw of 47 gives 7.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string page = "<html><head><title>Page " + std::to_string(number) +
                       "</title>\n<meta name=\"keywords\" content=\"links, maps, pages\">\n"
                       "<link rel=\"stylesheet\" href=\"/css/site.css\">\n</head>\n"
                       "<body background=\"/img/bg.gif\">\n";
    // Gives 20 to 39 sections. The number is fixed before the loop because the "up" links below
    // choose among all sections, including ones not yet written.
    const int sections = 20 + pick(20);
    for (int s = 0; s < sections; ++s) {
        page += "<h2 id=\"section" + std::to_string(s) + "\">Section " + std::to_string(s) + "</h2>\n<p>";
        const int sentences = 3 + pick(6);
        for (int w = 0; w < sentences; ++w) {
            page += "Some running text about the site and its pages, written to fill the paragraph. ";
            // About one sentence in three gets a link. With 50 chapters and 400 page numbers there
            // are 20,000 possible targets, so the corpus mixes new URLs with repeated ones.
            if (pick(3) == 0)
                page += "<a href=\"/docs/chapter" + std::to_string(pick(50)) + "/page" + std::to_string(pick(400)) +
                        ".htm\">more</a> ";
            if (pick(8) == 0)
                page += "<img src=\"/img/pic" + std::to_string(pick(90)) + ".gif\" alt=\"Picture\"> ";
            // The fragment stays below the section count, so it names an id that this page has:
            // with 25 sections it runs from #section0 to #section24.
            if (pick(20) == 0)
                page += "<a href=\"#section" + std::to_string(pick(sections)) + "\">up</a> ";
        }
        page += "</p>\n";
        if (pick(10) == 0)
            page += "<form action=\"/cgi-bin/search\" method=\"post\"><input name=q></form>\n";
        if (pick(12) == 0)
            page += "<script type=\"text/javascript\">window.open('/popup" + std::to_string(pick(20)) +
                    ".htm');</script>\n";
    }
    page += "</body></html>\n";
    return page;
}

const std::vector<std::string>& corpus()
{
    // Built on the first call and kept until the program ends. The library may call a benchmark
    // function several times to settle its iteration count, and later calls reuse these pages.
    static const std::vector<std::string> pages = [] {
        // The constant seed makes repeated runs of one build measure the same pages.
        std::mt19937 random(11);
        std::vector<std::string> made;
        for (int i = 0; i < 400; ++i)
            made.push_back(makePage(random, i));
        return made;
    }();
    return pages;
}

void BM_ExtractCorpusIntoGraph(benchmark::State& state)
{
    // Fetched ahead of the timed loop, so generating the pages does not count as extraction time.
    const auto& pages = corpus();
    BenchSite site;
    std::int64_t bytes = 0;
    std::int64_t links = 0;
    for (auto _ : state) {
        // A new graph for each pass keeps the nodes of the previous pass from turning new links
        // into known ones. Its construction and destruction fall inside the measured time.
        CLinkGraph graph;
        graph.m_pSiteManager = &site;
        graph.m_bQueueLinks = 0;  // the queue is not drained here
        for (std::size_t i = 0; i < pages.size(); ++i) {
            CError error;
            CGraphNode* node = graph.insert(CElement(("http://www.example.com/p" + std::to_string(i) + ".htm").c_str(),
                                                     nullptr, &site, 0),
                                            error, false);
            node->status = CGraphNode::kParsePage;
            node->level = 1;
            CParse parser;
            parser.initialize_input_buffer(pages[i].c_str());
            graph.parse_outbound_links(node, parser, error);
            // Read after the parse has filled the node's lists. Each page has its own URL, p0.htm
            // to p399.htm, so no page's links are added twice within a pass.
            links += static_cast<std::int64_t>(node->outbound_links.size() + node->contained_links.size() +
                                               node->frames().size() + node->out_anchors.size());
            bytes += static_cast<std::int64_t>(pages[i].size());
        }
    }
    // Both totals cover all passes, as the library divides them by the time of the whole run.
    // Resetting them per pass would make the rates too low.
    state.SetBytesProcessed(bytes);
    state.counters["links"] = benchmark::Counter(static_cast<double>(links), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExtractCorpusIntoGraph)->Unit(benchmark::kMillisecond);

// One page whose every link leads to a page not yet in the graph (each link makes a node):
// the time per link stays the same from 10,000 to 40,000 links when filing is linear.
void BM_ExtractPageOfNewLinks(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::string page = "<html><body>\n";
    // The running number makes each target distinct, from /new/page0.htm up to count - 1.
    for (int i = 0; i < count; ++i)
        page += "<a href=\"/new/page" + std::to_string(i) + ".htm\">" + std::to_string(i) + "</a>\n";
    page += "</body></html>\n";
    BenchSite site;
    for (auto _ : state) {
        // Must be new in each pass: in a kept graph the second pass would find the nodes of the
        // first and no longer measure creating them.
        CLinkGraph graph;
        graph.m_pSiteManager = &site;
        graph.m_bQueueLinks = 0;
        CError error;
        CGraphNode* node = graph.insert(CElement("http://www.example.com/many.htm", nullptr, &site, 0), error, false);
        node->status = CGraphNode::kParsePage;
        node->level = 1;
        CParse parser;
        parser.initialize_input_buffer(page.c_str());
        graph.parse_outbound_links(node, parser, error);
    }
    // Worked out from the links written into the page, not read back from the node: 10,000 links
    // over 30 passes count as 300,000.
    state.counters["links"] =
        benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// With linear filing the larger size takes about four times the milliseconds while the links rate
// stays level; a falling rate shows that the cost per link grows with the page.
BENCHMARK(BM_ExtractPageOfNewLinks)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The graph's locks read their switches from the settings store: use a private one.
    const std::filesystem::path settings = std::filesystem::temp_directory_path() / "varlo_extract_bench_settings";
    std::filesystem::create_directories(settings);
    // Set before any benchmark builds a graph. The last argument replaces a value already in the
    // environment, so the user's own settings are not used.
    setenv("VARLO_SETTINGS_DIR", settings.c_str(), 1);
    // Takes the library's own flags out of argv, so whatever the next check still finds there is a
    // mistyped or unknown argument.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Comes after the runs, since the graphs made in them depend on the settings folder.
    std::filesystem::remove_all(settings);
    return 0;
}
