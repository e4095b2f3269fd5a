#pragma once

// One Quintor entry: the key by which the site map knows a page with active content, and
// the addresses the scan requests from that page, each with its transfer method, in order.

#include <string>
#include <vector>

struct TQuintorPath {
    std::string path;
    std::string method;

    bool operator==(const TQuintorPath&) const = default;
};

class TQuintorEntry {
public:
    TQuintorEntry() = default;
    explicit TQuintorEntry(std::string key) : m_key(std::move(key)) {}

    // Appends the pair unless a pair with byte-for-byte the same path and method is held
    // already; true when appended.
    bool AddPath(const std::string& path, const std::string& method);

    const std::string& key() const { return m_key; }
    void setKey(std::string key) { m_key = std::move(key); }
    const std::vector<TQuintorPath>& paths() const { return m_paths; }
    // Replaces the pairs as they are, duplicates included (as an archive holds them).
    void setPaths(std::vector<TQuintorPath> paths) { m_paths = std::move(paths); }

    bool operator==(const TQuintorEntry&) const = default;

private:
    std::string m_key;
    std::vector<TQuintorPath> m_paths;
};
