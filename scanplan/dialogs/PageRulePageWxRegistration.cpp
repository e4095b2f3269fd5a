#include "WxPageCatalogue.h"

// The makers of this group's page windows are registered here.
void RegisterWxPageRulePage(CWxPageCatalogue& /*catalogue*/)
{
}
