/*
 * Keeps the component's dialog host in a function-local slot, created on first use whether by a
 * get or a set.
 */
#include "FtpDialogHost.h"

#include "com/HostSlot.h"

namespace {

platform::com::HostSlot<IFtpDialogHost>& Slot()
{
    static platform::com::HostSlot<IFtpDialogHost> slot;
    return slot;
}

}  // namespace

std::shared_ptr<IFtpDialogHost> FtpDialogHost()
{
    return Slot().get();
}

void SetFtpDialogHost(std::shared_ptr<IFtpDialogHost> host)
{
    Slot().set(std::move(host));
}
