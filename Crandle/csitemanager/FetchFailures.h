#pragma once

// Why the fetches of a scan failed, by address, warnings about documents that were fetched
// (a page cut at the read bound), and how many fetches were tries again of a link that had
// failed before. Workers record; the report and the progress line read.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CFetchFailures {
public:
    // Keeps the last reason recorded for url.
    void record(const std::string& url, const std::string& reason);
    // The last reason recorded for url; empty when none.
    std::string reason_of(const std::string& url) const;
    // Keeps a warning about the document at url (the last one given).
    void warn(const std::string& url, const std::string& text);
    // Every (address, warning), sorted by address.
    std::vector<std::pair<std::string, std::string>> warnings() const;
    void count_retry() { m_retries.fetch_add(1, std::memory_order_relaxed); }
    int retries() const { return m_retries.load(std::memory_order_relaxed); }
    // Forgets everything, at the start of a scan.
    void clear();

private:
    mutable std::mutex m_lock;
    std::unordered_map<std::string, std::string> m_reasons;
    std::map<std::string, std::string> m_warnings;
    std::atomic<int> m_retries {0};
};
