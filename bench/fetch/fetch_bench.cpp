// Fetch throughput of the fetch layer: every URL of a list file is fetched (GET, page loaded
// into the reader's buffer) by a number of worker threads, each through its own virtual file
// kept for the worker's whole life, so its requests to one server share a kept-alive
// connection.
//
//   varlo_fetch_bench <url-list-file> <threads>
//
// Prints one line of "key=value" fields (pages, failed, bytes, threads, seconds, rate) and
// answers 1 when any page could not be fetched with status 200.

#include "Error.h"
#include "Uri.h"
#include "UriFactory.h"
#include "VFile.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Totals {
    std::atomic<std::size_t> fetched{0};
    std::atomic<std::size_t> failed{0};
    std::atomic<std::uint64_t> bytes{0};
    std::mutex reportLock;  // one failure line at a time
};

// Takes pages from the shared cursor until none is left. Each page's URI is used by the one
// worker that takes it.
void worker(std::vector<std::unique_ptr<CUri>>& pages, std::atomic<std::size_t>& cursor, Totals& totals)
{
    CVFile file;  // kept for the worker's life: its idle connections are reused
    file.reset();
    for (std::size_t i = cursor.fetch_add(1); i < pages.size(); i = cursor.fetch_add(1)) {
        CUri& uri = *pages[i];
        CError error;
        const std::unique_ptr<CUri> moved = file.open_web_element(uri, error, CVFile::kGet);
        const int code = file.request_data_of().GetStatusCode();
        const std::int32_t length = file.buffered_length();
        CError closeError;
        file.close(closeError, true);
        if (error.is_ok() && code == 200 && !moved) {
            ++totals.fetched;
            totals.bytes += static_cast<std::uint64_t>(length > 0 ? length : 0);
            continue;
        }
        ++totals.failed;
        std::lock_guard<std::mutex> lock(totals.reportLock);
        std::cerr << "failed: " << uri.fullOriginal() << ": HTTP " << code << ", " << error.name_of() << '\n';
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: varlo_fetch_bench <url-list-file> <threads>\n";
        return 2;
    }
    const int threads = std::atoi(argv[2]);
    if (threads < 1 || threads > 256) {
        std::cerr << "threads must be 1 to 256\n";
        return 2;
    }

    std::ifstream list(argv[1]);
    if (!list) {
        std::cerr << "cannot read " << argv[1] << '\n';
        return 2;
    }
    std::vector<std::unique_ptr<CUri>> pages;
    std::string line;
    while (std::getline(list, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        std::unique_ptr<CUri> uri = createURIObject(line);
        if (!uri || (uri->scheme() != "http" && uri->scheme() != "https")) {
            std::cerr << "not an HTTP URL: " << line << '\n';
            return 2;
        }
        pages.push_back(std::move(uri));
    }
    if (pages.empty()) {
        std::cerr << "no URLs in " << argv[1] << '\n';
        return 2;
    }

    // The one realm without credentials, and the session opened before the clock starts.
    CError error;
    CVFile::set_realms(nullptr, error);
    if (!CVFile::open_internet_session()) {
        std::cerr << "cannot open the internet session\n";
        return 2;
    }

    Totals totals;
    std::atomic<std::size_t> cursor{0};
    const auto start = std::chrono::steady_clock::now();
    {
        std::vector<std::jthread> workers;
        workers.reserve(static_cast<std::size_t>(threads));
        for (int t = 0; t < threads; ++t)
            workers.emplace_back(worker, std::ref(pages), std::ref(cursor), std::ref(totals));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    CVFile::shut_down();

    const double seconds = elapsed.count();
    const double rate = seconds > 0 ? static_cast<double>(totals.fetched.load()) / seconds : 0.0;
    std::printf("pages=%zu failed=%zu bytes=%llu threads=%d seconds=%.3f rate=%.1f\n", totals.fetched.load(),
                totals.failed.load(), static_cast<unsigned long long>(totals.bytes.load()), threads, seconds, rate);
    return totals.failed.load() == 0 ? 0 : 1;
}
