/*
 * Backs the site double with real URI objects, in-memory rules and a locked event log. Tests fill
 * the public fields and setters first, and the code under test then reads them through the
 * services interface. Everything that touches the event log takes its mutex; the other data has no
 * lock.
 */
#include "SiteManagerDouble.h"

#include "AssertionNodeList.h"
#include "UriFactory.h"

SiteManagerDouble::SiteManagerDouble(const std::string& siteRoot) : siteString(siteRoot)
{
    setSiteRoot(siteRoot);
    setStartFolder(siteRoot);
}

void SiteManagerDouble::setSiteRoot(const std::string& siteRoot)
{
    // Replacing the object destroys the former one, so a pointer got earlier from site_root_uri()
    // must not be used after this call. The siteString field is left as it was.
    m_siteRoot = createURIObject(siteRoot);
}

void SiteManagerDouble::setStartFolder(const std::string& startFolder)
{
    m_startFolder = createURIObject(startFolder);
}

bool SiteManagerDouble::is_known_server(std::string_view url) const
{
    const std::unique_ptr<CUri> uri = createURIObject(std::string(url));
    // An address that yields no URI object, or one of another kind than HTTP, counts as unknown
    // whatever serverNames holds.
    return uri && uri->kind == kUriKindHttp && serverNames.count(std::string(uri->host())) != 0;
}

void SiteManagerDouble::load_page_rules(std::string_view key, CAssertionNodeList& rules) const
{
    // Runs before the lookup, so a callback that changes storedPageRules affects this very call.
    if (onLoadPageRules)
        onLoadPageRules(key);
    const auto found = storedPageRules.find(std::string(key));
    if (found == storedPageRules.end())
        return;
    for (const auto& [flags, target] : found->second) {
        auto rule = std::make_unique<CAssertionNode>();
        rule->m_nFlags = flags;
        rule->m_sTarget = target;
        rules.AddTail(std::move(rule));
    }
}

void SiteManagerDouble::fire_event(int event, std::uint32_t first, std::uint32_t second)
{
    const std::lock_guard<std::mutex> lock(m_eventLog->mutex);
    m_eventLog->events.push_back(Event {event, first, second});
}

std::vector<SiteManagerDouble::Event> SiteManagerDouble::events() const
{
    // The copy is made while the lock is held, so callers can walk it while other threads go on
    // firing.
    const std::lock_guard<std::mutex> lock(m_eventLog->mutex);
    return m_eventLog->events;
}

void SiteManagerDouble::clearEvents()
{
    const std::lock_guard<std::mutex> lock(m_eventLog->mutex);
    m_eventLog->events.clear();
}

std::vector<std::uint32_t> SiteManagerDouble::statisticsCodes() const
{
    std::vector<std::uint32_t> codes;
    // Goes through events() and takes no lock itself, since std::mutex cannot be locked twice by
    // one thread. Events (8, 5, 0), (3, 1, 0), (8, 7, 0) give 5, 7.
    for (const Event& event : events()) {
        if (event.event == 8)
            codes.push_back(event.first);
    }
    return codes;
}

std::map<std::string, TQuintorEntry> SiteManagerDouble::quintor_entries() const
{
    return m_parameters->QuintorEntries();
}

bool SiteManagerDouble::remove_quintor_path(std::string_view pageKey,
                                            const std::function<bool(const std::string& path)>& matches)
{
    return m_parameters->RemoveQuintorPath(std::string(pageKey), matches);
}

void SiteManagerDouble::setQuintorEntry(const TQuintorEntry& entry)
{
    // Set up before the threads of a test start, like the parameters of a scan.
    m_parameters->m_quintorEntries[entry.key()] = entry;
}
