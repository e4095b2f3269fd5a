// ISite1Manager::DoSiteComparison of the engine object: the comparison of the site maps of
// two engine objects of this process, the request and answer travelling as the archive of
// a CComparisonInOut.

#include "Crandle.h"

#include "ComparisonInOut.h"
#include "SiteComparison.h"
#include "SiteManager.h"
#include "VarloRunTime.h"
#include "framework/Archive.h"
#include "framework/ArchiveException.h"
#include "framework/MemFile.h"

HRESULT CCrandle::DoSiteComparison(CCrandle* baseline, CCrandle* compared, const std::vector<std::uint8_t>& request,
                                   std::vector<std::uint8_t>& answer)
{
    CComparisonInOut record;
    try {
        CMemFile file(request);
        CArchive ar(&file, CArchive::load);
        record.Serialize(ar);
    } catch (const CArchiveException& e) {
        // What was not read keeps its default, as a client's stream reader would leave it.
        RuntimeError("CCrandle::DoSiteComparison: the request could not be read (cause %d)", e.m_cause);
    }
    const std::shared_ptr<CSiteManager> first = baseline ? baseline->siteManager() : nullptr;
    const std::shared_ptr<CSiteManager> second = compared ? compared->siteManager() : nullptr;
    std::string reason;
    const HRESULT result = RunSiteComparison(first.get(), second.get(), record, reason);
    CMemFile out;
    {
        CArchive ar(&out, CArchive::store);
        record.Serialize(ar);
        ar.Close();
    }
    answer = out.Detach();
    if (const std::shared_ptr<CSiteManager> own = siteManager())
        own->set_state(CSiteManager::kAfterComparison);
    RuntimeTrace(crGeneral3, "CCrandle::DoSiteComparison(): completed%s%s", reason.empty() ? "" : ": ",
                 reason.c_str());
    return result;
}
