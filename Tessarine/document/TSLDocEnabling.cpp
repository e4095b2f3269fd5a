// The enabling rules of the document's commands that depend on the scan status, the selected
// page and the active view.

#include "TSLDoc.h"

#include "Uri.h"

#include <initializer_list>

namespace {

bool StatusIn(int status, std::initializer_list<int> statuses)
{
    for (const int s : statuses)
        if (s == status)
            return true;
    return false;
}

// The main frame's view indices the rules name.
constexpr int kEnablingListView = 2;
constexpr int kEnablingSourceView = 3;

}  // namespace

// The page pointer is tested first because the last condition dereferences it.
bool CTSLDoc::CanEditCurrentNode() const
{
    return m_pSelectedPage && m_SelectedProperties.m_nStatus == 1 && m_SelectedProperties.m_bIsDirectory == 0 &&
           m_SelectedProperties.m_bIsExternal == 0 && m_pSelectedPage->fileName() != "<default>";
}

bool CTSLDoc::OnUpdateSmartRescan() const
{
    return StatusIn(m_nScanStatus, {kScanComplete, kScanStopped, kSiteMapLoaded, kScanInterrupted, kComparisonMap});
}

// StartComparison clears the report root, so this stays disabled after a comparison even when the
// document's map is back.
bool CTSLDoc::OnUpdateShowReport() const
{
    return HasSiteMap() && !m_sReportRoot.empty();
}

bool CTSLDoc::OnUpdateShowComparisonReport() const
{
    return m_nScanStatus == kComparisonMap;
}

bool CTSLDoc::OnUpdateItemProperties(int selectedItems) const
{
    return selectedItems == 1 && m_pSelectedPage && OnUpdateLoadedMapCommands();
}

// Unlike the rescan rule, this one leaves out the comparison map.
bool CTSLDoc::OnUpdateEditPage() const
{
    return CanEditCurrentNode() &&
           StatusIn(m_nScanStatus, {kScanComplete, kScanStopped, kSiteMapLoaded, kScanInterrupted});
}

// Stopped and interrupted scans do not count here. OnUpdateItemProperties builds on this rule, so
// a change here reaches it too.
bool CTSLDoc::OnUpdateLoadedMapCommands() const
{
    return StatusIn(m_nScanStatus, {kScanComplete, kSiteMapLoaded, kComparisonMap});
}

// An empty result means there is no rule for that view. The source view with length 0 gives false,
// the list view gives true whatever the length, and view 1 gives no value.
std::optional<bool> CTSLDoc::SelectAllRule(int activeView, std::size_t sourceTextLength)
{
    if (activeView == kEnablingSourceView)
        return sourceTextLength > 0;
    if (activeView == kEnablingListView)
        return true;
    return std::nullopt;
}
