#pragma once

// The store of cookie states of a scan, shared by all crawl workers and the site manager.
// Every request is made in a numbered state (0: none); a response with Set-Cookie or
// Set-Cookie2 headers leads to the state after it, and states that describe themselves
// alike share one number, so a page's state number can be kept with the page and compared.
// The store is saved as XML inside each site map and read back when one is opened.
//
// Tables: the cookie sets (state number -> set), the extra cookie sets (the cookies of one
// response to a request that already had a state; equal sets share one entry) and the
// state index (description -> state number, rebuilt when the store is read). Sets never
// change once registered. Each operation runs as one unit under the manager's lock.
//
// The scan installs the process's manager as the URIs' cookie store:
// SetCookieStore(TCookieManager::sharedInstance()).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "CookieSet.h"
#include "CookieStore.h"

class CFile;
class CXTag;

class TCookieManager : public CookieStore {
public:
    TCookieManager() = default;
    ~TCookieManager() override = default;
    TCookieManager(const TCookieManager&) = delete;
    TCookieManager& operator=(const TCookieManager&) = delete;

    // The process's manager, made on first use.
    static TCookieManager& instance();
    static std::shared_ptr<TCookieManager> sharedInstance();

    // Takes the cookies of a response (its raw header text) to a request for uri made in
    // cookieState: (the number of the response's own set, the number of the state after
    // it). Without cookie headers: (0, cookieState).
    Intake takeCookies(const std::string& responseHeaderText, const CUri& uri, std::uint32_t cookieState) override;

    // The "Cookie: " header line for a request in that state; empty when the state is 0 or
    // unknown or no cookie of it goes with the request.
    std::string cookieHeader(const CUri& uri, std::uint32_t cookieState) override;
    std::string cookieHeader(std::string_view urlText, std::uint32_t cookieState) const;
    std::string cookieHeader(std::string_view path, std::string_view hostText, bool secureChannel,
                             std::uint32_t cookieState) const;
    // True when the state holds a secure cookie for the URI (never for an http URI).
    bool isSecure(const CUri& uri, std::uint32_t cookieState) override;

    // Deletes every set and empties the tables.
    void clear();

    // A "cookie_manager" element under the most recent element named parentName (at the
    // top when empty) with "cookie_sets" and "extra_cookie_sets", one "cookie_set" each
    // per table entry in ascending number order.
    void toXTag(CXTag& tree, std::string_view parentName) const;
    // Replaces the store with the one the tree holds.
    void fromXTag(CXTag& tree);

    // The XML form as a file; the file operation's result.
    bool saveToFile(const std::string& path) const;
    bool loadFromFile(const std::string& path);

    // The XML form as a record: a 32-bit little-endian length and the compact text. Both
    // return the number of text bytes; reading returns -1 and keeps the store when the
    // record is cut short or its text is no XML document. File failures raise
    // CFileException.
    std::int64_t writeToStream(CFile& file) const;
    std::int64_t readFromStream(CFile& file);

    // The registered sets, for inspection; null for an unknown number.
    std::shared_ptr<const TCookieSet> cookieSet(std::uint32_t number) const;
    std::shared_ptr<const TCookieSet> extraCookieSet(std::uint32_t number) const;
    std::size_t cookieSetCount() const;
    std::size_t extraCookieSetCount() const;

private:
    using SetTable = std::map<std::uint32_t, std::shared_ptr<const TCookieSet>>;
    using DescriptionIndex = std::map<std::string, std::uint32_t>;

    struct Tables {
        SetTable sets;
        SetTable extraSets;
        DescriptionIndex stateIndex;
        DescriptionIndex extraIndex;  // description -> extra set number
    };

    // A non-zero number no set in the tables has, never handed out before by this
    // manager unless the counter went all the way round. Called under the lock.
    std::uint32_t drawNumber();
    std::shared_ptr<const TCookieSet> stateSet(std::uint32_t number) const;

    mutable std::mutex m_lock;
    Tables m_tables;
    std::uint32_t m_nextNumber = 1;
};
