#pragma once

// The value of a class key below the machine's Software\Classes, or "(missing)": what the
// registration tests of the in-process components read back.

#include "registry/Registry.h"

#include <memory>
#include <string>

namespace testsupport {

inline std::string ClassKeyValue(const std::string& path, const std::string& name = "")
{
    using platform::registry::Key;
    using platform::registry::Status;
    std::unique_ptr<Key> key;
    std::string value;
    if (Key::open(platform::registry::Root::LocalMachine, "Software\\Classes\\" + path,
                  platform::registry::Access::Read, key) != Status::Ok ||
        key->readString(name, value) != Status::Ok)
        return "(missing)";
    return value;
}

}  // namespace testsupport
