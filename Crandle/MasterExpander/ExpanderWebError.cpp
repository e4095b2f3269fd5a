// The mapping of a failed fetch to the node's link state, status and retry.

#include "Expander.h"

void CExpander::check_web_error(CGraphNode*, CExpander*, CError&)
{
}
