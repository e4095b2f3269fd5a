/*
 * Sends the request and both objects' paths through the baseline's proxy, then loads the answer
 * into the same request object.
 */
#include "SiteMapComparison.h"

#include "ComparisonInOut.h"
#include "CrandleClient.h"
#include "ObjectBytes.h"

HRESULT CompareEngineSiteMaps(CCrandleClient& baseline, CCrandleClient& comparison, CComparisonInOut& request)
{
    std::vector<std::uint8_t> answer;
    const sdbus::ObjectPath one(baseline.objectPath());
    const sdbus::ObjectPath two(comparison.objectPath());
    const HRESULT status = baseline.call(
        [&](CCrandleProxy& e) { return e.DoSiteComparison(one, two, UTL::ObjectToBytes(request)); }, answer);
    if (FAILED(status))
        return status;
    // Loading comes first because m_nCompleted is meaningful only once the answer has been read
    // into request.
    if (!UTL::ObjectFromBytes(request, answer) || !request.m_nCompleted)
        return E_FAIL;
    return S_OK;
}
