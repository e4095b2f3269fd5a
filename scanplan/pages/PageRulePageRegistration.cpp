#include "PageCatalogue.h"

// The makers of this group's page logic are registered here.
void RegisterPageRulePage(CPageCatalogue& /*catalogue*/)
{
}
