// The worker's handling of a node of a site scanned from local files.

#include "Expander.h"

void CExpander::DoLocal()
{
}
