// The worker's handling of a redirection found by a fetch or by the parse of a page.

#include "Expander.h"

CGraphNode* CExpander::deal_with_redirection(CGraphNode* node, CError&, bool)
{
    return node;
}
