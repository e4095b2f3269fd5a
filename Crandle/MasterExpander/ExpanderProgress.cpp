// The worker's parser and its progress messages.

#include "Expander.h"

#include "Parse.h"
#include "ProgressMessage.h"
#include "SiteManager.h"
#include "VFileParseSource.h"

#include <utility>

std::unique_ptr<CParse> CExpander::makeParser()
{
    auto source = std::make_unique<CVFileParseSource>(*m_pReader);
    m_pSource = source.get();
    return std::make_unique<CParse>(m_pSiteManager, std::move(source));
}

void sendThreadProgress(CSiteManager* siteManager, std::uint32_t threadId, int state, std::string url)
{
    if (siteManager == nullptr)
        return;
    siteManager->send_progress_details(CProgressMessage::ThreadStatus(state, std::move(url), static_cast<int>(threadId)));
}
