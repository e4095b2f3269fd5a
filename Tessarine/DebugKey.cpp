// varlo-debug-key: creates (or with --remove deletes) the debug key of the machine's settings
// store that lets the desktop program take its debug switches (-nogui, -report:, -type:,
// -script:, -vtstox:, -?). The machine's store is /var/lib/varlo/machine.db, or machine.db
// in $VARLO_SETTINGS_DIR; writing it needs the rights of that file.

#include "TSLCommandLineInfo.h"

#include "registry/Registry.h"

#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    using namespace platform::registry;
    const std::string option = argc > 1 ? argv[1] : "";
    if (argc > 2 || (!option.empty() && option != "--remove")) {
        std::cerr << "usage: varlo-debug-key [--remove]\n";
        return 2;
    }
    const std::string where = "HKEY_LOCAL_MACHINE\\" + std::string(CTSLCommandLineInfo::kDebugKey) + " in " +
                              storeFile(Root::LocalMachine);
    if (option == "--remove") {
        const Status status = Key::deleteTree(Root::LocalMachine, CTSLCommandLineInfo::kDebugKey);
        if (status != Status::Ok && status != Status::NotFound) {
            std::cerr << "varlo-debug-key: cannot remove " << where << ": " << statusText(status) << "\n";
            return 1;
        }
        std::cout << "removed " << where << "\n";
        return 0;
    }
    std::unique_ptr<Key> key;
    const Status status = Key::create(Root::LocalMachine, CTSLCommandLineInfo::kDebugKey, Access::ReadWrite, key);
    if (status != Status::Ok) {
        std::cerr << "varlo-debug-key: cannot create " << where << ": " << statusText(status) << "\n";
        return 1;
    }
    std::cout << "created " << where << "\n";
    return 0;
}
