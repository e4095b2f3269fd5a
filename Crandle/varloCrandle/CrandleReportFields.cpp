// The engine object's report fields (IFields): report selection with sorting and
// filtering, the enumeration of rows, the search of a row and the site totals. The rows,
// the cursor and the column table live in the report state (CReportState).

#include "Crandle.h"

#include "RuntimeScope.h"
#include "SiteManager.h"
#include "SiteStatistics.h"
#include "VarloRunTime.h"

namespace {
constexpr std::uint32_t kReportTrace = 0x1;
}

HRESULT CCrandle::Fields(std::vector<std::string>& titles, std::vector<int>& alignments, std::vector<int>& ids)
{
    CRuntimeScope scope(kReportTrace, "Fields");
    // The current user's stored layout, when there is one, replaces the table first. Until
    // a layout is stored the answer keeps the built-in number of columns: those in the first
    // positions, whatever custom columns were added meanwhile.
    const bool stored = LoadCustomFieldLayout();
    titles.clear();
    alignments.clear();
    ids.clear();
    for (const reportfields::ReportColumn& column : m_pReports->Columns()) {
        if (!stored && titles.size() == static_cast<std::size_t>(reportfields::kBuiltInFieldCount))
            break;
        titles.push_back(column.title);
        alignments.push_back(column.alignment);
        ids.push_back(column.id);
    }
    return S_OK;
}

HRESULT CCrandle::SelectReport(int reportType)
{
    return SelectReport2(reportType, 0, 0, std::string(), kSortAscending);
}

HRESULT CCrandle::SelectReport2(int reportType, int sortField, int filterField, const std::string& filterValue,
                                int flags)
{
    CRuntimeScope scope(kReportTrace, "SelectReport2");
    auto manager = siteManager();
    if (!manager && reportType >= CReportState::kFirstReportType && reportType <= CReportState::kLastReportType)
        return E_FAIL;
    try {
        return m_pReports->Select(std::move(manager), m_params, reportType,
                                  ReportSelection {sortField, filterField, filterValue, flags});
    } catch (const std::exception& error) {
        RuntimeError("SelectReport2: report %d failed: %s", reportType, error.what());
        return E_FAIL;
    }
}

HRESULT CCrandle::SortAndFilter(int sortField, int filterField, const std::string& filterValue, int flags)
{
    CRuntimeScope scope(kReportTrace, "SortAndFilter");
    try {
        m_pReports->Refilter(ReportSelection {sortField, filterField, filterValue, flags});
        return S_OK;
    } catch (const std::exception& error) {
        RuntimeError("SortAndFilter failed: %s", error.what());
        return E_FAIL;
    }
}

HRESULT CCrandle::EnumReset(const std::vector<int>* fieldIds)
{
    CRuntimeScope scope(kReportTrace, "EnumReset");
    return fieldIds ? m_pReports->Reset(*fieldIds, false, 0) : E_INVALIDARG;
}

HRESULT CCrandle::EnumResetTo(const std::vector<int>* fieldIds, std::int64_t index)
{
    CRuntimeScope scope(kReportTrace, "EnumResetTo");
    return fieldIds ? m_pReports->Reset(*fieldIds, true, index) : E_INVALIDARG;
}

HRESULT CCrandle::EnumNext(int max, std::vector<ReportRowOut>& rows)
{
    CRuntimeScope scope(kReportTrace, "EnumNext");
    return m_pReports->Next(max, rows);
}

HRESULT CCrandle::NumberOfItemsReported(int& count)
{
    CRuntimeScope scope(kReportTrace, "NumberOfItemsReported");
    count = m_pReports->Count();
    return S_OK;
}

HRESULT CCrandle::SearchSortedNodesCollection(const std::string& uriKey, std::int64_t& index)
{
    index = m_pReports->Search(uriKey);
    return index >= 0 ? S_OK : E_FAIL;
}

HRESULT CCrandle::GetSiteCounts(std::vector<std::uint8_t>& counts)
{
    counts.clear();
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    TSiteCounts record {};
    if (!manager->site_counts(record))
        return E_FAIL;
    const auto block = EncodeSiteCounts(record);
    counts.assign(block.begin(), block.end());
    return S_OK;
}
