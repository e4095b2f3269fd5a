/*
 * Keeps the component's one dialog host in a slot that the getter and setter share, made on first
 * use.
 */
#include "ReporterDialogHost.h"

#include "com/HostSlot.h"

namespace {

platform::com::HostSlot<IReporterDialogHost>& Slot()
{
    static platform::com::HostSlot<IReporterDialogHost> slot;
    return slot;
}

}  // namespace

std::shared_ptr<IReporterDialogHost> ReporterDialogHost()
{
    return Slot().get();
}

void SetReporterDialogHost(std::shared_ptr<IReporterDialogHost> host)
{
    Slot().set(std::move(host));
}
