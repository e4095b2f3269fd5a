// Where the per-node lists reach the report state (the sorted rows and their cursor) of the
// report fields. That state is not part of this engine yet: until it is joined here, the
// list methods have no rows to walk and answer E_NOTIMPL.

#include "Crandle.h"

#include "VarloRunTime.h"

HRESULT CCrandle::ResetReportListCursor()
{
    RuntimeTrace(0x2, "CCrandle::ResetReportListCursor(): no report state yet (E_NOTIMPL)");
    return E_NOTIMPL;
}

HRESULT CCrandle::TakeNextReportNode(CGraphNode*& node)
{
    node = nullptr;
    RuntimeTrace(0x2, "CCrandle::TakeNextReportNode(): no report state yet (E_NOTIMPL)");
    return E_NOTIMPL;
}
