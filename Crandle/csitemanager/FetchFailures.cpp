/*
 * Holds failure reasons and warnings by address under one mutex, and hands out copies so that
 * readers keep no reference into the maps.
 */
#include "FetchFailures.h"

void CFetchFailures::record(const std::string& url, const std::string& reason)
{
    std::lock_guard lock(m_lock);
    m_reasons[url] = reason;
}

std::string CFetchFailures::reason_of(const std::string& url) const
{
    std::lock_guard lock(m_lock);
    const auto found = m_reasons.find(url);
    return found == m_reasons.end() ? std::string() : found->second;
}

void CFetchFailures::warn(const std::string& url, const std::string& text)
{
    std::lock_guard lock(m_lock);
    m_warnings[url] = text;
}

std::vector<std::pair<std::string, std::string>> CFetchFailures::warnings() const
{
    std::lock_guard lock(m_lock);
    return {m_warnings.begin(), m_warnings.end()};
}

void CFetchFailures::clear()
{
    std::lock_guard lock(m_lock);
    m_reasons.clear();
    m_warnings.clear();
    // Counting a retry takes no lock, so the mutex does not order this reset against a
    // count_retry() running meanwhile.
    m_retries.store(0, std::memory_order_relaxed);
}
