// Filing a page's raw links as one batch. Resolving a link needs no graph state, so all of
// them are resolved before the table is locked. They are then filed in the page's order:
// a run of links to the page itself or to nodes the table already holds (most links of a
// crawled site) is filed in one hold of "symbol_table_door" instead of one hold per link;
// the hold is let go before a link that needs its element built and its page rules read,
// and that link is filed as a single link is (file_resolved_link, which locks what it
// changes).

#include "LinkGraph.h"

#include "RuntimeScope.h"
#include "SiteFileChecks.h"
#include "VarloRunTime.h"

#include <optional>
#include <vector>

namespace {

constexpr std::uint32_t kInsertionCategory = crG21;     // 0x100000
constexpr std::uint32_t kLinkCategory = crGeneral2;      // 0x4
constexpr std::uint32_t kWarningCategory = crHeavyLoop;  // 0x40

struct TResolvedLink {
    std::optional<CElement::ResolvedLink> resolved;  // none: nothing to file
    bool byOwnKey = false;                           // may be filed without an element
};

}  // namespace

void CLinkGraph::file_page_links(const CPageLinkBatch& batch, const std::string& pageAddress, CGraphNode* page,
                                 std::uint32_t cookieState)
{
    if (batch.empty())
        return;
    CRuntimeScope scope(kInsertionCategory, "process_raw_link");
    std::vector<TResolvedLink> prepared(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const TPendingLink& raw = batch[i];
        RuntimeTrace(kLinkCategory, "CLinkGraph::process_raw_link() Parent page: %s  Link: %s", pageAddress.c_str(),
                     raw.link.c_str());
        if (raw.link.empty()) {
            RuntimeWarning(kWarningCategory,
                           "CLinkGraph::process_raw_link() - An empty raw link was passed in the parent page was: %s ",
                           pageAddress.c_str());
            continue;
        }
        if (!page)
            continue;
        const std::string& resolveAgainst = raw.base.empty() ? pageAddress : raw.base;
        TResolvedLink& link = prepared[i];
        link.resolved = CElement::resolve_link(raw.link.c_str(), resolveAgainst.c_str(), m_pSiteManager);
        if (!link.resolved)
            continue;
        if (!CheckAvailableMemory())
            RuntimeTrace(kWarningCategory, "CLinkGraph::process_raw_link() - low on memory on page: %s",
                         pageAddress.c_str());
        link.byOwnKey = own_key_filing_applies(raw.token, link.resolved->absolute);
    }

    CDoorHold hold(symbol_table_door, __FILE_NAME__, __LINE__);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const TResolvedLink& link = prepared[i];
        if (!link.resolved)
            continue;
        const TPendingLink& raw = batch[i];
        if (link.byOwnKey) {
            hold.take();
            if (file_link_by_own_key(raw.link, link.resolved->absolute, raw.token, page))
                continue;
        }
        hold.release();
        file_resolved_link(raw.link, *link.resolved, raw.token, pageAddress, page, cookieState);
    }
}
