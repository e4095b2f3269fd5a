#include "PageCatalogue.h"

// The makers of this group's page logic are registered here.
void RegisterReportsAndRecoveryPages(CPageCatalogue& /*catalogue*/)
{
}
