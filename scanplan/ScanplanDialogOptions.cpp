/*
 * Reads and writes the tips setting, opening the key afresh on each call so that no handle or
 * cached value outlives it.
 */
#include "ScanplanDialogOptions.h"

#include "registry/Registry.h"

#include <memory>

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;

namespace {

// The key opened with full access, or with read access where full access is denied.
std::unique_ptr<Key> OpenOptions()
{
    std::unique_ptr<Key> key;
    if (Key::create(Root::CurrentUser, kScanplanDialogOptionsKey, Access::ReadWrite, key) == Status::Ok)
        return key;
    if (Key::create(Root::CurrentUser, kScanplanDialogOptionsKey, Access::Read, key) == Status::Ok)
        return key;
    return nullptr;
}

}  // namespace

bool ReadTipsShown()
{
    const std::unique_ptr<Key> key = OpenOptions();
    std::uint32_t value = 1;
    if (!key || key->readDword("tips", value) != Status::Ok)
        return true;
    // Any nonzero value counts as shown, not just 1.
    return value != 0;
}

bool WriteTipsShown(bool shown)
{
    const std::unique_ptr<Key> key = OpenOptions();
    // A key opened with read access only is not null either, so the answer then rests on the
    // status of the write.
    return key && key->writeDword("tips", shown ? 1 : 0) == Status::Ok;
}
