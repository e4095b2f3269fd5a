// Report-field benchmark: builds the map benchmarks' site graph of N nodes (default
// 100,000), stores it as a site-map file, lets the engine server (on a private bus) load it,
// then selects the largest report (type 1, every node) sorted by title and reads all its
// rows through the bus in batches. Prints the seconds of the selection and of the
// enumeration and the rows per second.
//
//   varlo_report_fields_bench [nodes] [rows per batch]

#include "BenchEngine.h"
#include "BenchSiteGraph.h"

#include "Crandle.h"
#include "CrandleClient.h"
#include "EngineRegistration.h"
#include "SiteMapFile.h"
#include "StartupParameters.h"
#include "StartupParms.h"

#include "PrivateBus.h"
#include "TestEnvironment.h"

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>


int main(int argc, char** argv)
{
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    const int batch = argc > 2 ? std::atoi(argv[2]) : 1000;
    const std::vector<int32_t> fields {0, 1, 2, 3, 4, 7, 11, 12, 13};
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir folder;
    const std::string map = (folder.path() / "report_fields_bench.vts").string();
    if (!StoreBenchMap(map, [&](CSiteManager& manager) { BuildBenchSiteGraph(manager, count); }))
        return 1;

    // The same in the bench's own engine object: the cost of building the rows alone.
    {
        CCrandle local;
        std::vector<int> ids(fields.begin(), fields.end());
        std::vector<ReportRowOut> got;
        std::size_t rows = 0;
        if (local.LoadSiteMap(map) != S_OK || local.SelectReport2(1, 4, 0, "", 1) != S_OK || local.EnumReset(&ids) != S_OK) {
            std::fprintf(stderr, "the map could not be reported in process\n");
            return 1;
        }
        const double inProcess = seconds([&] {
            while (local.EnumNext(batch, got) == S_OK)
                rows += got.size();
        });
        std::printf("in process: %zu rows in %.3f s, %.0f rows per second\n", rows, inProcess,
                    static_cast<double>(rows) / inProcess);
    }

    testsupport::PrivateBus bus;
    BenchEngineOnBus server(map);
    if (!server.ok())
        return 1;
    CCrandleClient& engine = server.engine();

    HRESULT selected = E_FAIL;
    const double selectSeconds =
        seconds([&] { selected = engine.call([](CCrandleProxy& e) { return e.SelectReport2(1, 4, 0, "", 1); }); });
    int reported = 0;
    engine.call([](CCrandleProxy& e) { return e.NumberOfItemsReported(); }, reported);
    if (selected != S_OK ||
        engine.call([&](CCrandleProxy& e) { return e.EnumReset(sdbus::Variant(fields)); }) != S_OK) {
        std::fprintf(stderr, "the report could not be selected\n");
        return 1;
    }
    std::size_t rows = 0;
    std::size_t bytes = 0;
    HRESULT hr = S_OK;
    const double enumSeconds = seconds([&] {
        std::vector<sdbus::Struct<std::vector<std::string>, int32_t, int32_t>> got;
        while ((hr = engine.call([&](CCrandleProxy& e) { return e.EnumNext(batch); }, got)) == S_OK) {
            rows += got.size();
            for (const auto& row : got)
                for (const std::string& text : std::get<0>(row))
                    bytes += text.size();
        }
    });
    if (hr != S_FALSE || rows != static_cast<std::size_t>(reported)) {
        std::fprintf(stderr, "the enumeration stopped after %zu of %d rows\n", rows, reported);
        return 1;
    }
    std::printf("map of %zu nodes; report 1 sorted by title: %d rows, %zu fields each, %d rows per call\n", count,
                reported, fields.size(), batch);
    std::printf("select and sort %.3f s; enumerate %.3f s (%.1f MB of texts)\n", selectSeconds, enumSeconds,
                static_cast<double>(bytes) / 1048576.0);
    std::printf("rows per second: %.0f enumerating, %.0f with the selection\n",
                static_cast<double>(rows) / enumSeconds, static_cast<double>(rows) / (selectSeconds + enumSeconds));
    return 0;
}
