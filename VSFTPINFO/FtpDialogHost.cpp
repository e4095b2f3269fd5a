#include "FtpDialogHost.h"

#include <mutex>

namespace {

struct HostSlot {
    std::mutex lock;
    std::shared_ptr<IFtpDialogHost> host;
};

HostSlot& Slot()
{
    static HostSlot slot;
    return slot;
}

}  // namespace

std::shared_ptr<IFtpDialogHost> FtpDialogHost()
{
    std::lock_guard guard(Slot().lock);
    return Slot().host;
}

void SetFtpDialogHost(std::shared_ptr<IFtpDialogHost> host)
{
    std::lock_guard guard(Slot().lock);
    Slot().host = std::move(host);
}
