// HTML report benchmark: builds the map benchmarks' site graph of N nodes (default 100,000)
// with every 50th page broken, stores it as a site-map file, lets the engine server (on a
// private bus) load it, binds the reporter component to it and times one full HTML report
// run (method 2: every report, the map's report folder, 50 problems per page). Prints the
// seconds, the pages written and their size. Each of the nine style sheets is compiled once
// per run and reused for every page of its report.
//
//   varlo_html_report_bench [nodes] [templates folder]
//
// Without a templates folder the program's own (build/bin/template) is used; when that has
// no report style sheets yet, plain ones that list the rows of their page are written.

#include "BenchEngine.h"
#include "BenchSiteGraph.h"
#include "CrandleClient.h"
#include "EngineRegistration.h"
#include "SiteInfoFolders.h"
#include "SiteMapFile.h"
#include "StartupParameters.h"
#include "StartupParms.h"
#include "VaReporterLib.h"

#include "PrivateBus.h"
#include "TestEnvironment.h"
#include "com/ClassRegistry.h"

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A plain report sheet: the page's rows as a table, or the root's elements for the site
// pages.
std::string PlainSheet()
{
    return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
           "<xsl:output method=\"html\" encoding=\"UTF-8\"/>\n"
           "<xsl:param name=\"num_entries\" select=\"50\"/><xsl:param name=\"page_number\" select=\"1\"/>\n"
           "<xsl:template match=\"/\"><html><body><table>\n"
           "<xsl:for-each select=\"/*/report_row[position() &gt; ($page_number - 1) * $num_entries and "
           "position() &lt;= $page_number * $num_entries]\">"
           "<tr><xsl:for-each select=\"*\"><td><xsl:value-of select=\".\"/></td></xsl:for-each></tr>"
           "</xsl:for-each>\n"
           "<xsl:for-each select=\"/VARLO_site_statistics/*\"><tr><td><xsl:value-of select=\"name()\"/></td>"
           "<td><xsl:value-of select=\".\"/></td></tr></xsl:for-each>\n"
           "</table></body></html></xsl:template>\n</xsl:stylesheet>\n";
}

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    std::string templates = argc > 2 ? argv[2] : VARLO_PROGRAM_TEMPLATES;

    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir folder;
    const fs::path reports = folder.path() / "reports";
    const std::string map = (folder.path() / "html_report_bench.vts").string();
    const auto build = [&](CSiteManager& manager) {
        BuildBenchSiteGraph(manager, count);
        // Every 50th page (the graph's images are the last twentieth of its nodes) is broken.
        const std::size_t pages = count - std::max<std::size_t>(1, count / 20);
        for (std::size_t i = 0; i < pages; i += 50) {
            const std::string url = "http://bench.example/f" + std::to_string(i % 97) + "/page" + std::to_string(i) + ".html";
            const std::unique_ptr<CUri> uri = createURIObject(url);
            CElement element(*uri, &manager);
            int found = 0;
            if (CGraphNode* node = manager.link_graph().node_of(element.key(), found)) {
                node->element.set_link_state(kLinkBroken);
                node->request_data.SetStatusCode(404);
            }
        }
    };
    const auto configure = [&](CStartupParms& legacy, TStartupParameters& params) {
        legacy.m_sStartURI = params.start_URI = "http://bench.example/f0/page0.html";
        legacy.m_sHtmlReportLocation = params.html_report_location = reports.string();
    };
    if (!StoreBenchMap(map, build, configure))
        return 1;
    if (!fs::exists(fs::path(templates) / "summary.xsl")) {
        std::printf("%s has no report style sheets: plain ones are used\n", templates.c_str());
        templates = (folder.path() / "template").string();
        fs::create_directories(templates);
        for (const char* sheet : {"summary.xsl", "problems.xsl", "sitestats.xsl", "broken.xsl", "pgswbroken.xsl",
                                  "vettics.xsl", "orphans.xsl", "permmoved.xsl", "slowpages.xsl"})
            testsupport::writeFile(fs::path(templates) / sheet, PlainSheet());
    }

    testsupport::PrivateBus bus;
    if (platform::com::RegisterInprocServer(VAREPORTER_LIBRARY) != S_OK ||
        platform::com::RegisterInprocServer(POMVIRA_LIBRARY) != S_OK) {
        std::fprintf(stderr, "the reporter's registration failed\n");
        return 1;
    }
    BenchEngineOnBus server(map);
    if (!server.ok())
        return 1;
    CCrandleClient& engine = server.engine();
    void* object = nullptr;
    if (platform::com::CoCreateInstance("VaReporter.Reporter", vareporter::IID_IReporter, &object) != S_OK) {
        std::fprintf(stderr, "the reporter could not be created\n");
        return 1;
    }
    auto* reporter = static_cast<IReporter*>(object);
    CScanningObjectRef ref(engine.serverName(), engine.objectPath());
    if (reporter->SetScanningObject(&ref) != S_OK) {
        std::fprintf(stderr, "the reporter could not be bound\n");
        return 1;
    }

    std::string root;
    const auto start = std::chrono::steady_clock::now();
    const HRESULT hr = reporter->GenerateHTMLReports(2, templates, root);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    reporter->ReleaseScanningObject();
    reporter->Release();
    if (hr != S_OK) {
        std::fprintf(stderr, "the report run failed (0x%08x)\n", static_cast<unsigned>(hr));
        return 1;
    }
    std::size_t pages = 0;
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(reports))
        if (entry.is_regular_file() && entry.path().extension() == ".html") {
            ++pages;
            bytes += entry.file_size();
        }
    std::printf("map of %zu nodes; sheets from %s\n", count, templates.c_str());
    std::printf("HTML report set: %.3f s, %zu pages written (%.1f MB), root page %s\n", seconds, pages,
                static_cast<double>(bytes) / 1048576.0, root.c_str());
    return 0;
}
