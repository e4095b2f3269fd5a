#pragma once

// The URLs of one HTTP smart rescan, shared by its worker threads: an ordered map from a
// node's key to what the recheck found (the server's last-modified date, or that the page
// is gone), and a cursor that hands every URL to exactly one worker. Every operation takes
// the list's lock.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class CSmartRescanUrlList {
public:
    // Adds an entry (date 0, not deleted) for key; a key already present keeps its entry.
    // address is what the workers request (the node's own address); empty requests key.
    void AddUrl(const std::string& key, const std::string& address = {});
    // The key at the cursor, the cursor moving on; empty at the end. With address given,
    // the address to request for it.
    void nextUrl(std::string& key, std::string* address = nullptr);
    void rewind();
    void setDate(const std::string& key, std::int32_t date);
    std::int32_t getDate(const std::string& key) const;
    void setDeleted(const std::string& key, bool deleted);
    bool isDeleted(const std::string& key) const;
    int count() const;

private:
    struct Entry {
        std::string address;
        std::int32_t rechecked = 0;
        bool deleted = false;
    };
    mutable std::mutex m_lock;
    std::map<std::string, Entry> m_entries;
    std::map<std::string, Entry>::iterator m_cursor = m_entries.end();
};
