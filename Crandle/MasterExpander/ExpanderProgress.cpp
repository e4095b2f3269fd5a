// The worker's parser and its progress messages.

#include "Expander.h"

#include "Parse.h"
#include "ProgressMessage.h"
#include "SiteManager.h"
#include "VFileParseSource.h"

#include <utility>

// Needs m_pReader to exist. The raw pointer is taken before the move empties source, and stays
// valid as long as the parser lives.
std::unique_ptr<CParse> CExpander::makeParser()
{
    auto source = std::make_unique<CVFileParseSource>(*m_pReader);
    m_pSource = source.get();
    return std::make_unique<CParse>(m_pSiteManager, std::move(source));
}

void CExpander::gatherProgress(int state, std::string url)
{
    m_gathered.progress(CProgressMessage::ThreadStatus(state, std::move(url), static_cast<int>(m_nThreadId.load())));
}

void CExpander::gatherEvent(int code, std::uint32_t wParam, std::uint32_t lParam)
{
    m_gathered.event(code, wParam, lParam);
}

// Earlier gathered messages leave in the same send, ahead of this state.
void CExpander::progress(int state, std::string url)
{
    gatherProgress(state, std::move(url));
    sendGathered();
}

void CExpander::sendGathered()
{
    // Without a site manager nothing is sent and the messages stay gathered.
    if (m_pSiteManager == nullptr || m_gathered.empty())
        return;
    m_pSiteManager->subscriptions().send(m_gathered);
}
