/*
 * Keeps the one dialog host in a function-local static slot, so the slot exists whichever accessor
 * is called first.
 */
#include "HtmlReportsDialogHost.h"

#include "com/HostSlot.h"

namespace {

platform::com::HostSlot<IHtmlReportsDialogHost>& Slot()
{
    static platform::com::HostSlot<IHtmlReportsDialogHost> slot;
    return slot;
}

}  // namespace

std::shared_ptr<IHtmlReportsDialogHost> HtmlReportsDialogHost()
{
    return Slot().get();
}

void SetHtmlReportsDialogHost(std::shared_ptr<IHtmlReportsDialogHost> host)
{
    Slot().set(std::move(host));
}
