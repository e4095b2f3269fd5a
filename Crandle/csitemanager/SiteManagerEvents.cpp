// Events and progress messages of the scan.

#include "SiteManager.h"

#include "LinkGraph.h"
#include "ProgressMessage.h"

#include <utility>

// Hands events, with their two numbers and optional text, and progress messages on to
// m_subscribers; a progress message comes in by value and is moved onward, sparing a copy.
void CSiteManager::fire_event(int event, std::uint32_t first, std::uint32_t second)
{
    m_subscribers.fire_event(event, first, second);
}

void CSiteManager::fire_event_text(int event, std::uint32_t first, std::uint32_t second, std::string_view text)
{
    m_subscribers.fire_event(event, first, second, text);
}

void CSiteManager::send_progress_details(CProgressMessage progress)
{
    m_subscribers.send_progress_details(std::move(progress));
}
