// The worker's handling of a node fetched from its server.

#include "Expander.h"

void CExpander::processCurrentLink()
{
}

void CExpander::DoRemote()
{
}
