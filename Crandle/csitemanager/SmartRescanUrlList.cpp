/*
 * Keeps the URLs in key order and deals them out through one shared cursor. The cursor starts at
 * the end, so nextUrl() yields nothing until rewind() puts it on the smallest key. Workers then
 * call nextUrl() until the key comes back empty, and file what they find by key.
 */
#include "SmartRescanUrlList.h"

#include "VarloRunTime.h"

#include <exception>

void CSmartRescanUrlList::AddUrl(const std::string& key, const std::string& address)
{
    std::lock_guard lock(m_lock);
    try {
        // Inserting leaves map iterators valid, so the cursor stays put: a key sorting after it is
        // still handed out in this pass, one sorting before it only after rewind().
        m_entries.try_emplace(key, Entry {address.empty() ? key : address});
    } catch (const std::exception&) {
        RuntimeWarning(crGeneral2, "CSmartRescanUrlList::AddUrl() threw and exception()!");
    }
}

void CSmartRescanUrlList::nextUrl(std::string& key, std::string* address)
{
    std::lock_guard lock(m_lock);
    key.clear();
    if (address)
        address->clear();
    if (m_cursor == m_entries.end())
        return;
    key = m_cursor->first;
    if (address)
        *address = m_cursor->second.address;
    ++m_cursor;
}

void CSmartRescanUrlList::rewind()
{
    std::lock_guard lock(m_lock);
    m_cursor = m_entries.begin();
}

void CSmartRescanUrlList::setDate(const std::string& key, std::int32_t date)
{
    std::lock_guard lock(m_lock);
    // An unknown key is ignored, not added.
    if (const auto it = m_entries.find(key); it != m_entries.end())
        it->second.rechecked = date;
}

std::int32_t CSmartRescanUrlList::getDate(const std::string& key) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_entries.find(key);
    // 0 stands for both an unknown key and one without a date yet.
    return it != m_entries.end() ? it->second.rechecked : 0;
}

void CSmartRescanUrlList::setDeleted(const std::string& key, bool deleted)
{
    std::lock_guard lock(m_lock);
    if (const auto it = m_entries.find(key); it != m_entries.end())
        it->second.deleted = deleted;
}

bool CSmartRescanUrlList::isDeleted(const std::string& key) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_entries.find(key);
    return it != m_entries.end() && it->second.deleted;
}

int CSmartRescanUrlList::count() const
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_entries.size());
}
