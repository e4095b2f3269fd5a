// Fetch throughput of the internet layer: every URL of a list file is fetched (GET, body read
// to its end) by a number of worker threads. Each worker keeps one request object for its
// whole life, so its requests to one server share a kept-alive connection.
//
//   varlo_fetch_bench <url-list-file> <threads>
//
// Prints one line of "key=value" fields (pages, failed, bytes, threads, seconds, rate) and
// answers 1 when any page could not be fetched with status 200.

#include "inet/Connection.h"
#include "inet/HttpRequest.h"
#include "inet/Session.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform::inet;

// One URL of the list, split into its server and its target.
struct Page {
    std::string origin;  // "scheme://host:port", the key of its connection
    std::string target;  // path and query, beginning with "/"
};

// Splits "http[s]://host[:port]/target"; false for anything else.
bool splitUrl(const std::string& url, Scheme& scheme, std::string& host, std::uint16_t& port, std::string& target)
{
    std::size_t rest = 0;
    if (url.rfind("http://", 0) == 0) {
        scheme = Scheme::Http;
        rest = 7;
    } else if (url.rfind("https://", 0) == 0) {
        scheme = Scheme::Https;
        rest = 8;
    } else {
        return false;
    }
    const std::size_t slash = url.find('/', rest);
    std::string server = url.substr(rest, slash == std::string::npos ? std::string::npos : slash - rest);
    target = slash == std::string::npos ? "/" : url.substr(slash);
    port = 0;
    const std::size_t colon = server.rfind(':');
    const std::size_t bracket = server.rfind(']');
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        const std::string digits = server.substr(colon + 1);
        server.erase(colon);
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const unsigned long value = std::stoul(digits);
        if (value == 0 || value > 65535)
            return false;
        port = static_cast<std::uint16_t>(value);
    }
    if (server.size() >= 2 && server.front() == '[' && server.back() == ']')
        server = server.substr(1, server.size() - 2);
    host = server;
    return !host.empty();
}

struct Totals {
    std::atomic<std::size_t> fetched{0};
    std::atomic<std::size_t> failed{0};
    std::atomic<std::uint64_t> bytes{0};
    std::mutex reportLock;  // one failure line at a time
};

// Takes pages from the shared cursor until none is left.
void worker(const std::vector<Page>& pages, const std::map<std::string, std::unique_ptr<Connection>>& connections,
            std::atomic<std::size_t>& cursor, Totals& totals)
{
    HttpRequest request;  // kept for the worker's life: its idle connections are reused
    std::array<char, 16384> buffer{};
    for (std::size_t i = cursor.fetch_add(1); i < pages.size(); i = cursor.fetch_add(1)) {
        const Page& page = pages[i];
        const Connection& connection = *connections.at(page.origin);
        Status status = request.open(connection, "GET", page.target);
        if (status == Status::Ok)
            status = request.send();
        std::uint64_t bytes = 0;
        while (status == Status::Ok) {
            std::size_t received = 0;
            status = request.read(buffer.data(), buffer.size(), received);
            if (received == 0)
                break;
            bytes += received;
        }
        const int code = request.statusCode();
        request.close();
        totals.bytes += bytes;
        if (status == Status::Ok && code == 200) {
            ++totals.fetched;
            continue;
        }
        ++totals.failed;
        std::lock_guard<std::mutex> lock(totals.reportLock);
        std::cerr << "failed: " << page.origin << page.target << ": "
                  << (status == Status::Ok ? "HTTP " + std::to_string(code) : std::string(statusText(status)) + " (" +
                                                                                   request.errorText() + ")")
                  << '\n';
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

    SessionSettings settings;
    settings.userAgent = "varlo-fetch-bench";
    std::shared_ptr<Session> session;
    if (Session::open(settings, session) != Status::Ok) {
        std::cerr << "cannot open the internet session\n";
        return 2;
    }

    // One connection value per server, shared by all workers.
    std::map<std::string, std::unique_ptr<Connection>> connections;
    std::vector<Page> pages;
    std::string line;
    while (std::getline(list, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        Scheme scheme = Scheme::Http;
        std::string host;
        std::uint16_t port = 0;
        Page page;
        if (!splitUrl(line, scheme, host, port, page.target)) {
            std::cerr << "not an HTTP URL: " << line << '\n';
            return 2;
        }
        auto connection = std::make_unique<Connection>(session, scheme, host, port);
        page.origin = connection->origin();
        connections.try_emplace(page.origin, std::move(connection));
        pages.push_back(std::move(page));
    }
    if (pages.empty()) {
        std::cerr << "no URLs in " << argv[1] << '\n';
        return 2;
    }

    Totals totals;
    std::atomic<std::size_t> cursor{0};
    const auto start = std::chrono::steady_clock::now();
    {
        std::vector<std::jthread> workers;
        workers.reserve(static_cast<std::size_t>(threads));
        for (int t = 0; t < threads; ++t)
            workers.emplace_back(worker, std::cref(pages), std::cref(connections), std::ref(cursor), std::ref(totals));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    const double seconds = elapsed.count();
    const double rate = seconds > 0 ? static_cast<double>(totals.fetched.load()) / seconds : 0.0;
    std::printf("pages=%zu failed=%zu bytes=%llu threads=%d seconds=%.3f rate=%.1f\n", totals.fetched.load(),
                totals.failed.load(), static_cast<unsigned long long>(totals.bytes.load()), threads, seconds, rate);
    return totals.failed.load() == 0 ? 0 : 1;
}
