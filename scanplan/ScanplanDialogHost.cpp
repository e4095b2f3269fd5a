/*
 * Keeps the installed dialog host in a function-local static, built at first use, so it exists
 * whenever a host is installed.
 */
#include "ScanplanDialogHost.h"

#include "com/HostSlot.h"

namespace {

platform::com::HostSlot<IScanplanDialogHost>& Slot()
{
    static platform::com::HostSlot<IScanplanDialogHost> slot;
    return slot;
}

}  // namespace

std::shared_ptr<IScanplanDialogHost> ScanplanDialogHost()
{
    return Slot().get();
}

void SetScanplanDialogHost(std::shared_ptr<IScanplanDialogHost> host)
{
    Slot().set(std::move(host));
}
