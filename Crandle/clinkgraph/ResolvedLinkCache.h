#pragma once

// The links of a folder's pages, resolved once. The pages of a folder repeat the same
// navigation (a sidebar of a few hundred links, written the same way on each page). Most
// links read of the address they are resolved against only its folder: the scheme, the
// host and the path up to its last "/" (a link that starts with "?" or "#", or with "//",
// reads more, and so does any link against an address with a backslash). Such a link,
// when clean-up keeps it as written, is resolved once for each folder and site root and
// later given the same absolute text (and whether that text is its own key). A link that does not resolve is resolved (and
// reported) each time, and so is every link while the resolution is traced. On a site
// whose links seldom repeat (most of a generated site's links lead to a page of their own)
// keeping them costs more than it saves: after a probe of links of which few were served,
// the cache is left aside for a rest of some links, longer after each such probe.

#include "Element.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CResolvedLinkCache {
public:
    // How many links and folders a cache holds; it is emptied when it is full.
    static constexpr std::size_t kCapacity = 512;
    // How many links a probe looks at; fewer than one in kServedShare of them served starts
    // a rest of kFirstRest links, doubled after each probe that follows up to kLongestRest.
    static constexpr std::size_t kProbeLinks = 512;
    static constexpr std::size_t kServedShare = 4;
    static constexpr std::size_t kFirstRest = 4096;
    static constexpr std::size_t kLongestRest = 1024 * 1024;

    explicit CResolvedLinkCache(std::size_t capacity = kCapacity);

    // The links that follow are resolved against base.
    void use_base(const CElement::LinkBase& base);
    // CElement::resolve_link(rawLink, base), base being the one use_base was given last.
    std::optional<CElement::ResolvedLink> resolve(const std::string& rawLink, const CElement::LinkBase& base);
    // isOwnHttpKey(absolute, lowerCase), kept with the link resolve gave last when it gave
    // that absolute text (a local link's folder may have been changed since).
    bool own_http_key(const std::string& absolute, bool lowerCase);
    // CSymbolTable::hash_of(absolute), kept in the same way.
    std::size_t key_hash(const std::string& absolute);
    // Whether the folder of the base given last holds rawLink.
    bool holds(const std::string& rawLink) const { return m_folder && m_folder->contains(rawLink); }
    // How many links and folders are held.
    std::size_t size() const { return m_size; }

    // The caches of the threads that file links at one time, each used by one of them.
    class Pool {
    public:
        // A cache of the pool, given back when the lease ends.
        class Lease {
        public:
            Lease(Pool& pool, std::unique_ptr<CResolvedLinkCache> cache) : m_pool(pool), m_cache(std::move(cache)) {}
            ~Lease() { m_pool.give_back(std::move(m_cache)); }
            Lease(const Lease&) = delete;
            Lease& operator=(const Lease&) = delete;
            CResolvedLinkCache& operator*() const { return *m_cache; }
            CResolvedLinkCache* operator->() const { return m_cache.get(); }

        private:
            Pool& m_pool;
            std::unique_ptr<CResolvedLinkCache> m_cache;
        };

        Lease take();

    private:
        void give_back(std::unique_ptr<CResolvedLinkCache> cache);

        std::mutex m_mutex;
        std::vector<std::unique_ptr<CResolvedLinkCache>> m_idle;
    };

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
    };
    // What a raw link resolves to.
    struct Known {
        std::string absolute;
        std::int8_t ownKey[2] = {-1, -1};  // isOwnHttpKey without and with lower case; -1: not asked
        std::optional<std::size_t> keyHash {};  // the symbol-table hash of absolute, once asked
    };
    using Links = std::unordered_map<std::string, Known, TextHash, std::equal_to<>>;

    // Makes the folder of m_folderKey the base's, emptying the cache first when it is full.
    void enter_folder();

    std::size_t m_capacity;
    std::size_t m_size = 0;
    // By folder (the base up to the last "/" of its path) and site root.
    std::unordered_map<std::string, Links, TextHash, std::equal_to<>> m_folders;
    std::string m_folderKey;
    Links* m_folder = nullptr;  // the links of the base's folder; null: none are kept
    Known* m_last = nullptr;    // what the last link resolved was kept as
    // The links looked at in the probe and those of them served; the links left to rest
    // (counted at the next base) and the rest after the next probe with few served.
    std::size_t m_probed = 0;
    std::size_t m_served = 0;
    std::size_t m_resting = 0;
    std::size_t m_nextRest = kFirstRest;
};
