#pragma once

// A smart rescan of a stored site map by the command-line program: the map is loaded into
// a site manager of its own engine, which then asks the site again for what changed and
// refreshes just that (CSiteManager::DoSmartRescan). The rescanned map is the manager's
// and can be reported and stored like a scanned one.

#include "ScanEngine.h"
#include "ScanSession.h"
#include "SiteMapFile.h"

#include <cstdint>
#include <span>
#include <string>

class CRescanSession {
public:
    CRescanSession() = default;
    // Ends the rescan's and the refresh's threads before the engine that hears them.
    ~CRescanSession();
    CRescanSession(const CRescanSession&) = delete;
    CRescanSession& operator=(const CRescanSession&) = delete;

    // Loads the site map from a file or from its bytes; false with a message.
    bool load(const std::string& path, std::string& message);
    bool load(std::span<const std::uint8_t> bytes, std::string& message);
    // Starts the rescan of the loaded map; false with a message.
    bool start(std::string& message);
    // Follows the rescan (and the refresh it starts) to its end.
    CScanSession::Outcome wait(const CScanSession::WaitOptions& options);
    // Files checked or fetched so far, and those left.
    CScanSession::Progress progress();
    void stop();

    CSiteManager& manager() { return *m_contents.manager; }
    CScanEngine& engine() { return m_engine; }

private:
    bool adopt(HRESULT loaded, const std::string& error, std::string& message);

    CScanEngine m_engine;
    SiteMapContents m_contents;
};
