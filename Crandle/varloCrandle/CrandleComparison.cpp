// ISite1Manager::DoSiteComparison of the engine object: the comparison of the site maps of
// two engine objects of this process, the request and answer travelling as the archive of
// a CComparisonInOut.

#include "Crandle.h"

#include "ComparisonInOut.h"
#include "SiteComparison.h"
#include "SiteManager.h"
#include "ObjectBytes.h"
#include "VarloRunTime.h"

HRESULT CCrandle::DoSiteComparison(CCrandle* baseline, CCrandle* compared, const std::vector<std::uint8_t>& request,
                                   std::vector<std::uint8_t>& answer)
{
    CComparisonInOut record;
    // No request bytes compare with the defaults; bytes that do not read are refused rather
    // than run as a comparison the caller did not ask for (the reader traces the failure).
    if (!request.empty() && !UTL::ObjectFromBytes(record, request))
        return E_INVALIDARG;
    const std::shared_ptr<CSiteManager> first = baseline ? baseline->siteManager() : nullptr;
    const std::shared_ptr<CSiteManager> second = compared ? compared->siteManager() : nullptr;
    std::string reason;
    // The two engines' records stay as they are while the comparison reads them (one lock
    // when both are the same engine).
    std::shared_lock<std::shared_mutex> baselineRecords;
    std::shared_lock<std::shared_mutex> comparedRecords;
    if (baseline)
        baselineRecords = std::shared_lock(baseline->m_paramsLock);
    if (compared && compared != baseline)
        comparedRecords = std::shared_lock(compared->m_paramsLock);
    const HRESULT result = RunSiteComparison(first.get(), second.get(), record, reason);
    answer = UTL::ObjectToBytes(record);
    if (FAILED(result)) {
        // A comparison that produced no report is no completed comparison: the state stays.
        RuntimeTrace(crGeneral3, "CCrandle::DoSiteComparison(): failed: %s", reason.c_str());
        return result;
    }
    // A scan that is running keeps its state: overwriting it would leave the scan unstoppable.
    if (const std::shared_ptr<CSiteManager> own = siteManager(); own && !SiteManagerBusy(*own))
        own->set_state(CSiteManager::kAfterComparison);
    RuntimeTrace(crGeneral3, "CCrandle::DoSiteComparison(): completed");
    return result;
}
