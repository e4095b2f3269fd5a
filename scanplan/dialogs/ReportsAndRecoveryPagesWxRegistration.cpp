#include "WxPageCatalogue.h"

// The makers of this group's page windows are registered here.
void RegisterWxReportsAndRecoveryPages(CWxPageCatalogue& /*catalogue*/)
{
}
