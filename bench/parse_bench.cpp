// Tokenizing speed of the page parser over a generated corpus of pages: bytes per second
// and links per second, as the link extraction would drive it.

#include "JSPParser.h"
#include "JavascriptParser.h"
#include "Parse.h"

#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Times the page, script and server-page parsers on text generated in memory. BM_TokenizeCorpus
// walks 800 shared pages token by token, with BenchOwner giving the parser fixed answers in place
// of a real site; BM_TokenizeHostilePages does the same walk over one awkward page with no owner.
// The last two benchmarks run the link parsers on pages padded with unclosed tags, at two sizes
// each. A CParse pass goes Init, initialize_input_buffer, then next until at_end. Every input is
// built before its timing loop, so generating the text is not measured.
class BenchOwner : public IParseOwner {
public:
    // The corpus holds select lists whose options name pages, and carriesLink counts OPTION_TOKEN,
    // so this setting is switched on for them.
    BenchOwner() { scan.parse_option_value = true; }
    bool stop_requested() const override { return false; }
    const ParseScanSettings& parse_settings() const override { return scan; }
    std::string site_root_text() const override { return "http://www.example.com/"; }
    std::string site_string_text() const override { return "http://www.example.com/index.htm"; }
    std::string resolve_relative_path(const std::string&, const std::string& relative,
                                      const std::string&) const override
    {
        return "http://www.example.com/" + relative;
    }

    // parse_settings hands out a reference to this member, so the owner has to outlive its parser.
    ParseScanSettings scan;
};

// A page of ordinary markup: head, navigation, paragraphs with links and images, a form,
// a script, comments and server-side includes.
std::string makePage(std::mt19937& random, int number)
{
    // Gives 0 to n - 1, and n must be above zero. The remainder is taken from the generator
    // directly because the standard fixes the output of mt19937 but not that of the library's
    // distributions.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string page = "<!DOCTYPE html>\n<html>\n<head>\n<title>Page " + std::to_string(number) +
                       "</title>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
                       "<meta name=\"keywords\" content=\"links, maps, pages\">\n"
                       "<link rel=\"stylesheet\" href=\"/css/site.css\">\n</head>\n"
                       "<body background=\"/img/bg.gif\" bgcolor=\"#ffffff\">\n<!--#include virtual=\"nav.htm\" -->\n";
    // A page gets 20 to 39 sections, each with 3 to 8 sentences.
    const int sections = 20 + pick(20);
    for (int s = 0; s < sections; ++s) {
        page += "<h2 id=\"section" + std::to_string(s) + "\">Section " + std::to_string(s) + "</h2>\n<p class=\"body\">";
        const int sentences = 3 + pick(6);
        for (int w = 0; w < sentences; ++w) {
            page += "Some running text about the site and its pages, written to fill the paragraph. ";
            // About one sentence in three gets a link and one in eight an image, drawn
            // independently, so a sentence can carry both.
            if (pick(3) == 0)
                page += "<a href=\"/docs/chapter" + std::to_string(pick(50)) + "/page" + std::to_string(pick(400)) +
                        ".htm\" title=\"More\">more</a> ";
            if (pick(8) == 0)
                page += "<img src=\"/img/pic" + std::to_string(pick(90)) + ".gif\" alt=\"Picture\" width=\"120\" "
                        "height=\"90\"> ";
        }
        page += "</p>\n";
        // The inner tags and the lone ">" must not end the comment; only "-->" does.
        if (pick(6) == 0)
            page += "<!-- a comment with <b>markup</b> > inside -->\n";
        if (pick(10) == 0)
            page += "<form action=\"/cgi-bin/search\" method=\"post\"><select name=\"nav\" onchange=\"go(this)\">"
                    "<option value=\"a.htm\">A<option value=\"b.htm\">B</select></form>\n";
        // The anchor inside the script is string data, which makes the tokenizer deal with markup
        // that is not page markup.
        if (pick(12) == 0)
            page += "<script type=\"text/javascript\">var s = '<a href=\"js.htm\">';</script>\n";
    }
    page += "<map name=\"bar\"><area shape=\"rect\" coords=\"0,0,10,10\" href=\"/a.htm\"></map>\n</body>\n</html>\n";
    return page;
}

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// fixed seed repeats the same pages from run to run.
const std::vector<std::string>& corpus()
{
    static const std::vector<std::string> pages = [] {
        std::mt19937 random(7);
        std::vector<std::string> made;
        for (int i = 0; i < 800; ++i)
            made.push_back(makePage(random, i));
        return made;
    }();
    return pages;
}

// The first test relies on the order of the enumerators: any kind numbered up to DOUBLE_LINK
// counts as a link, so a kind inserted there changes the count.
bool carriesLink(std::int32_t kind)
{
    return kind <= CParse::DOUBLE_LINK || kind == CParse::FLASH_LINK || kind == CParse::IMAGE_LINK ||
           kind == CParse::OPTION_TOKEN;
}

void BM_TokenizeCorpus(benchmark::State& state)
{
    const auto& pages = corpus();
    // Declared before the parser, which keeps a pointer to it, so that it is destroyed after the
    // parser.
    BenchOwner owner;
    CParse parser(&owner);
    // The totals run over all iterations, as SetBytesProcessed and the rate counters divide them
    // by the whole measured time.
    std::int64_t bytes = 0;
    std::int64_t links = 0;
    std::int64_t tokens = 0;
    for (auto _ : state) {
        for (const std::string& page : pages) {
            parser.Init();
            parser.initialize_input_buffer(page.c_str());
            CError error;
            while (!parser.at_end()) {
                ++tokens;
                // The current token is examined before next moves on, so the first one is counted
                // too. Link kinds with an empty value are left out.
                if (carriesLink(parser.token_kind_of()) && !parser.token_value_of().empty())
                    ++links;
                parser.next(error);
            }
            bytes += static_cast<std::int64_t>(page.size());
            // Uses a result of the parse so that the optimizer cannot drop the work behind it.
            benchmark::DoNotOptimize(parser.anchors_of().size());
        }
    }
    state.SetBytesProcessed(bytes);
    state.counters["links"] = benchmark::Counter(static_cast<double>(links), benchmark::Counter::kIsRate);
    state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TokenizeCorpus)->Unit(benchmark::kMillisecond);

// Pages made of tags longer than the token limit and comments that never close.
void BM_TokenizeHostilePages(benchmark::State& state)
{
    std::string page;
    for (int i = 0; i < 200; ++i)
        page += "<a href=\"x" + std::to_string(i) + ".htm\" title=\"" + std::string(3000, 'z') + "\">text";
    // With no "-->" after it, this comment runs to the end of the page. Together with the 200 long
    // tags the page is about 0.7 MB.
    page += "<!-- " + std::string(100000, '-');
    CParse parser;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        parser.Init();
        parser.initialize_input_buffer(page.c_str());
        CError error;
        while (!parser.at_end())
            parser.next(error);
        bytes += static_cast<std::int64_t>(page.size());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_TokenizeHostilePages)->Unit(benchmark::kMillisecond);

// A page with a few script links followed by state.range(0) bytes of script (or server-page)
// tags that never close: the link parsers must stay linear in the page size.
std::string unclosedTagPage(const std::string& links, const std::string& unclosed, std::int64_t size)
{
    std::string page = links;
    // Whole copies are added until at least size bytes follow the links, so the page may overshoot
    // by less than one copy: 65536 bytes of the 9-byte "<script>\n" take 7282 copies, 65538 bytes.
    while (static_cast<std::int64_t>(page.size()) < static_cast<std::int64_t>(links.size()) + size)
        page += unclosed;
    return page;
}

void BM_ScriptLinksWithUnclosedScripts(benchmark::State& state)
{
    const std::string page = unclosedTagPage("<script src=\"a.js\"></script><script>location.href = \"b.html\";</script>\n",
                                             "<script>\n", state.range(0));
    std::size_t found = 0;
    for (auto _ : state)
        found = TJavascriptParser(page.c_str()).size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(page.size()));
    // A plain count from the last pass, not a rate; it should be the same for both sizes, as only
    // the padding grows.
    state.counters["links"] = static_cast<double>(found);
}
// The second size is 16 times the first, so a linear parser keeps roughly the same bytes per
// second, while a quadratic one drops to about a sixteenth.
BENCHMARK(BM_ScriptLinksWithUnclosedScripts)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ServerPageLinksWithUnclosedTags(benchmark::State& state)
{
    const std::string page = unclosedTagPage("<%@ include file=\"a.jsp\" %><jsp:include page=\"b.jsp\"/>\n",
                                             "<jsp:include page=\"x.jsp\"\n", state.range(0));
    std::size_t found = 0;
    for (auto _ : state) {
        // A fresh set for each pass, so that found counts the distinct links of one pass and no
        // pass inserts into a filled set.
        std::set<std::string> candidates;
        CJSPParser(candidates).ParserBuffer(page.c_str());
        found = candidates.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(page.size()));
    state.counters["links"] = static_cast<double>(found);
}
BENCHMARK(BM_ServerPageLinksWithUnclosedTags)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which reads the library's own options, such as --benchmark_filter, and runs the
// benchmarks registered above.
BENCHMARK_MAIN();
